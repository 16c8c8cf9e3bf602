/*
 * Implements the in-memory drawing: shapes with cells, sections and rows, pages with their
 * connects, and the edits that keep them consistent. A cell name is first sorted into a connection
 * point, a user row or a cell of the shape's own, and that decides where its formula is read or
 * written. Gluing, removing and selecting go through Application, which changes the model first
 * and then queues an event for it. An end's glue lives in the page's connect list, not in the
 * shape's cells, so reading an end looks there first and writing one breaks the glue.
 */
#include "host/model.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "host/geometry.h"

namespace vhost {

namespace {

// A cell with oneDOnly set exists only on one-dimensional shapes, which have a begin and an end.
struct DefaultCell {
    std::string_view name;
    const char* formula;
    bool oneDOnly;
};

// Cells every shape has, with the formula a fresh shape shows.
constexpr DefaultCell kDefaults[] = {
    {"PinX", "0 in", false},          {"PinY", "0 in", false},      {"Width", "0 in", false},
    {"Height", "0 in", false},        {"LinePattern", "1", false},  {"LineColor", "0", false},
    {"LineWeight", "0.72 pt", false}, {"BeginArrow", "0", false},   {"EndArrow", "0", false},
    {"BeginArrowSize", "2", false},   {"EndArrowSize", "2", false}, {"BeginX", "0 in", true},
    {"BeginY", "0 in", true},         {"EndX", "0 in", true},       {"EndY", "0 in", true},
};
constexpr int kDefaultCount = static_cast<int>(std::size(kDefaults));
// A position in kDefaults is also the number of the intrinsic cell, used by IntrinsicCell,
// IntrinsicCellName and PutIntrinsicFormula, so a cell added to or taken from the table must
// change kIntrinsicCells too.
static_assert(kDefaultCount == kIntrinsicCells, "the intrinsic cells are the default cells");

// Every cell read or write asks whether its name is one of the defaults, so the answer is one
// slot of a table: a slot by the name's size and its first and last letters holds the only
// default that can be there, and one compare settles it.
constexpr size_t kDefaultSlots = 32;

// The code of a character, the same in a name's narrow and wide forms.
constexpr size_t Code(char c) { return static_cast<unsigned char>(c); }
// Not cut down to a byte: a wide character beyond the narrow range may land in any slot, and the
// full compare then turns it down.
constexpr size_t Code(char16_t c) { return c; }

template <class Char>
constexpr size_t DefaultSlot(std::basic_string_view<Char> name) {
    // "PinX" gives 4 * 4 + 80 * 8 + 88 = 744, and 744 % 32 = slot 8; "PinY" ends one letter later
    // and gets slot 9. The name must not be empty, since front() and back() need a character.
    return (name.size() * 4 + Code(name.front()) * 8 + Code(name.back())) % kDefaultSlots;
}

struct DefaultSlots {
    int8_t index[kDefaultSlots];  // into kDefaults; -1 for none
    bool oneEach;                 // no two defaults share a slot
};

constexpr DefaultSlots MakeDefaultSlots() {
    DefaultSlots slots{};
    // Zero would be a valid index, that of PinX, so the zeroed table has to be filled with -1
    // before use.
    for (auto& i : slots.index) i = -1;
    slots.oneEach = true;
    for (int i = 0; i < kDefaultCount; ++i) {
        int8_t& slot = slots.index[DefaultSlot(kDefaults[i].name)];
        // A slot already filled means two names collide. The later one would hide the earlier, so
        // the flag makes the build fail at the assertion below.
        if (slot >= 0) slots.oneEach = false;
        slot = static_cast<int8_t>(i);
    }
    return slots;
}

constexpr DefaultSlots kDefaultSlotTable = MakeDefaultSlots();
static_assert(kDefaultSlotTable.oneEach, "two default cells share a slot: change DefaultSlot");

// SameBytes reads at least 4 bytes and handles at most 32. A narrow name takes 4 to 16 bytes and a
// wide one 8 to 32, so both forms stay in range; 16 is also the room in WideName.
constexpr bool DefaultNamesAreFourToSixteenLong() {
    for (const auto& d : kDefaults)
        if (d.name.size() < 4 || d.name.size() > 16) return false;
    return true;
}
static_assert(DefaultNamesAreFourToSixteenLong(), "SameBytes compares names of 4 to 16 characters");

// PutIntrinsicFormula writes straight to the shape's own cells without parsing the name. That
// agrees with PutFormula only while no default name can be read as a point or a user row.
constexpr bool DefaultNamesParseAsOwn() {
    for (const auto& d : kDefaults)
        if (d.name.starts_with("Connections.") || d.name.starts_with("User.")) return false;
    return true;
}
static_assert(DefaultNamesParseAsOwn(), "an intrinsic cell is a cell of the shape's own");

// The default cells' names as the interfaces pass them (wide), for a compare without a
// conversion.
struct WideName {
    // Has no terminator when a name fills it; the compare takes its length from the name asked
    // for.
    char16_t text[16];
};

constexpr std::array<WideName, kDefaultCount> MakeWideNames() {
    std::array<WideName, kDefaultCount> names{};
    for (int i = 0; i < kDefaultCount; ++i)
        for (size_t k = 0; k < kDefaults[i].name.size(); ++k)
            names[i].text[k] = static_cast<char16_t>(Code(kDefaults[i].name[k]));
    return names;
}

constexpr std::array<WideName, kDefaultCount> kWideNames = MakeWideNames();

// Copying through memcpy allows any alignment, which the overlapping reads in SameBytes need.
template <class Word>
Word Load(const char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// Whether two runs of 4 to 32 bytes are equal: each is read as words that overlap when the
// run is not a whole number of them, without a call to compare memory.
bool SameBytes(const char* a, const char* b, size_t n) {
    // The wide "BeginArrowSize" is 28 bytes: the first compare covers bytes 0 to 15 and the second
    // 12 to 27, so four bytes are simply compared twice.
    if (n > 16) return SameBytes(a, b, 16) && SameBytes(a + n - 16, b + n - 16, 16);
    // For the 10 bytes of "LineWeight" the two words cover bytes 0 to 7 and 2 to 9.
    if (n >= 8)
        return Load<uint64_t>(a) == Load<uint64_t>(b) &&
               Load<uint64_t>(a + n - 8) == Load<uint64_t>(b + n - 8);
    // For the 6 bytes of "Height" the two words cover bytes 0 to 3 and 2 to 5. Fewer than 4 bytes
    // would read outside the run.
    return Load<uint32_t>(a) == Load<uint32_t>(b) &&
           Load<uint32_t>(a + n - 4) == Load<uint32_t>(b + n - 4);
}

// Whether default cell i has the name `cell`, of the same size, narrow or wide.
bool SameName(int i, std::string_view cell) {
    // Reads cell.size() bytes from both names, so the caller must have found the sizes equal
    // first, as FindDefault does.
    return SameBytes(kDefaults[i].name.data(), cell.data(), cell.size());
}
bool SameName(int i, std::u16string_view cell) {
    return SameBytes(reinterpret_cast<const char*>(kWideNames[i].text),
                     reinterpret_cast<const char*>(cell.data()), cell.size() * sizeof(char16_t));
}

// The casts matter: std::tolower is undefined for a negative char other than EOF.
bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Searches depth first, a group before its children. Shapes without an id are passed over, though
// their children are still searched.
Shape* FindUidIn(const std::vector<std::unique_ptr<Shape>>& shapes, const std::string& uid) {
    for (const auto& s : shapes) {
        if (!s->uniqueId.empty() && EqualNoCase(s->uniqueId, uid)) return s.get();
        if (Shape* inner = FindUidIn(s->children, uid)) return inner;
    }
    return nullptr;
}

// A shape counts as inside itself, which lets Glue refuse a shape's own self and RemoveShape catch
// the connects of the removed shape. A null shape is inside nothing.
bool IsInside(const Shape* s, const Shape* root) {
    for (; s; s = s->parent)
        if (s == root) return true;
    return false;
}

// "User.<row>" / "User.<row>.Prompt" -> row name and column.
bool ParseUserCell(std::string_view cell, std::string_view* row, int32_t* col) {
    // Views, not copies: the host parses a cell name on every cell read and write.
    constexpr std::string_view kPrefix = "User.";
    constexpr std::string_view kPrompt = ".Prompt";
    if (!cell.starts_with(kPrefix)) return false;
    std::string_view rest = cell.substr(kPrefix.size());
    *col = 0;
    // "User.Size.Prompt" gives row "Size" and column 1, "User.Size" the same row and column 0. The
    // strict size test leaves "User..Prompt" as a row named ".Prompt" instead of an empty name.
    if (rest.size() > kPrompt.size() && rest.ends_with(kPrompt)) {
        rest.remove_suffix(kPrompt.size());
        *col = 1;
    }
    if (rest.empty()) return false;
    *row = rest;
    return true;
}

}  // namespace

// An end is known by its X cell alone: connects store "BeginX" or "EndX" in fromCell, never the Y
// cell.
bool IsEndCell(std::string_view cell) { return cell == "BeginX" || cell == "EndX"; }

// Maps either coordinate to the name its end is glued under, so "EndY" gives "EndX". The result is
// empty for a cell that belongs to no end.
std::string_view EndOfCell(std::string_view cell) {
    if (cell == "BeginX" || cell == "BeginY") return "BeginX";
    if (cell == "EndX" || cell == "EndY") return "EndX";
    return {};
}

bool ParsePointCell(std::string_view cell, char axis, int32_t* n) {
    constexpr std::string_view kPrefix = "Connections.";
    const size_t digits = kPrefix.size() + 1;  // after the prefix and the axis
    // At least one digit must follow the axis, so a bare "Connections.X" is refused here.
    if (cell.size() <= digits || !cell.starts_with(kPrefix) || cell[kPrefix.size()] != axis)
        return false;
    int32_t value = 0;
    for (size_t i = digits; i < cell.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(cell[i]))) return false;
        // Checked before the multiplication, so value never exceeds 100000 * 10 + 9 = 1000009 and
        // cannot overflow.
        if (value > 100000) return false;
        value = value * 10 + (cell[i] - '0');
    }
    *n = value;
    // Points are numbered from 1, so "Connections.X0" is refused, although *n has been set to 0 by
    // then.
    return value >= 1;
}

