// Change-list lines: stored form, strict reading of rows, display form; see change_line.h.
#include "drawing/change_line.h"

#include <string>
#include <vector>

#include "drawing/number_text.h"
#include "drawing/shape_access.h"
#include "shared/names.h"
#include "shared/prefix.h"

namespace {

// The power-state names, by value.
constexpr const char* kPowerStateNames[] = {"pow_notused", "pow_ON", "pow_Starting", "pow_OFF"};

constexpr std::int32_t kSegmentNameWidth = 25;
constexpr std::int32_t kFirstAtWidth = 23;
constexpr std::int32_t kPowerNameWidth = 29;
constexpr std::int32_t kPowerBeforeWidth = 24;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::vector<std::string> Tokens(const CString& row) {
    std::vector<std::string> out;
    const std::string& s = row.Str();
    std::size_t at = 0;
    while (at < s.size()) {
        while (at < s.size() && IsBlank(s[at])) ++at;
        std::size_t start = at;
        while (at < s.size() && !IsBlank(s[at])) ++at;
        if (at > start) out.emplace_back(s, start, at - start);
    }
    return out;
}

// The fields of one row by position; a field the row lacks reads as 0 or the empty text.
class RowFields {
  public:
    explicit RowFields(const CString& row) : tokens_(Tokens(row)) {}

    // False when the field is present and not a whole 32-bit integer.
    bool Number(std::size_t index, std::int32_t* value) const {
        *value = 0;
        return index >= tokens_.size() || ParseWholeInteger(tokens_[index], value);
    }
    // False when the field is longer than `limit`.
    bool Text(std::size_t index, std::size_t limit, CString* value) const {
        *value = index < tokens_.size() ? CString(tokens_[index]) : CString();
        return value->GetLength() <= static_cast<std::int32_t>(limit);
    }

  private:
    std::vector<std::string> tokens_;
};

// Reads one end state from fields `at` (kind), at+1 and at+2.
bool ReadEndState(const RowFields& row, std::size_t at, SegEndState* end) {
    CString first, second;
    if (!row.Number(at, &end->kind) || !row.Text(at + 1, kRowIdLimit, &first) ||
        !row.Text(at + 2, kRowSecondLimit, &second)) {
        return false;
    }
    if (end->kind < kEndUnset || end->kind > kEndFree) return false;
    if (end->kind == kEndGlued) {
        end->toShapeId = first;
        end->toCellName = second;
        return true;
    }
    first.Replace('#', ' ');
    second.Replace('#', ' ');
    auto acceptable = [](const CString& f) { return f.IsEmpty() || IsPlainConstantFormula(f); };
    if (!acceptable(first) || !acceptable(second)) return false;
    end->xFormula = first;
    end->yFormula = second;
    return true;
}

// The two strings an end state stores: identifiers when glued, else its formulas with every
// blank written as "#" so that the row stays one token a field.
void EndStrings(const SegEndState& end, CString* first, CString* second) {
    if (end.kind == kEndGlued) {
        *first = end.toShapeId;
        *second = end.toCellName;
        return;
    }
    *first = end.xFormula;
    *second = end.yFormula;
    first->Replace(' ', '#');
    second->Replace(' ', '#');
}

// A string constant of the host's formula language: quotes around, any quote inside doubled.
CString StringConstant(const CString& body) {
    CString text = body;
    text.Replace("\"", "\"\"");
    return "\"" + text + "\"";
}

CString EndText(const SegEndState& end) {
    if (end.kind != kEndGlued) {
        return "x=" + end.xFormula.Left(4) + " y=" + end.yFormula.Left(4);
    }
    CString name = ShapeName(end.toShape);
    if (StartsWith(name, names::IBridge)) {
        CVisioShape group;
        end.toShape.getParent(group);
        name = ShapeName(group);
    }
    std::int32_t dot = end.toCellName.ReverseFind('.');
    return name + " " + (dot < 0 ? end.toCellName : end.toCellName.Mid(dot + 1));
}

}  // namespace

const char* PowerStateName(std::int32_t state) {
    return state >= pow_notused && state <= pow_OFF ? kPowerStateNames[state] : "";
}

CString PadRight(const CString& text, std::int32_t width) {
    CString out = text;
    if (out.GetLength() < width) out += CString(' ', width - out.GetLength());
    return out;
}

bool IsPlainConstantFormula(const CString& formula) {
    const std::string& s = formula.Str();
    std::size_t at = 0;
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
    std::size_t digits = 0;
    while (at < s.size() && IsDigit(s[at])) ++at, ++digits;
    if (at < s.size() && s[at] == '.') {
        ++at;
        while (at < s.size() && IsDigit(s[at])) ++at, ++digits;
    }
    if (digits == 0) return false;
    while (at < s.size() && s[at] == ' ') ++at;
    std::size_t letters = 0;
    while (at < s.size() && IsLetter(s[at])) ++at, ++letters;
    // A unit may end in a point, as the host writes inches ("9 in.").
    if (letters > 0 && at < s.size() && s[at] == '.') ++at;
    return at == s.size();
}

