// The host's in-memory drawing model: application, documents, pages, shapes,
// cells, sections, connection points and connections (glue).
//
// Model objects live until the application ends: a deleted shape or a closed
// document is moved to a graveyard and flagged, so that an interface pointer
// the add-on still holds never dangles (it answers "deleted" instead).
// Texts are UTF-8 here; the interface layer converts them to wide strings.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/events.h"
#include "host/toolbars.h"

class IVShape;

namespace vhost {

class Application;
class Document;
class Page;
class Shape;

// Outcome of a model operation; the interface layer maps it to a status code.
enum class Status { Ok, NoCell, BadIndex, Deleted, NoParent, BadFormula, BadNumber, InvalidArg };

enum class ShapeKind { TwoD, OneD, Group };

constexpr int32_t kSectionActions = VIS_SECTION_ACTION;
constexpr int32_t kSectionUser = VIS_SECTION_USER;
constexpr int32_t kRowLast = VIS_ROW_LAST;

// One row of section 240 or 242: an optional name and formulas by column.
struct Row {
    std::string name;
    std::map<int32_t, std::string> cols;
    bool deleted = false;
};
using RowPtr = std::shared_ptr<Row>;

struct Section {
    std::vector<RowPtr> rows;
};

struct ConnPoint {
    std::string x;
    std::string y;
};

// What a cell name names: a coordinate of a connection point ("Connections.X3"), a cell of a
// user row ("User.<row>", "User.<row>.Prompt"), or a cell of the shape's own.
struct CellRef {
    enum class Kind { Own, PointX, PointY, User };
    Kind kind = Kind::Own;
    int32_t point = 0;     // 1-based, for a point
    std::string_view row;  // into the parsed name, for a user cell
    int32_t col = 0;       // 1 for a user row's prompt
};
CellRef ParseCellName(std::string_view cell);

// Cell names in the order of strings (bytes compared unsigned), settled on the first byte when
// that differs: a search compares a name with several, and names mostly differ there.
struct CellNameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        if (!a.empty() && !b.empty() && a.front() != b.front())
            return static_cast<unsigned char>(a.front()) < static_cast<unsigned char>(b.front());
        return a < b;
    }
};

// The intrinsic cells: those every shape of a kind has (PinX, LineColor, BeginX of a 1-D
// shape), by their place among them, 0 to kIntrinsicCells - 1.
constexpr int kIntrinsicCells = 15;
// The intrinsic cell `cell` names on a shape of the kind (1-D or not), or -1 when it names
// none. The wide form is for a name as the interfaces pass it, looked up without a conversion.
int IntrinsicCell(std::string_view cell, bool oneD);
int IntrinsicCell(std::u16string_view cell, bool oneD);
// Its name, which lives as long as the program does.
std::string_view IntrinsicCellName(int cell);

// A shape's formulas that differ from the defaults, by cell name, in the order of the names
// (a drawing saves them in it). Searched by a name's view: the interfaces look cells up by the
// name they were given, without a copy of it.
//
// A formula once kept is never dropped (this class offers no way to), so that where an
// intrinsic cell's formula is can be kept as well, once a write has looked for it: the add-on
// writes line cells by the thousand, and each search compares the name with several.
class CellFormulas {
  public:
    using Map = std::map<std::string, std::string, CellNameLess>;

    CellFormulas() = default;
    // Not copied: the places kept are of this object's own formulas.
    CellFormulas(const CellFormulas&) = delete;
    CellFormulas& operator=(const CellFormulas&) = delete;

    bool empty() const { return map_.empty(); }
    Map::const_iterator begin() const { return map_.begin(); }
    Map::const_iterator end() const { return map_.end(); }
    Map::const_iterator find(std::string_view cell) const { return map_.find(cell); }
    const std::string& at(std::string_view cell) const;  // throws std::out_of_range when none

    // The formula of `cell`, empty when new.
    std::string& operator[](std::string_view cell);
    // The same for an intrinsic cell.
    std::string& Intrinsic(int cell) {
        std::string*& place = intrinsic_[static_cast<size_t>(cell)];
        if (place == nullptr) place = &(*this)[IntrinsicCellName(cell)];
        return *place;
    }

  private:
    Map map_;
    std::array<std::string*, kIntrinsicCells> intrinsic_{};
};

class Shape {
  public:
    int32_t id = 0;
    std::string name;
    ShapeKind kind = ShapeKind::TwoD;
    Page* page = nullptr;
    Shape* parent = nullptr;  // group, or null for a top-level shape
    std::vector<std::unique_ptr<Shape>> children;
    std::string text;
    std::string data[3];
    std::string uniqueId;  // empty until made or loaded
    CellFormulas cells;
    std::vector<ConnPoint> points;
    std::map<int32_t, Section> sections;
    bool deleted = false;
    // The shape's one interface object, made by the host on first use and owned by it: the
    // add-on asks for shapes on nearly every call, and this spares a search for the object.
    IVShape* object = nullptr;