// The row in the result is a view into the name passed in, so a CellRef must not outlive that
// name. A name that fits neither pattern keeps the default kind and is looked up among the shape's
// own cells.
CellRef ParseCellName(std::string_view cell) {
    CellRef ref;
    if (cell.empty()) return ref;
    // One look at the first letter spares the usual names (PinX, LineColor, ...) both parses.
    if (cell[0] == 'C') {
        if (ParsePointCell(cell, 'X', &ref.point))
            ref.kind = CellRef::Kind::PointX;
        else if (ParsePointCell(cell, 'Y', &ref.point))
            ref.kind = CellRef::Kind::PointY;
    } else if (cell[0] == 'U' && ParseUserCell(cell, &ref.row, &ref.col)) {
        ref.kind = CellRef::Kind::User;
    }
    return ref;
}

bool FormulaQuotesBalanced(std::string_view formula) {
    // A doubled quote inside a string constant is an escaped quote, so the
    // count of quotes is even exactly when every string constant is closed.
    return std::count(formula.begin(), formula.end(), '"') % 2 == 0;
}

// Pointers to a removed shape may still be held elsewhere. The flag on the whole subtree lets Glue
// and PutFormula answer Status::Deleted for any shape in it.
void MarkDeleted(Shape* s) {
    s->deleted = true;
    for (auto& c : s->children) MarkDeleted(c.get());
}

