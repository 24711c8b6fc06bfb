// A small JSON writer for the result server's API: correct string escaping, commas and nesting.
#pragma once

#include <string>
#include <vector>

namespace zephyrant {

// `text` as a JSON string literal, quotes included. Control characters and < > & are written as
// \u escapes; bytes that are not valid UTF-8 become U+FFFD, so the output is always valid JSON.
std::string jsonString(const std::string& text);

// A finite number in a short form that reads back exactly, always with a fraction or exponent
// ("2.0"); NaN and infinities as null.
std::string jsonNumber(double value);

// Writes one JSON value. Calls must nest properly: inside an object every value follows key().
class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(const std::string& name);
    JsonWriter& string(const std::string& text);
    JsonWriter& integer(long long value);
    JsonWriter& number(double value);
    JsonWriter& boolean(bool value);
    JsonWriter& null();
    const std::string& text() const { return out; }

private:
    void separate();  // the comma before a value, unless it follows a key or opens a container

    std::string out;
    std::vector<bool> first;  // per open container: no element written yet
    bool afterKey = false;
};

}  // namespace zephyrant
