// Drawing files: JSON load (validated; a bad file is refused with a message
// naming the place) and save (expanded, fixed key order, so that loading a
// saved file and saving it again gives the same text).
#pragma once

#include <memory>
#include <string>

#include "host/json_reader.h"
#include "host/model.h"

namespace vhost {

// Limits a drawing must keep, so that a hostile file cannot exhaust the host.
// Every shape read counts, sub-shapes and shapes from masters included: one
// top-level shape may make at most kMaxShapesPerShape, a drawing kMaxShapes.
constexpr int64_t kMaxShapesPerShape = 10000;
constexpr int64_t kMaxShapes = 2000000;

// Parses a drawing; `fileName` names the document when the file gives no
// name and prefixes error messages. Null and *error set on failure.
std::unique_ptr<Document> ParseDrawing(const std::string& text, const std::string& fileName,
                                       std::string* error);
std::unique_ptr<Document> LoadDrawing(const std::string& path, std::string* error);

Json DrawingToJson(const Document& d);
std::string SaveDrawingText(const Document& d);
// Replaces the file with the drawing's text. False and *error set when the file cannot be
// written or memory runs out; the file is then as it was.
bool SaveDrawing(const Document& d, const std::string& path, std::string* error);

// One shape description (as in a page's "shapes" list, masters expanded with
// the document's own masters, then the stencil). Used by drop and drop-json.
std::unique_ptr<Shape> ShapeFromJson(const Json& j, const Document& d, std::string* error);
Json ShapeToJson(const Shape& s);

}  // namespace vhost
