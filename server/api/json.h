// The result server's API in JSON: the shared writer in the API's form.
#pragma once

#include <string>

#include "output/json_writer.h"

namespace zephyrant {

// < > & escaped, so that the text stays inert if a page ever embeds it; a line feed as \n; every
// whole number with a fraction ("2.0"), so that readers take every rate as a real number.
constexpr JsonForm kApiJson = {true, true, true};

// `text` as a JSON string literal in the API's form, quotes included.
inline std::string jsonString(const std::string& text) { return jsonString(text, kApiJson); }

// A finite number in the API's form; NaN and infinities as null.
inline std::string jsonNumber(double value) { return jsonNumber(value, kApiJson); }

// A writer of the API's answers.
class ApiJsonWriter : public JsonWriter {
public:
    ApiJsonWriter() : JsonWriter(kApiJson) {}
};

}  // namespace zephyrant