    bool IsOneD() const { return kind == ShapeKind::OneD; }
    bool IsGroup() const { return kind == ShapeKind::Group; }

    // Cells
    bool HasCell(std::string_view cell) const { return HasCell(cell, ParseCellName(cell)); }
    bool HasCell(std::string_view cell, const CellRef& ref) const;  // ref: cell parsed
    std::optional<std::string> Formula(std::string_view cell) const;
    std::string StoredFormula(std::string_view cell) const;  // ignores glue
    static bool IsIntrinsic(std::string_view cell, bool oneD);
    static std::string DefaultFormula(std::string_view cell);

    // Sections and rows
    Section* FindSection(int32_t section);
    RowPtr RowAt(int32_t section, int32_t row);  // row -2 = last; null when missing
    RowPtr AddRow(int32_t section, int32_t row);
    Status AddNamedRow(int32_t section, const std::string& rowName, RowPtr* out);
    void DeleteSection(int32_t section);
    RowPtr FindNamedRow(int32_t section, std::string_view rowName) const;
    std::string RowCellName(int32_t section, const Row& row, int32_t col) const;

    // Connection points, 1-based
    bool HasPoint(int32_t n) const { return n >= 1 && n <= static_cast<int32_t>(points.size()); }

    Shape* FindChild(const std::string& childName) const;
    std::string Path() const;  // "Group/Child" from the page
};

// The connections of a page as they were at one moment, with the places in that list of the
// connections from and to each shape. It never changes once made: the connection collections
// the interfaces hand out share it, and keep showing the list they were taken from.
struct ConnectSnapshot {
    using ByShape = std::unordered_map<const Shape*, std::vector<size_t>>;
    std::vector<Connect> list;
    ByShape from;
    ByShape to;

    // The places of the connections from s, and to s, in creation order.
    const std::vector<size_t>& From(const Shape* s) const { return Places(from, s); }
    const std::vector<size_t>& To(const Shape* s) const { return Places(to, s); }

  private:
    static const std::vector<size_t>& Places(const ByShape& index, const Shape* s);
};

// A page's connections in creation order, with a snapshot of them (and its indexes by the
// shape each comes from and the shape it goes to) made when first asked for: the drawing walk
// asks for the connections of every segment and bridge body, which a scan of the whole list
// makes quadratic in the size of the drawing. Reading never changes the list, on a page that
// may be changed or not; every change, an element's through Change, lets go of the snapshot
// (collections handed out keep theirs).
class ConnectList {
  public:
    using const_iterator = std::vector<Connect>::const_iterator;

    size_t size() const { return list_.size(); }
    bool empty() const { return list_.empty(); }
    const_iterator begin() const { return list_.begin(); }
    const_iterator end() const { return list_.end(); }
    const Connect& operator[](size_t i) const { return list_[i]; }
    const Connect* data() const { return list_.data(); }
    Connect& Change(size_t i) { return Changed()[i]; }
    void push_back(const Connect& c) { Changed().push_back(c); }
    const_iterator insert(const_iterator at, const Connect& c) { return Changed().insert(at, c); }
    const_iterator erase(const_iterator at) { return Changed().erase(at); }

    // The connections from s, and to s, in creation order.
    std::vector<const Connect*> From(const Shape* s) const;
    std::vector<const Connect*> To(const Shape* s) const;
    // The list as it is now, shared until the next change.
    const std::shared_ptr<const ConnectSnapshot>& Snapshot() const;

  private:
    std::vector<const Connect*> Listed(const std::vector<size_t>& places) const;

    std::vector<Connect>& Changed() {
        snapshot_.reset();
        return list_;
    }

    std::vector<Connect> list_;
    mutable std::shared_ptr<const ConnectSnapshot> snapshot_;
};

class Page {
  public:
    std::string name;
    Document* doc = nullptr;
    std::vector<std::unique_ptr<Shape>> shapes;  // top level, in Item order
    ConnectList connects;                        // creation order
    int32_t nextShapeId = 1;
    bool deleted = false;

    Shape* FindTop(const std::string& shapeName) const;
    Shape* FindPath(const std::string& path) const;     // "Bridge.1/IBridge"
    Shape* FindUniqueId(const std::string& uid) const;  // whole tree
    // Item(text): "*"+uid or "{uid}" by unique id, else top-level name.
    Shape* FindByItemText(const std::string& text) const;