void UnmarkDeleted(Shape* s) {
    s->deleted = false;
    for (auto& c : s->children) UnmarkDeleted(c.get());
}

// ---- Shape -------------------------------------------------------------------

namespace {

template <class Char>
const DefaultCell* FindDefault(std::basic_string_view<Char> cell) {
    // DefaultSlot reads the first and last characters, so an empty name has to leave before it.
    if (cell.empty()) return nullptr;
    const int8_t i = kDefaultSlotTable.index[DefaultSlot(cell)];
    if (i < 0) return nullptr;
    const DefaultCell& d = kDefaults[i];
    // The slot only names a candidate, as many other names share it. The size is compared first
    // because SameName trusts it.
    return d.name.size() == cell.size() && SameName(i, cell) ? &d : nullptr;
}

// The result is the position in kDefaults, or -1. "BeginX" gives 11 for a one-dimensional shape
// and -1 for any other.
template <class Char>
int IntrinsicCellOf(std::basic_string_view<Char> cell, bool oneD) {
    const DefaultCell* d = FindDefault(cell);
    return d != nullptr && (oneD || !d->oneDOnly) ? static_cast<int>(d - kDefaults) : -1;
}

}  // namespace

int IntrinsicCell(std::string_view cell, bool oneD) { return IntrinsicCellOf(cell, oneD); }

int IntrinsicCell(std::u16string_view cell, bool oneD) { return IntrinsicCellOf(cell, oneD); }

// Does not check the range: cell must be a number that IntrinsicCell returned, and not its -1.
std::string_view IntrinsicCellName(int cell) { return kDefaults[cell].name; }

const std::string& CellFormulas::at(std::string_view cell) const {
    auto it = find(cell);
    if (it == end())
        throw std::out_of_range("no formula for the cell \"" + std::string(cell) + "\"");
    return it->second;
}

