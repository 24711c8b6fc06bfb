// A small JSON writer for the exported results (the server has its own): escaping, numbers,
// nesting.
#pragma once

#include <string>
#include <vector>

namespace zephyrant {

// Writes one JSON value. Calls must nest properly: inside an object every value follows key().
// Strings are written as valid JSON whatever their bytes (invalid UTF-8 becomes U+FFFD); numbers
// that are not finite become null.
class JsonBuilder {
public:
    JsonBuilder& beginObject();
    JsonBuilder& endObject();
    JsonBuilder& beginArray();
    JsonBuilder& endArray();
    JsonBuilder& key(const std::string& name);
    JsonBuilder& string(const std::string& text);
    JsonBuilder& integer(long long value);
    JsonBuilder& number(double value);
    JsonBuilder& boolean(bool value);
    JsonBuilder& null();
    const std::string& text() const { return out; }

private:
    void separate();

    std::string out;
    std::vector<bool> first;  // per open container: no value written yet
    bool afterKey = false;
};

}  // namespace zephyrant
