// Change-list lines: one timed edit of the drawing that every later calculation replays at its
// time. A segment-end line (CSegTermMov) moves one end of a LAN segment; a power line (CPowChg)
// switches a bridge's power. Each line has a stored form (one row of the ChangeList shape's
// User-defined cells section) and a display form (one line of the Change List text).
//
// The stored form lives here alone: the row's fields by position (row_field), the kind digits
// (LineKind), the one writer (CLine::WriteLine, over a common row writer) and the one factory
// (LineFromStoredRow). A row is the formula of its cell: a string constant of the host's
// formula language (double quotes around, a quote inside doubled) holding the fields, each
// separated from the next by exactly one blank. Numbers are plain decimal; a text field is one
// run of non-blank characters, so a free end's formulas are written with every blank as "#".
//
// Stored rows come from drawings made elsewhere, so reading one is strict: a row is tokenised on
// blanks, and a row with a text field over its limit, a number that does not parse or does not
// fit 32 bits, a segment-end kind outside 0..2, a power state outside 0..3, or a free-end
// formula that is not a plain constant is refused (the factory returns null). Only plain
// constants ("2.5 in", "9 in.", "63.5 mm") ever reach a segment's X and Y cells from a row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/rst_power.h"
#include "platform/mfc/mfc_string.h"
#include "platform/visio/visiwrap.h"

// Kinds of a segment end's position.
constexpr std::int32_t kEndUnset = 0;
constexpr std::int32_t kEndGlued = 1;  // glued to a connection point of another shape
constexpr std::int32_t kEndFree = 2;   // free, at the coordinates of its X and Y formulas

// "pow_notused" ... "pow_OFF"; the empty text for a value outside 0..3.
const char* PowerStateName(std::int32_t state);

// The kind of a line, and the digit its stored row begins with. The factory tells the kind by
// the character just after the opening quote.
enum class LineKind : std::int32_t { SegmentEnd = 1, Power = 2 };

// Positions of a stored row's fields, 0 being the first after the opening quote. A row may
// lack fields at its end; reading gives them 0 or the empty text.
namespace row_field {
// Every row.
inline constexpr std::size_t kKind = 0;  // the LineKind digit
// Written as 1 because every row in users' drawings holds 1 there, and read only as a number
// because it has never carried anything.
inline constexpr std::size_t kUnused = 1;
inline constexpr std::size_t kTime = 2;  // milliseconds
// A segment-end row.
inline constexpr std::size_t kSegmentId = 3;
inline constexpr std::size_t kXCellName = 4;  // "BeginX" or "EndX"
inline constexpr std::size_t kFirstAt = 5;    // the end state before the edit: three fields
inline constexpr std::size_t kMovedTo = 8;    // the end state after the edit: three fields
inline constexpr std::size_t kSegmentEndCount = 11;
// An end state's three fields, from its first: its kind (kEndUnset...), then the to-shape
// identifier and the to-cell name when glued, else the X and the Y formula, blanks as "#".
inline constexpr std::size_t kEndKind = 0;
inline constexpr std::size_t kEndFirst = 1;
inline constexpr std::size_t kEndSecond = 2;
// A power row.
inline constexpr std::size_t kIBridgeId = 3;
inline constexpr std::size_t kPowerBefore = 4;  // 0..3, pow_notused...pow_OFF
inline constexpr std::size_t kPowerAfter = 5;
inline constexpr std::size_t kPowerCount = 6;
}  // namespace row_field

// Longest text fields a stored row may hold.
constexpr std::size_t kRowIdLimit = 128;     // identifiers, cell names, X formulas
constexpr std::size_t kRowSecondLimit = 80;  // to-cell names and Y formulas

class CLine;

// The line one stored row's formula gives; null for a row that gives none: an empty row, a
// kind this system does not know, or a refused field.
std::unique_ptr<CLine> LineFromStoredRow(const CString& formula);
// A row that holds nothing to read (no formula, or only quotes and blanks).
bool IsBlankStoredRow(const CString& formula);
// The number of fields a stored row's formula holds.
std::size_t StoredRowFieldCount(const CString& formula);
// A text that a stored row keeps as one field: not empty, no white space.
bool IsOneRowField(const CString& text);