std::string& CellFormulas::operator[](std::string_view cell) {
    // One search finds the formula (its storage is reused) or the place of a new one.
    auto it = map_.lower_bound(cell);
    // lower_bound stops at the first name not less than the wanted one. If that is a different
    // name, the cell is missing and this is exactly the place for it, so the hint spares a second
    // search.
    if (it == map_.end() || it->first != cell)
        it = map_.emplace_hint(it, std::string(cell), std::string());
    return it->second;
}

bool Shape::IsIntrinsic(std::string_view cell, bool oneD) {
    const DefaultCell* d = FindDefault(cell);
    return d != nullptr && (oneD || !d->oneDOnly);
}

std::string Shape::DefaultFormula(std::string_view cell) {
    const DefaultCell* d = FindDefault(cell);
    return d != nullptr ? d->formula : "";
}

// ref must come from ParseCellName on the same name. A point or user cell exists when its point or
// row does, even if no formula was ever written to it.
bool Shape::HasCell(std::string_view cell, const CellRef& ref) const {
    switch (ref.kind) {
        case CellRef::Kind::PointX:
        case CellRef::Kind::PointY:
            if (HasPoint(ref.point)) return true;
            break;
        case CellRef::Kind::User:
            if (FindNamedRow(kSectionUser, ref.row)) return true;
            break;
        case CellRef::Kind::Own:
            break;
    }
    return IsIntrinsic(cell, IsOneD()) || cells.find(cell) != cells.end();
}

// cells holds a formula only once one has been stored; until then an intrinsic cell shows its
// default.
std::string Shape::StoredFormula(std::string_view cell) const {
    auto it = cells.find(cell);
    return it != cells.end() ? it->second : DefaultFormula(cell);
}

std::optional<std::string> Shape::Formula(std::string_view cell) const {
    const CellRef ref = ParseCellName(cell);
    if (!HasCell(cell, ref)) return std::nullopt;
    switch (ref.kind) {
        case CellRef::Kind::PointX:
            // HasCell has already confirmed the point, so the shift from numbers starting at 1 to
            // indexes starting at 0 stays in range.
            return points[ref.point - 1].x;
        case CellRef::Kind::PointY:
            return points[ref.point - 1].y;
        case CellRef::Kind::User: {
            RowPtr row = FindNamedRow(kSectionUser, ref.row);
            auto it = row->cols.find(ref.col);
            // An existing row with nothing in this column gives an empty formula, while nullopt is
            // kept for a cell that does not exist.
            return it != row->cols.end() ? it->second : std::string();
        }
        case CellRef::Kind::Own:
            break;
    }
    // A glued end shows its glue in place of the stored formula. With BeginX glued to point 2 of
    // "Box", both BeginX and BeginY read PAR(PNT(Box!Connections.X2,Box!Connections.Y2)); glued to
    // the shape as a whole, they read PAR(PNT(Box!PinX,Box!PinY)).
    if (IsOneD() && page) {
        const std::string_view end = EndOfCell(cell);
        if (!end.empty()) {
            if (const Connect* c = page->GlueOf(this, end)) {
                const std::string to = c->to->name;
                int32_t p = 0;
                if (ParsePointCell(c->toCell, 'X', &p))
                    return "PAR(PNT(" + to + "!Connections.X" + std::to_string(p) + "," + to +
                           "!Connections.Y" + std::to_string(p) + "))";
                return "PAR(PNT(" + to + "!PinX," + to + "!PinY))";
            }
        }
    }
    return StoredFormula(cell);
}

// Gives null for a missing section and never creates one, unlike the lookup in AddRow.
Section* Shape::FindSection(int32_t section) {
    auto it = sections.find(section);
    return it != sections.end() ? &it->second : nullptr;
}

RowPtr Shape::RowAt(int32_t section, int32_t row) {
    Section* sec = FindSection(section);
    if (!sec || sec->rows.empty()) return nullptr;
    // Tested before the range check, which would otherwise judge kRowLast as an ordinary index.
    if (row == kRowLast) return sec->rows.back();
    if (row < 0 || row >= static_cast<int32_t>(sec->rows.size())) return nullptr;
    return sec->rows[static_cast<size_t>(row)];
}

// Creates the section if needed. With three rows, row 1 goes in before the second, while 3, a
// negative number or kRowLast appends.
RowPtr Shape::AddRow(int32_t section, int32_t row) {
    Section& sec = sections[section];
    auto r = std::make_shared<Row>();
    if (row == kRowLast || row < 0 || row >= static_cast<int32_t>(sec.rows.size()))
        sec.rows.push_back(r);
    else
        sec.rows.insert(sec.rows.begin() + row, r);
    return r;
}

