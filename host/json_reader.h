// Reading JSON text from files and script lines: nlohmann's parser, driven
// through a handler that refuses what the library would accept silently or
// cannot survive: nesting deeper than kMaxJsonNesting (the values are copied,
// dumped and freed recursively later), an object with the same key twice
// (the library keeps the last), and numbers out of range (said with the place).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace vhost {

using Json = nlohmann::ordered_json;

// Objects and arrays nest at most this deep. A drawing needs about three
// levels per level of grouped shapes, and groups nest at most 16 deep.
constexpr int kMaxJsonNesting = 64;

// Parses `text` into *out. False with *error naming the place (a path such as
// pages[0].shapes[2].cells, or a line and column) on failure.
bool ReadJsonText(const std::string& text, Json* out, std::string* error);

}  // namespace vhost