    std::vector<const Connect*> ConnectsFrom(const Shape* s) const;
    std::vector<const Connect*> ConnectsTo(const Shape* s) const;
    const Connect* GlueOf(const Shape* s, std::string_view endCell) const;

    void AssignIds(Shape* s);  // gives s and its sub-shapes fresh ids
    std::string UniqueChildName(const std::vector<std::unique_ptr<Shape>>& siblings,
                                const std::string& wanted) const;
};

class Window {
  public:
    Document* doc = nullptr;
    Page* page = nullptr;
    std::vector<Shape*> selection;
};

// Unique ids end in the serial as 12 hex digits, so serials stay below 2^48;
// a drawing whose next serial is 2^48 has used them all.
constexpr uint64_t kMaxUniqueIdSerial = uint64_t{1} << 48;

class Document {
  public:
    std::string name;
    std::string path;
    std::vector<std::unique_ptr<Page>> pages;
    Window window;
    uint64_t uniqueIdSerial = 1;
    std::map<std::string, std::string> masters;  // name -> shape JSON text (file's own masters)
    std::shared_ptr<UIObject> customUI;          // set by SetCustomToolbars
    std::shared_ptr<UIObject> publishedUI;       // snapshot as last published
    bool closed = false;

    Page* FindPage(const std::string& pageName) const;
    // The next unused id; empty when the serials are used up (they never wrap).
    std::string MakeUniqueId();
};

// An interface method made to fail on purpose by a test.
struct Injection {
    int32_t remaining = -1;  // -1: every call
    int32_t status = 0;
};

struct MessageBoxRecord {
    std::string caption;
    std::string text;
};

class Application {
  public:
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    std::string version = "11.0";
    bool undoing = false;
    std::vector<std::unique_ptr<Document>> documents;  // open order
    Document* activeDoc = nullptr;
    EventQueue events;
    std::shared_ptr<UIObject> customToolbars;  // application-wide; none by default
    std::vector<MessageBoxRecord> msgboxes;
    std::map<std::string, Injection> injections;

    Window* ActiveWindow() const { return activeDoc ? &activeDoc->window : nullptr; }
    Page* ActivePage() const { return activeDoc ? activeDoc->window.page : nullptr; }

    void Raise(int16_t code, SubjectKind kind, void* subject, std::vector<Connect> connects = {});

    // Returns true (and the status) when a failure was injected for this method.
    bool TakeInjection(const std::string& method, int32_t* status);

    // Structural edits. Each raises the events the real host raises; the
    // caller flushes the queue at the end of its call or step.
    // The new connection goes to place `at` (0-based) of the page's connection list, last when
    // `at` is past the end.
    Status Glue(Shape* from, const std::string& endCell, Shape* to, const std::string& toCell,
                size_t at = SIZE_MAX);
    bool Unglue(Shape* from, std::string_view endCell);  // true when it was glued
    Status PutFormula(Shape* s, std::string_view cell, std::string_view formula);
    // The same for an intrinsic cell of s (as IntrinsicCell gives it), which is there for as
    // long as s is: its name needs no parse and no look.
    Status PutIntrinsicFormula(Shape* s, int cell, std::string_view formula);
    Status PutRowFormula(const RowPtr& row, int32_t col, const std::string& formula);
    void SetSelection(Window* w, std::vector<Shape*> sel);
    Shape* AddShape(Page* page, std::unique_ptr<Shape> s, size_t index);
    std::unique_ptr<Shape> RemoveShape(Shape* s, std::vector<Connect>* removed, size_t* index);
    void TurnPage(Window* w, Page* page);

    // Keeps an object alive (flagged) after it left the drawing.
    void Bury(std::unique_ptr<Shape> s);
    void Bury(std::unique_ptr<Page> p);
    void Bury(std::unique_ptr<Document> d);
    std::unique_ptr<Shape> Unbury(Shape* s);

  private:
    // Whether `formula` may go into `cell`.
    static Status CheckFormula(std::string_view cell, std::string_view formula);
    // Before a write to a cell of s of its own: a glued end's position unglues it.
    void UnglueWrittenEnd(Shape* s, std::string_view cell);

    std::vector<std::unique_ptr<Shape>> graveShapes_;
    std::vector<std::unique_ptr<Page>> gravePages_;
    std::vector<std::unique_ptr<Document>> graveDocs_;
};

bool IsEndCell(std::string_view cell);                              // "BeginX"/"EndX"
std::string_view EndOfCell(std::string_view cell);                  // "BeginY" -> "BeginX", else ""
bool ParsePointCell(std::string_view cell, char axis, int32_t* n);  // "Connections.X3"
bool FormulaQuotesBalanced(std::string_view formula);
void MarkDeleted(Shape* s);
void UnmarkDeleted(Shape* s);

}  // namespace vhost