void CLine::WriteLine(CString&) const {}

CString& CLine::Describe(CString& text) const { return text; }

SegEndCells& SegEndCells::operator=(const SegEndCells& other) {
    segment = other.segment;
    segmentId = other.segmentId;
    xCell = other.xCell;
    xCellName = other.xCellName;
    yCell = other.yCell;
    yCellName = other.yCellName;
    return *this;
}

CSegTermMov& CSegTermMov::operator=(const CSegTermMov& other) {
    time = other.time;
    reserved = other.reserved;
    cells = other.cells;
    firstAt = other.firstAt;
    movedTo = other.movedTo;
    return *this;
}

std::unique_ptr<CSegTermMov> CSegTermMov::FromRow(const CString& row) {
    RowFields fields(row);
    auto line = std::make_unique<CSegTermMov>();
    std::int32_t unused = 0;
    if (!fields.Number(0, &unused) || !fields.Number(1, &unused) ||
        !fields.Number(2, &line->time) || !fields.Text(3, kRowIdLimit, &line->cells.segmentId) ||
        !fields.Text(4, kRowIdLimit, &line->cells.xCellName) ||
        !ReadEndState(fields, 5, &line->firstAt) || !ReadEndState(fields, 8, &line->movedTo)) {
        return nullptr;
    }
    // The X cell name picks the cells the line writes: only a segment end's own cells.
    const CString& x = line->cells.xCellName;
    if (!x.IsEmpty() && x != "BeginX" && x != "EndX") return nullptr;
    return line;
}

void CSegTermMov::WriteLine(CString& text) const {
    CString fa1, fa2, mt1, mt2;
    EndStrings(firstAt, &fa1, &fa2);
    EndStrings(movedTo, &mt1, &mt2);
    CString body;
    body.Format("%d %d %d %s %s %d %s %s %d %s %s", 1, 1, time, cells.segmentId, cells.xCellName,
                firstAt.kind, fa1, fa2, movedTo.kind, mt1, mt2);
    text = StringConstant(body);
}

CString& CSegTermMov::Describe(CString& text) const {
    text = PadRight(ShapeName(cells.segment), kSegmentNameWidth) + " " +
           PadRight(EndText(firstAt), kFirstAtWidth) + " " + EndText(movedTo);
    return text;
}

CPowChg::CPowChg(std::int32_t lineTime, bool isAuto, const CVisioShape& bridgeGroup,
                 std::int32_t before, std::int32_t after)
    : group(bridgeGroup), powerBefore(before), powerAfter(after) {
    time = lineTime;
    autoGenerated = isAuto;
}

std::unique_ptr<CPowChg> CPowChg::FromRow(const CString& row) {
    RowFields fields(row);
    auto line = std::make_unique<CPowChg>();
    std::int32_t unused = 0;
    if (!fields.Number(0, &unused) || !fields.Number(1, &unused) ||
        !fields.Number(2, &line->time) || !fields.Text(3, kRowIdLimit, &line->ibridgeId) ||
        !fields.Number(4, &line->powerBefore) || !fields.Number(5, &line->powerAfter)) {
        return nullptr;
    }
    auto valid = [](std::int32_t s) { return s >= pow_notused && s <= pow_OFF; };
    if (!valid(line->powerBefore) || !valid(line->powerAfter)) return nullptr;
    return line;
}

CString CPowChg::DisplayNameOf(const CVisioShape& bridgeGroup) {
    CVisioShape idBox;
    FindIdOfBridgeSubShape(bridgeGroup, idBox);
    return ShapeName(bridgeGroup) + "  " + ShapeData3(idBox);
}

void CPowChg::Fill() {
    displayName = DisplayNameOf(group);
    FindIBridgeSubShape(group, ibridge);
    ibridgeId = ShapeUniqueId(ibridge);
}

void CPowChg::WriteLine(CString& text) const {
    CString body;
    body.Format("%d %d %d %s %d %d", 2, 1, time, ibridgeId, powerBefore, powerAfter);
    text = StringConstant(body);
}

CString& CPowChg::Describe(CString& text) const {
    text = PadRight(displayName, kPowerNameWidth) +
           PadRight(PowerStateName(powerBefore), kPowerBeforeWidth) + " " +
           PowerStateName(powerAfter);
    return text;
}

HRESULT PutSegmentEnd(const SegEndCells& cells, const SegEndState& end) {
    if (end.kind == kEndGlued) return cells.xCell.GlueTo(end.toCell);
    if (end.kind != kEndFree) return E_FAIL;
    const HRESULT x = PutCellFormula(cells.xCell, end.xFormula);
    const HRESULT y = PutCellFormula(cells.yCell, end.yFormula);
    return FAILED(x) ? x : y;
}
