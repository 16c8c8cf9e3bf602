// Change-list lines: the stored row (its one reader and one writer), display form; see
// change_line.h.
#include "drawing/change_line.h"

#include <algorithm>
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

// The kind of a row is told by the character just after its opening quote; the kind field
// itself is then read only as a number.
constexpr std::int32_t kKindCharAt = 1;

constexpr char KindDigit(LineKind kind) { return static_cast<char>('0' + static_cast<int>(kind)); }

// A stored row's formula as the reader takes it: its quotes are blanks.
CString Unquoted(CString formula) {
    formula.Replace('"', ' ');
    return formula;
}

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
class RowReader {
  public:
    explicit RowReader(const CString& row) : tokens_(Tokens(row)) {}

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
    // The fields every row begins with; false when one is refused.
    bool Head(CLine* line) const {
        std::int32_t unused = 0;
        return Number(row_field::kKind, &unused) && Number(row_field::kUnused, &unused) &&
               Number(row_field::kTime, &line->time);
    }

  private:
    std::vector<std::string> tokens_;
};

// A string constant of the host's formula language: quotes around, any quote inside doubled.
CString StringConstant(const CString& body) {
    CString text = body;
    text.Replace("\"", "\"\"");
    return "\"" + text + "\"";
}

// One stored row being written: its fields by position, then the whole as a string constant.
class RowWriter {
  public:
    RowWriter(LineKind kind, std::int32_t time, std::size_t count) : fields_(count) {
        Number(row_field::kKind, static_cast<std::int32_t>(kind));
        Number(row_field::kUnused, 1);
        Number(row_field::kTime, time);
    }
    void Number(std::size_t index, std::int32_t value) { fields_[index] = std::to_string(value); }
    void Text(std::size_t index, const CString& value) { fields_[index] = value.Str(); }
    CString Formula() const {
        std::string body;
        for (std::size_t i = 0; i < fields_.size(); ++i) body += (i == 0 ? "" : " ") + fields_[i];
        return StringConstant(CString(std::move(body)));
    }

  private:
    std::vector<std::string> fields_;
};

// Reads one end state from its three fields, from `at`.
bool ReadEndState(const RowReader& row, std::size_t at, SegEndState* end) {
    using namespace row_field;
    CString first, second;
    if (!row.Number(at + kEndKind, &end->kind) || !row.Text(at + kEndFirst, kRowIdLimit, &first) ||
        !row.Text(at + kEndSecond, kRowSecondLimit, &second)) {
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

// Writes one end state into its three fields, from `at`: identifiers when glued, else its
// formulas with every blank written as "#" so that the row stays one token a field.
void WriteEndState(RowWriter& row, std::size_t at, const SegEndState& end) {
    using namespace row_field;
    row.Number(at + kEndKind, end.kind);
    if (end.kind == kEndGlued) {
        row.Text(at + kEndFirst, end.toShapeId);
        row.Text(at + kEndSecond, end.toCellName);
        return;
    }
    CString x = end.xFormula, y = end.yFormula;
    x.Replace(' ', '#');
    y.Replace(' ', '#');
    row.Text(at + kEndFirst, x);
    row.Text(at + kEndSecond, y);
}

std::unique_ptr<CLine> ReadSegmentEndRow(const RowReader& row) {
    using namespace row_field;
    auto line = std::make_unique<CSegTermMov>();
    if (!row.Head(line.get()) || !row.Text(kSegmentId, kRowIdLimit, &line->cells.segmentId) ||
        !row.Text(kXCellName, kRowIdLimit, &line->cells.xCellName) ||
        !ReadEndState(row, kFirstAt, &line->firstAt) ||
        !ReadEndState(row, kMovedTo, &line->movedTo)) {
        return nullptr;
    }
    // The X cell name picks the cells the line writes: only a segment end's own cells.
    const CString& x = line->cells.xCellName;
    if (!x.IsEmpty() && x != "BeginX" && x != "EndX") return nullptr;
    return line;
}

std::unique_ptr<CLine> ReadPowerRow(const RowReader& row) {
    using namespace row_field;
    auto line = std::make_unique<CPowChg>();
    if (!row.Head(line.get()) || !row.Text(kIBridgeId, kRowIdLimit, &line->ibridgeId) ||
        !row.Number(kPowerBefore, &line->powerBefore) ||
        !row.Number(kPowerAfter, &line->powerAfter)) {
        return nullptr;
    }
    auto valid = [](std::int32_t s) { return s >= pow_notused && s <= pow_OFF; };
    if (!valid(line->powerBefore) || !valid(line->powerAfter)) return nullptr;
    return line;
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

std::unique_ptr<CLine> LineFromStoredRow(const CString& formula) {
    const CString row = Unquoted(formula);
    if (row.GetLength() <= kKindCharAt) return nullptr;
    const char kind = row[kKindCharAt];
    if (kind == KindDigit(LineKind::SegmentEnd)) return ReadSegmentEndRow(RowReader(row));
    if (kind == KindDigit(LineKind::Power)) return ReadPowerRow(RowReader(row));
    return nullptr;
}

bool IsBlankStoredRow(const CString& formula) {
    CString text = Unquoted(formula);
    text.TrimLeft();
    return text.IsEmpty();
}

std::size_t StoredRowFieldCount(const CString& formula) { return Tokens(Unquoted(formula)).size(); }

bool IsOneRowField(const CString& text) {
    const std::string& s = text.Str();
    return !s.empty() && std::none_of(s.begin(), s.end(), IsBlank);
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

void CSegTermMov::WriteLine(CString& text) const {
    RowWriter row(Kind(), time, row_field::kSegmentEndCount);
    row.Text(row_field::kSegmentId, cells.segmentId);
    row.Text(row_field::kXCellName, cells.xCellName);
    WriteEndState(row, row_field::kFirstAt, firstAt);
    WriteEndState(row, row_field::kMovedTo, movedTo);
    text = row.Formula();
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
    RowWriter row(Kind(), time, row_field::kPowerCount);
    row.Text(row_field::kIBridgeId, ibridgeId);
    row.Number(row_field::kPowerBefore, powerBefore);
    row.Number(row_field::kPowerAfter, powerAfter);
    text = row.Formula();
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
