// Narrow-text access to shapes and cells; see shape_access.h.
#include "drawing/shape_access.h"

#include "drawing/host_collection.h"
#include "drawing/number_text.h"
#include "platform/visio/vis_const.h"
#include "platform/visio/vvariant.h"
#include "shared/names.h"
#include "shared/prefix.h"

namespace {

// The VBstr returned is a temporary that lives to the end of the full expression, so it can be
// passed straight into a host call but must not be kept by reference.
VBstr Wide(std::string_view text) { return VBstr::FromAnsi(text); }
VBstr Wide(const CString& text) { return VBstr::FromAnsi(text.Str()); }
CString Narrow(const VBstr& text) { return CString::FromWide(text.Text()); }

// One text read; a failed read gives the empty text.
template <class Wrapper>
CString ReadText(const Wrapper& object, HRESULT (Wrapper::*read)(VBstr&) const) {
    // The status of the read is dropped here, so callers cannot tell a failed read from a text
    // that is empty. Where that matters, the wrapper's getter has to be called directly.
    VBstr text;
    (object.*read)(text);
    return Narrow(text);
}

// The hexadecimal number at the start of a text read, from the wide text as it arrives.
std::int32_t ReadHex(const CVisioShape& shape, HRESULT (CVisioShape::*read)(VBstr&) const) {
    VBstr text;
    (shape.*read)(text);
    return LeadingHex(text.Text());
}

// Gives the first direct member whose name begins with the prefix. A success status does not mean
// that one was found: with no match the shape is left unset, so callers must test the shape as
// well as the status.
HRESULT FindSubShapeByPrefix(const CVisioShape& group, const CString& prefix, CVisioShape& shape) {
    // Cleared before anything can fail, so that a shape left from the caller's earlier search is
    // not taken for a match.
    shape.Clear();
    CVisioShapes members;
    HRESULT hr = group.getShapes(members);
    if (FAILED(hr) || !members.IsSet()) return hr;
    std::int16_t count = 0;
    members.getCount(count);
    // It starts as the status of the fetch, which is what a group without members returns. Each
    // name read overwrites it: if the second of three names fails and the third is read without a
    // match, the result is the third's success.
    HRESULT named = hr;  // the status of the last name read
    hr = ForEachShape(members, count, [&](const CVisioShape& member) {
        VBstr name;
        named = member.getName(name);
        // A member whose name does not match, one that could not be read included, does not end
        // the search. The wide name is compared as it arrives, without narrowing it for each
        // member.
        if (!BstrStartsWith(name, prefix)) return true;
        // Copied out because `member` belongs to the walk; returning false then stops at this
        // first match.
        shape = member;
        return false;
    });
    // A failure of the walk itself comes before the status of the last name.
    return FAILED(hr) ? hr : named;
}

}  // namespace

CString ShapeName(const CVisioShape& shape) { return ReadText(shape, &CVisioShape::getName); }

CString ShapeText(const CVisioShape& shape) { return ReadText(shape, &CVisioShape::getText); }

HRESULT PutShapeText(const CVisioShape& shape, std::string_view text) {
    // The empty text, which a first pass writes into every port box and the display into
    // every box it shows nothing in, is kept wide.
    static const VBstr kEmpty(u"");
    // Empty writes share the one static string and skip the conversion.
    return text.empty() ? shape.putText(kEmpty) : shape.putText(Wide(text));
}

CString ShapeData1(const CVisioShape& shape) { return ReadText(shape, &CVisioShape::getData1); }

CString ShapeData2(const CVisioShape& shape) { return ReadText(shape, &CVisioShape::getData2); }

CString ShapeData3(const CVisioShape& shape) { return ReadText(shape, &CVisioShape::getData3); }

std::int32_t ShapeData1Hex(const CVisioShape& shape) {
    return ReadHex(shape, &CVisioShape::getData1);
}

std::int32_t ShapeData3Hex(const CVisioShape& shape) {
    return ReadHex(shape, &CVisioShape::getData3);
}

HRESULT PutShapeData1(const CVisioShape& shape, const CString& text) {
    return shape.putData1(Wide(text));
}

HRESULT PutShapeData3(const CVisioShape& shape, const CString& text) {
    return shape.putData3(Wide(text));
}

CString CellName(const CVisioCell& cell) { return ReadText(cell, &CVisioCell::getName); }

// This read can change the drawing: a shape that has no unique ID yet is given one by the flag.
// The getter takes that flag as well as the text, so it does not fit ReadText.
CString ShapeUniqueId(const CVisioShape& shape) {
    VBstr text;
    shape.getUniqueID(VIS_GET_OR_MAKE_GUID, text);
    return Narrow(text);
}

CString CellFormula(const CVisioCell& cell) { return ReadText(cell, &CVisioCell::getFormula); }

HRESULT PutCellFormula(const CVisioCell& cell, std::string_view formula) {
    return cell.putFormula(Wide(formula));
}

// For callers that already hold wide text, which goes to the host without a conversion.
HRESULT PutCellFormula(const CVisioCell& cell, const VBstr& formula) {
    return cell.putFormula(formula);
}

HRESULT GetNamedCell(const CVisioShape& shape, const CString& name, CVisioCell& cell) {
    return shape.getCells(Wide(name), cell);
}

HRESULT GetNamedCell(const CVisioShape& shape, const VBstr& name, CVisioCell& cell) {
    return shape.getCells(name, cell);
}

// A string in the variant makes the host look the shape up by name; a number would be taken as its
// index.
HRESULT GetShapeByText(const CVisioShapes& shapes, const CString& text, CVisioShape& shape) {
    return shapes.getItem(VVariant::MakeBstr(Wide(text)), shape);
}

HRESULT FindIBridgeSubShape(const CVisioShape& group, CVisioShape& shape) {
    return FindSubShapeByPrefix(group, names::IBridge, shape);
}

HRESULT FindIdOfBridgeSubShape(const CVisioShape& group, CVisioShape& shape) {
    return FindSubShapeByPrefix(group, names::IdOfBridge, shape);
}