// Refuses an empty name, which marks an unnamed row, and a name already in the section, since
// FindNamedRow returns the first match only. out may be null.
Status Shape::AddNamedRow(int32_t section, const std::string& rowName, RowPtr* out) {
    if (rowName.empty() || FindNamedRow(section, rowName)) return Status::InvalidArg;
    RowPtr r = AddRow(section, kRowLast);
    r->name = rowName;
    if (out) *out = r;
    return Status::Ok;
}

void Shape::DeleteSection(int32_t section) {
    auto it = sections.find(section);
    if (it == sections.end()) return;
    // Holders of a RowPtr keep the row alive after the section is gone; the flag is how
    // PutRowFormula knows to refuse it.
    for (auto& r : it->second.rows) r->deleted = true;
    sections.erase(it);
}

RowPtr Shape::FindNamedRow(int32_t section, std::string_view rowName) const {
    auto it = sections.find(section);
    if (it == sections.end()) return nullptr;
    for (const auto& r : it->second.rows)
        if (r->name == rowName) return r;
    return nullptr;
}

// An unnamed row is named by its place, counted from 1: the third one's column 3 in an action
// section reads "Actions.Row_3.Action", and a column outside 0 to 3 ends in "Col".
std::string Shape::RowCellName(int32_t section, const Row& row, int32_t col) const {
    std::string rowName = row.name;
    if (rowName.empty()) {
        auto it = sections.find(section);
        size_t index = 0;
        if (it != sections.end())
            for (size_t i = 0; i < it->second.rows.size(); ++i)
                if (it->second.rows[i].get() == &row) index = i;
        rowName = "Row_" + std::to_string(index + 1);
    }
    if (section == kSectionUser) return "User." + rowName + (col == 1 ? ".Prompt" : "");
    static const char* const kActionCols[] = {"Menu", "Prompt", "Help", "Action"};
    const char* colName = (col >= 0 && col < 4) ? kActionCols[col] : "Col";
    return "Actions." + rowName + "." + colName;
}

Shape* Shape::FindChild(const std::string& childName) const {
    for (const auto& c : children)
        if (c->name == childName) return c.get();
    return nullptr;
}

// Starts at the outermost group and leaves the page out, the form FindPath takes:
// "Group/Inner/Box".
std::string Shape::Path() const { return parent ? parent->Path() + "/" + name : name; }

// ---- Page --------------------------------------------------------------------

Shape* Page::FindTop(const std::string& shapeName) const {
    for (const auto& s : shapes)
        if (s->name == shapeName) return s.get();
    return nullptr;
}

// Goes down one level per part: "A/B" finds "A" among the top shapes, then "B" among its children.
// A part without a match gives null, even if earlier parts were found.
Shape* Page::FindPath(const std::string& path) const {
    size_t start = 0;
    const std::vector<std::unique_ptr<Shape>>* level = &shapes;
    Shape* found = nullptr;
    while (true) {
        const size_t slash = path.find('/', start);
        const std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        found = nullptr;
        for (const auto& s : *level)
            if (s->name == part) found = s.get();
        if (!found) return nullptr;
        if (slash == std::string::npos) return found;
        level = &found->children;
        start = slash + 1;
    }
}

Shape* Page::FindUniqueId(const std::string& uid) const {
    if (uid.empty()) return nullptr;
    return FindUidIn(shapes, uid);
}

// Accepts "*" followed by a unique id, a unique id in braces, or the name of a top shape. Nested
// shapes can therefore be reached only by id, and a bare "{}" is treated as a name.
Shape* Page::FindByItemText(const std::string& text) const {
    if (!text.empty() && text[0] == '*') return FindUniqueId(text.substr(1));
    if (text.size() > 2 && text.front() == '{' && text.back() == '}') return FindUniqueId(text);
    return FindTop(text);
}

const std::vector<size_t>& ConnectSnapshot::Places(const ByShape& index, const Shape* s) {
    // Shared by all shapes without connects, so that a reference can be returned for them too.
    static const std::vector<size_t> kNone;
    auto it = index.find(s);
    return it != index.end() ? it->second : kNone;
}

