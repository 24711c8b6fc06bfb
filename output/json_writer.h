// The one JSON writer, for the exported results and the result server's API: escaping, numbers,
// nesting.
#pragma once

#include <string>
#include <vector>

namespace zephyrant {

// How a writer spells what JSON leaves open; the default escapes only what JSON requires.
struct JsonForm {
    // < > & as \u escapes, so that the text stays inert if a page ever embeds it.
    bool escapeMarkup = false;
    // A line feed as \n rather than \u000a.
    bool shortLineFeed = false;
    // A whole number keeps a fraction ("2.0"), so that readers take every number as real.
    bool wholeNumbersAsReal = false;
};

// `text` as a JSON string literal, quotes included. Quote and backslash are escaped, control
// characters and DEL written as \u escapes; bytes that are not valid UTF-8 become U+FFFD, so the
// output is always valid JSON.
std::string jsonString(const std::string& text, const JsonForm& form);

// A finite number in the shortest of 15 to 17 significant digits that reads back exactly; NaN
// and infinities as null.
std::string jsonNumber(double value, const JsonForm& form);

// Writes one JSON value. Calls must nest properly: inside an object every value follows key().
class JsonWriter {
public:
    explicit JsonWriter(const JsonForm& form = JsonForm()) : form(form) {}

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

    JsonForm form;
    std::string out;
    std::vector<bool> first;  // per open container: no element written yet
    bool afterKey = false;
};

}  // namespace zephyrant