// Appends blanks until `text` is `width` characters long; a longer text is never cut.
CString PadRight(const CString& text, std::int32_t width);

// True for a plain constant: an optional sign, a decimal number and an optional unit of letters,
// which may end in a point ("2.5 in", "9 in.", "-3mm", "0.75"). Nothing else may be written into
// a segment's X or Y cell from a row, because the host evaluates whatever formula a cell holds.
bool IsPlainConstantFormula(const CString& formula);

class CLine {
  public:
    CLine() = default;
    CLine(const CLine&) = default;
    CLine& operator=(const CLine&) = default;
    virtual ~CLine() = default;

    // Which class the line is; also its stored row's kind digit.
    virtual LineKind Kind() const = 0;
    // Sets `text` to the line's stored form (a string constant of the host's formula language).
    virtual void WriteLine(CString& text) const;
    // Sets `text` to the line's display form and returns it.
    virtual CString& Describe(CString& text) const;

    bool autoGenerated = false;  // the start-up power-ups: never stored, never shown in the list
    std::int32_t time = 0;       // simulated milliseconds at which the edit takes effect
    std::int32_t reserved = 0;
};

// Which segment, and which end of it, a segment-end line moves.
struct SegEndCells {
    SegEndCells() = default;
    SegEndCells(const SegEndCells&) = default;
    // Copies all but the arrow cell and its name, which only relinking binds.
    SegEndCells& operator=(const SegEndCells& other);

    CVisioShape segment;
    CString segmentId;
    CVisioCell xCell;
    CString xCellName;  // "BeginX" or "EndX": says which end the line is about
    CVisioCell yCell;
    CString yCellName;
    CVisioCell arrowCell;
    CString arrowCellName;
};

// Where one segment end is. Fields the kind does not use keep what they last held.
struct SegEndState {
    std::int32_t kind = kEndUnset;
    CVisioShape toShape;
    CString toShapeId;
    CVisioCell toCell;
    CString toCellName;  // "Connections.X" and a 1-based point number
    CString xFormula;
    CString yFormula;
    // Glued: the connection's place (1-based) in the page's connection list when the state was
    // read from the drawing, 0 when not known. Not stored in rows: a line's replay glues anew.
    std::int32_t place = 0;
};

class CSegTermMov : public CLine {
  public:
    CSegTermMov() = default;
    CSegTermMov(const CSegTermMov& other) = default;
    // Copies the time, the reserved word, the cells (not the arrow cell) and both end states;
    // the auto-generated flag stays as it was.
    CSegTermMov& operator=(const CSegTermMov& other);

    LineKind Kind() const override { return LineKind::SegmentEnd; }
    void WriteLine(CString& text) const override;
    CString& Describe(CString& text) const override;

    SegEndCells cells;
    SegEndState firstAt;  // where the end was before the edit
    SegEndState movedTo;  // where it is after the edit
};

class CPowChg : public CLine {
  public:
    CPowChg() = default;
    // A line for recording; Fill completes it from the group.
    CPowChg(std::int32_t time, bool autoGenerated, const CVisioShape& group, std::int32_t before,
            std::int32_t after);

    // Display name, body shape and body identifier from the bridge group shape.
    void Fill();
    // Display name: the group's Name, two blanks and its bridge-ID box's Data3.
    static CString DisplayNameOf(const CVisioShape& group);

    LineKind Kind() const override { return LineKind::Power; }
    void WriteLine(CString& text) const override;
    CString& Describe(CString& text) const override;

    CVisioShape group;
    CVisioShape ibridge;
    CString displayName;
    CString ibridgeId;
    std::int32_t powerBefore = pow_notused;
    std::int32_t powerAfter = pow_notused;
};

// Puts the segment end of `cells` where `end` says: glued to its to-cell, or free at its X and Y
// formulas. The states come from this drawing's snapshots or from rows that passed the reading
// check above, so the formulas are written as they are. E_FAIL for an unset end; otherwise the
// status of the first write that failed, or S_OK.
HRESULT PutSegmentEnd(const SegEndCells& cells, const SegEndState& end);