// Built on the first question and reused afterwards. Any change to the list must drop snapshot_,
// or its places would point at the wrong connects. Callers that keep the shared pointer still see
// the list as it was when the snapshot was made.
const std::shared_ptr<const ConnectSnapshot>& ConnectList::Snapshot() const {
    if (snapshot_) return snapshot_;
    auto made = std::make_shared<ConnectSnapshot>();
    made->list = list_;
    for (size_t i = 0; i < list_.size(); ++i) {
        made->from[list_[i].from].push_back(i);
        made->to[list_[i].to].push_back(i);
    }
    snapshot_ = std::move(made);
    return snapshot_;
}

// The pointers lead into the live list, not the snapshot, so they hold only until the list next
// changes.
std::vector<const Connect*> ConnectList::Listed(const std::vector<size_t>& places) const {
    std::vector<const Connect*> out;
    out.reserve(places.size());
    for (size_t i : places) out.push_back(&list_[i]);  // the snapshot's places are the list's
    return out;
}

std::vector<const Connect*> ConnectList::From(const Shape* s) const {
    return Listed(Snapshot()->From(s));
}

std::vector<const Connect*> ConnectList::To(const Shape* s) const {
    return Listed(Snapshot()->To(s));
}

std::vector<const Connect*> Page::ConnectsFrom(const Shape* s) const { return connects.From(s); }

std::vector<const Connect*> Page::ConnectsTo(const Shape* s) const { return connects.To(s); }

// endCell must be "BeginX" or "EndX". The first match is enough because Glue releases an end
// before gluing it elsewhere.
const Connect* Page::GlueOf(const Shape* s, std::string_view endCell) const {
    for (const auto& c : connects)
        if (c.from == s && c.fromCell == endCell) return &c;
    return nullptr;
}

// Numbers a group before its children and links them to it. The parent of s itself is left for the
// caller to set, as AddShape does.
void Page::AssignIds(Shape* s) {
    s->id = nextShapeId++;
    s->page = this;
    for (auto& c : s->children) {
        c->parent = s;
        AssignIds(c.get());
    }
}

std::string Page::UniqueChildName(const std::vector<std::unique_ptr<Shape>>& siblings,
                                  const std::string& wanted) const {
    auto taken = [&](const std::string& n) {
        for (const auto& s : siblings)
            if (s->name == n) return true;
        return false;
    };
    if (!taken(wanted)) return wanted;
    // With "Box" and "Box.2" taken the answer is "Box.3". The loop ends because the siblings are
    // finite in number.
    for (int32_t i = 2;; ++i) {
        std::string candidate = wanted + "." + std::to_string(i);
        if (!taken(candidate)) return candidate;
    }
}

// ---- Document ----------------------------------------------------------------

Page* Document::FindPage(const std::string& pageName) const {
    for (const auto& p : pages)
        if (p->name == pageName) return p.get();
    return nullptr;
}

// Ids are checked against this document's pages only. The serial moves on even when an id is
// skipped, so it is not tried again; once the serial reaches its limit the result is empty.
std::string Document::MakeUniqueId() {
    // A loaded file may already hold an id the serial would give: skip it.
    while (uniqueIdSerial < kMaxUniqueIdSerial) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "{51554F52-0000-4000-8000-%012llX}",
                      static_cast<unsigned long long>(uniqueIdSerial++));
        bool used = false;
        for (const auto& p : pages) used = used || p->FindUniqueId(buf) != nullptr;
        if (!used) return buf;
    }
    return "";
}

// ---- Application -------------------------------------------------------------

Application::Application() = default;
Application::~Application() = default;

// Only queues the event. The subject is a bare pointer and must stay valid until the event is
// handled, while connects are passed as copies because those of a deletion have already left the
// list.
void Application::Raise(int16_t code, SubjectKind kind, void* subject,
                        std::vector<Connect> connects) {
    PendingEvent e;
    e.code = code;
    e.kind = kind;
    e.subject = subject;
    e.connects = std::move(connects);
    events.Push(std::move(e));
}

bool Application::TakeInjection(const std::string& method, int32_t* status) {
    auto it = injections.find(method);
    if (it == injections.end()) return false;
    *status = it->second.status;
    // A positive count runs down: with 2, two calls succeed, the second erases the entry, and the
    // third finds nothing. A count that starts at 0 or below never runs out. The status is copied
    // first because erasing ends the entry.
    if (it->second.remaining > 0 && --it->second.remaining == 0) injections.erase(it);
    return true;
}

