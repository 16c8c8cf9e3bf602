// Drawing files: JSON load (validated; a bad file is refused with a message
// naming the place) and save (expanded, fixed key order, so that loading a
// saved file and saving it again gives the same text).
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "host/model.h"

namespace vhost {

using Json = nlohmann::ordered_json;

// Parses a drawing; `fileName` names the document when the file gives no
// name and prefixes error messages. Null and *error set on failure.
std::unique_ptr<Document> ParseDrawing(const std::string& text, const std::string& fileName,
                                       std::string* error);
std::unique_ptr<Document> LoadDrawing(const std::string& path, std::string* error);

Json DrawingToJson(const Document& d);
std::string SaveDrawingText(const Document& d);
bool SaveDrawing(const Document& d, const std::string& path, std::string* error);

// One shape description (as in a page's "shapes" list, masters expanded with
// the document's own masters, then the stencil). Used by drop.
std::unique_ptr<Shape> ShapeFromJson(const Json& j, const Document& d, std::string* error);
Json ShapeToJson(const Shape& s);

}  // namespace vhost
