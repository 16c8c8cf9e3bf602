// Narrow-text access to shapes and cells, and the two sub-shape look-ups of a bridge group.
//
// Every text crosses the object model as wide text and is held here as narrow text in the ANSI
// code page. A failed read gives the empty text; a failed write is ignored by the callers (the
// status is returned for those that care).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/mfc/mfc_string.h"
#include "platform/visio/visiwrap.h"

CString ShapeName(const CVisioShape& shape);
CString ShapeText(const CVisioShape& shape);
HRESULT PutShapeText(const CVisioShape& shape, std::string_view text);
inline HRESULT PutShapeText(const CVisioShape& shape, const CString& text) {
    return PutShapeText(shape, std::string_view(text.Str()));
}
inline HRESULT PutShapeText(const CVisioShape& shape, const char* text) {
    return PutShapeText(shape, std::string_view(text != nullptr ? text : ""));
}
CString ShapeData1(const CVisioShape& shape);
CString ShapeData2(const CVisioShape& shape);
CString ShapeData3(const CVisioShape& shape);
// The hexadecimal number at the start of the shape's Data1 or Data3 (see LeadingHex), read
// from the wide text as it arrives; a failed read reads as the empty text.
std::int32_t ShapeData1Hex(const CVisioShape& shape);
std::int32_t ShapeData3Hex(const CVisioShape& shape);
HRESULT PutShapeData1(const CVisioShape& shape, const CString& text);
HRESULT PutShapeData3(const CVisioShape& shape, const CString& text);
// The name of a cell (a connection's from-cell or to-cell); empty when it cannot be read.
CString CellName(const CVisioCell& cell);
// The shape's unique identifier, made by the host when the shape has none.
CString ShapeUniqueId(const CVisioShape& shape);
CString CellFormula(const CVisioCell& cell);
HRESULT PutCellFormula(const CVisioCell& cell, std::string_view formula);
inline HRESULT PutCellFormula(const CVisioCell& cell, const CString& formula) {
    return PutCellFormula(cell, std::string_view(formula.Str()));
}
inline HRESULT PutCellFormula(const CVisioCell& cell, const char* formula) {
    return PutCellFormula(cell, std::string_view(formula != nullptr ? formula : ""));
}
// The same with a formula already in wide text, for the display's formulas, written thousands
// of times per step from a few constant texts.
HRESULT PutCellFormula(const CVisioCell& cell, const VBstr& formula);
HRESULT GetNamedCell(const CVisioShape& shape, const CString& name, CVisioCell& cell);
// The same look-up by a name already in wide text, for callers that look the same names up
// again and again.
HRESULT GetNamedCell(const CVisioShape& shape, const VBstr& name, CVisioCell& cell);
// The page's shape found by a name or unique-identifier text ("*{...}" or "{...}").
HRESULT GetShapeByText(const CVisioShapes& shapes, const CString& text, CVisioShape& shape);

// The first direct sub-shape of `group` whose name begins with "IBridge" (the bridge body) or
// with "IdOfBridge" (the bridge-ID box). `shape` is emptied first and stays empty when no
// sub-shape matches or a look-up fails; returns the status of the last call made. Sub-shapes of
// sub-shapes are not searched.
HRESULT FindIBridgeSubShape(const CVisioShape& group, CVisioShape& shape);
HRESULT FindIdOfBridgeSubShape(const CVisioShape& group, CVisioShape& shape);