Status Application::Glue(Shape* from, const std::string& endCell, Shape* to,
                         const std::string& toCell, size_t at) {
    if (!from || !to || from->deleted || to->deleted) return Status::Deleted;
    // The last test refuses gluing a shape to itself or to anything nested in it.
    if (!from->IsOneD() || !IsEndCell(endCell) || from->page != to->page || IsInside(to, from))
        return Status::InvalidArg;
    int32_t n = 0;
    // The target is named by its X cell alone: "PinX" for the whole shape, or a "Connections.X"
    // cell whose point exists.
    if (toCell != "PinX" && !(ParsePointCell(toCell, 'X', &n) && to->HasPoint(n)))
        return Status::InvalidArg;
    Page* page = from->page;
    if (const Connect* old = page->GlueOf(from, endCell)) {
        if (old->to == to && old->toCell == toCell) return Status::Ok;  // nothing changes
        // The old glue goes first, with its own deletion event, which keeps one connect per end.
        // After this call old no longer points at a valid entry.
        Unglue(from, endCell);
    }
    Connect c{from, endCell, to, toCell};
    // Limited only now, since Unglue may have shortened the list: with three connects and at = 3,
    // releasing the old one leaves room up to 2.
    at = std::min(at, page->connects.size());
    page->connects.insert(page->connects.begin() + static_cast<std::ptrdiff_t>(at), c);
    Raise(VIS_EVT_CONNECTS_ADDED, SubjectKind::Connects, from, {c});
    return Status::Ok;
}

bool Application::Unglue(Shape* from, std::string_view endCell) {
    Page* page = from->page;
    if (!page) return false;
    // Looked for through the unchanging list: a write to an end that is not glued, the usual
    // case, leaves the list and its snapshot alone.
    const Connect* glued = page->GlueOf(from, endCell);
    if (!glued) return false;
    const auto place = glued - page->connects.data();
    // The end stays where it was: its X/Y become plain positions.
    const Point at = ConnectPosition(*glued);
    const std::string base = endCell == "BeginX" ? "Begin" : "End";
    const Connect c = *glued;
    page->connects.erase(page->connects.begin() + place);
    from->cells[base + "X"] = FormatInches(at.x);
    from->cells[base + "Y"] = FormatInches(at.y);
    Raise(VIS_EVT_CONNECTS_DELETED, SubjectKind::Connects, from, {c});
    return true;
}

// All checks come before any change, so a refused formula leaves both the cell and its glue as
// they were.
Status Application::PutFormula(Shape* s, std::string_view cell, std::string_view formula) {
    if (s->deleted) return Status::Deleted;
    const CellRef ref = ParseCellName(cell);
    if (!s->HasCell(cell, ref)) return Status::NoCell;
    const Status st = CheckFormula(cell, formula);
    if (st != Status::Ok) return st;
    switch (ref.kind) {
        case CellRef::Kind::PointX:
            s->points[ref.point - 1].x = formula;
            return Status::Ok;
        case CellRef::Kind::PointY:
            s->points[ref.point - 1].y = formula;
            return Status::Ok;
        case CellRef::Kind::User:
            s->FindNamedRow(kSectionUser, ref.row)->cols[ref.col] = formula;
            return Status::Ok;
        case CellRef::Kind::Own:
            break;
    }
    // Must run before the write, because Unglue stores both coordinates of the end. If the begin
    // is glued at (3, 2) and BeginX gets "5 in", BeginY keeps the 2 and BeginX the new value; the
    // other order would put the 3 back.
    UnglueWrittenEnd(s, cell);
    s->cells[cell].assign(formula);
    return Status::Ok;
}

// The route for callers that already hold an intrinsic cell's number, with the same checks but no
// name parsing. Whether a one-dimensional cell suits this shape is not checked here; IntrinsicCell
// decides that when given the right oneD.
Status Application::PutIntrinsicFormula(Shape* s, int cell, std::string_view formula) {
    if (s->deleted) return Status::Deleted;
    const std::string_view name = IntrinsicCellName(cell);
    const Status st = CheckFormula(name, formula);
    if (st != Status::Ok) return st;
    UnglueWrittenEnd(s, name);
    s->cells.Intrinsic(cell).assign(formula);
    return Status::Ok;
}

Status Application::CheckFormula(std::string_view cell, std::string_view formula) {
    if (!FormulaQuotesBalanced(formula)) return Status::BadFormula;
    // A cell or point the drawing file keeps must load again.
    if (!cell.starts_with("User.") && !FormulaNumberFits(formula)) return Status::BadNumber;
    return Status::Ok;
}

// Glue accepts only one-dimensional shapes, so no other shape has an end to release.
void Application::UnglueWrittenEnd(Shape* s, std::string_view cell) {
    if (!s->IsOneD()) return;
    const std::string_view end = EndOfCell(cell);
    if (!end.empty()) Unglue(s, end);
}

// A null row is reported as deleted. Only the quotes are checked, not the size of numbers.
Status Application::PutRowFormula(const RowPtr& row, int32_t col, const std::string& formula) {
    if (!row || row->deleted) return Status::Deleted;
    if (!FormulaQuotesBalanced(formula)) return Status::BadFormula;
    row->cols[col] = formula;
    return Status::Ok;
}

void Application::SetSelection(Window* w, std::vector<Shape*> sel) {
    // Setting the same shapes in the same order raises no event; a different order counts as a
    // change.
    if (w->selection == sel) return;
    w->selection = std::move(sel);
    Raise(VIS_EVT_SELECTION_CHANGED, SubjectKind::Window, w, {});
}

// Takes both new shapes and ones that RemoveShape gave back. An id of 0 marks a shape never
// placed, so a returning one keeps its id and page. An index past the end appends.
Shape* Application::AddShape(Page* page, std::unique_ptr<Shape> s, size_t index) {
    Shape* raw = s.get();
    raw->parent = nullptr;
    UnmarkDeleted(raw);
    if (raw->id == 0) page->AssignIds(raw);
    index = std::min(index, page->shapes.size());
    page->shapes.insert(page->shapes.begin() + static_cast<std::ptrdiff_t>(index), std::move(s));
    Raise(VIS_EVT_SHAPE_ADDED, SubjectKind::Shape, raw, {});
    return raw;
}

// The connects of s and of everything inside it go with it. They and the old index are handed out,
// so a caller can put the shape back where it was. The caller owns the result and can pass it to
// Bury while pointers to it remain in use.
std::unique_ptr<Shape> Application::RemoveShape(Shape* s, std::vector<Connect>* removed,
                                                size_t* index) {
    Page* page = s->page;
    std::vector<Connect> gone;
    for (auto it = page->connects.begin(); it != page->connects.end();) {
        if (IsInside(it->from, s) || IsInside(it->to, s)) {
            // A segment left behind keeps its end where the glue put it.
            if (!IsInside(it->from, s)) {
                const Point at = ConnectPosition(*it);
                const std::string base = it->fromCell == "BeginX" ? "Begin" : "End";
                it->from->cells[base + "X"] = FormatInches(at.x);
                it->from->cells[base + "Y"] = FormatInches(at.y);
            }
            // Copied before the erase, for the event and for the caller.
            gone.push_back(*it);
            it = page->connects.erase(it);
        } else {
            ++it;
        }
    }
    std::unique_ptr<Shape> owned;
    for (size_t i = 0; i < page->shapes.size(); ++i) {
        if (page->shapes[i].get() == s) {
            owned = std::move(page->shapes[i]);
            page->shapes.erase(page->shapes.begin() + static_cast<std::ptrdiff_t>(i));
            if (index) *index = i;
            break;
        }
    }
    MarkDeleted(s);
    if (!gone.empty()) Raise(VIS_EVT_CONNECTS_DELETED, SubjectKind::Connects, s, gone);
    if (removed) *removed = gone;
    Window& w = page->doc->window;
    std::vector<Shape*> sel;
    for (Shape* x : w.selection)
        if (!IsInside(x, s)) sel.push_back(x);
    // Raises an event only if a removed shape was selected, as the list is otherwise unchanged.
    SetSelection(&w, sel);
    return owned;
}

void Application::TurnPage(Window* w, Page* page) {
    w->page = page;
    // Cleared directly and not through SetSelection, so turning the page raises one event instead
    // of two.
    w->selection.clear();
    Raise(VIS_EVT_WIN_PAGE_TURNED, SubjectKind::Window, w, {});
}

// Takes over the object without freeing it, so that pointers still held to it can be followed and
// its deleted flag read.
void Application::Bury(std::unique_ptr<Shape> s) { graveShapes_.push_back(std::move(s)); }
void Application::Bury(std::unique_ptr<Page> p) { gravePages_.push_back(std::move(p)); }
void Application::Bury(std::unique_ptr<Document> d) { graveDocs_.push_back(std::move(d)); }

// Hands ownership back, for instance to AddShape, which clears the deleted flags. Null means the
// shape was not buried.
std::unique_ptr<Shape> Application::Unbury(Shape* s) {
    for (auto it = graveShapes_.begin(); it != graveShapes_.end(); ++it) {
        if (it->get() == s) {
            std::unique_ptr<Shape> owned = std::move(*it);
            graveShapes_.erase(it);
            return owned;
        }
    }
    return nullptr;
}

}  // namespace vhost
