/*
 * Reads a drawing's JSON text into a Document and writes a Document back as JSON text. Reading
 * goes down level by level, from document to page to shape to sub-shape, and each shape's master
 * is merged in as JSON before its fields are checked and stored. A broken rule throws FormatError
 * with the place built up on the way, and ParseDrawing and ShapeFromJson turn it into a null
 * result and a message. Order matters: masters are stored before pages are read, and a page's
 * shapes before its connections and selection, which find shapes by path. Writing streams through
 * JsonTextWriter, which holds only the text and a little nesting state.
 */
#include "host/docio.h"

#include <cmath>
#include <fstream>
#include <new>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "host/geometry.h"
#include "host/stencil.h"
#include "platform/win/win_file.h"

namespace vhost {

namespace {

// A refusal, with the place in the file where it was found.
struct FormatError : std::runtime_error {
    // An empty place, used for the top level of the document, leaves out the ": " prefix.
    FormatError(const std::string& where, const std::string& what)
        : std::runtime_error((where.empty() ? std::string() : where + ": ") + what) {}
};

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// Also the type check for its callers: it refuses anything but an object, so they can look up keys
// in `j` straight afterwards.
void AllowKeys(const Json& j, const std::string& where, std::initializer_list<const char*> keys) {
    if (!j.is_object()) throw FormatError(where, "expected an object");
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool known = false;
        for (const char* k : keys) known = known || it.key() == k;
        if (!known) throw FormatError(where, "unknown key " + Quoted(it.key()));
    }
}

// The fallback stands in only for a missing key. A key that is present with another type, null
// included, is refused, and an empty string is returned as it is.
std::string GetString(const Json& j, const char* key, const std::string& where,
                      const std::string& fallback = "") {
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    if (!it->is_string()) throw FormatError(where + "." + key, "expected a string");
    return it->get<std::string>();
}

// A bare JSON number is refused too: a width of 2 has to be given as the string "2".
std::string GetFormula(const Json& j, const std::string& where) {
    if (!j.is_string()) throw FormatError(where, "expected a formula string");
    std::string f = j.get<std::string>();
    if (!FormulaQuotesBalanced(f)) throw FormatError(where, "formula has an unclosed string: " + f);
    return f;
}

// A name (of a document, page, shape or row): a NUL would cut it short in the
// add-on, which reads names as C strings.
std::string GetName(const Json& j, const std::string& where, const std::string& fallback = "") {
    std::string name = GetString(j, "name", where, fallback);
    // JSON text can carry this character as an escape, so a string that parsed well may still hold
    // one.
    if (name.find('\0') != std::string::npos)
        throw FormatError(where + ".name", "a name may not hold a NUL character");
    return name;
}

// Numbers in cells and point formulas are positions and sizes: finite, and
// within kMaxFormulaNumber, so that they save as written.
void CheckFormulaNumber(const std::string& formula, const std::string& where) {
    if (!FormulaNumberFits(formula))
        throw FormatError(where, "the number of " + Quoted(formula) +
                                     " is not finite or lies outside +-" +
                                     FormatInches(kMaxFormulaNumber));
}

// Counts the shapes a reading makes, against the limits above.
struct ShapeBudget {
    // Runs on over all pages, because ReadDocument passes one budget to each ReadPage.
    int64_t total = 0;
    // Set back to 0 by ReadPage before each top-level shape; sub-shapes go on counting in it.
    int64_t inShape = 0;  // of the top-level shape being read
    void Take(const std::string& where) {
        // Counts first, then compares, so shape number 10000 is still accepted and number 10001 is
        // refused.
        if (++inShape > kMaxShapesPerShape)
            throw FormatError(where, "one shape makes more than " +
                                         std::to_string(kMaxShapesPerShape) +
                                         " shapes (masters holding masters?)");
        if (++total > kMaxShapes)
            throw FormatError(
                where, "the drawing holds more than " + std::to_string(kMaxShapes) + " shapes");
    }
};

// The document's own master wins over a stencil master of the same name. Own masters are kept as
// text and parsed into `holder`, so the returned pointer is good only as long as the caller keeps
// `holder`. Null means that neither place has the name.
const Json* FindMaster(const std::string& name, const Document& d, Json* holder) {
    auto own = d.masters.find(name);
    if (own != d.masters.end()) {
        *holder = Json::parse(own->second);
        return holder;
    }
    return FindStencilMaster(name);
}

// Copies `over` onto `base`: "cells" merge cell by cell, other keys replace.
void Overlay(Json& base, const Json& over) {
    for (auto it = over.begin(); it != over.end(); ++it) {
        // With base cells Width "2" and Height "1", an `over` that gives only Width "3" leaves
        // Width "3" and Height "1". Lists such as "user" or "shapes" are replaced whole. A "cells"
        // value that is not an object also replaces the old one, and ReadShape then refuses it.
        if (it.key() == "cells" && base.contains("cells") && it->is_object()) {
            for (auto c = it->begin(); c != it->end(); ++c) base["cells"][c.key()] = *c;
        } else {
            base[it.key()] = *it;
        }
    }
}

// Follows a path such as "A/B" through the nested "shapes" lists. The pointer leads into `shape`
// itself, so Expand can change the sub-shape in place; null means some part of the path was not
// found.
Json* FindSubShapeJson(Json& shape, const std::string& path) {
    Json* level = &shape;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t slash = path.find('/', start);
        const std::string part =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Only names written out in this JSON can be found. A sub-shape that is itself made from a
        // master has not been expanded yet, so the path cannot reach into that master.
        if (!level->contains("shapes") || !(*level)["shapes"].is_array()) return nullptr;
        Json* next = nullptr;
        // There is no early exit, so among siblings of the same name the last one is taken.
        for (auto& c : (*level)["shapes"])
            if (c.is_object() && c.value("name", "") == part) next = &c;
        if (!next) return nullptr;
        if (slash == std::string::npos) return next;
        level = next;
        start = slash + 1;
    }
    return nullptr;
}

// The shape description with its master (if any) expanded.
Json Expand(const Json& j, const Document& d, const std::string& where) {
    if (!j.is_object()) throw FormatError(where, "expected an object");
    if (!j.contains("master")) {
        // Overrides address sub-shapes of a master, so without one they are refused instead of
        // being ignored.
        if (j.contains("override")) throw FormatError(where, "\"override\" needs a \"master\"");
        return j;
    }
    const std::string master = GetString(j, "master", where);
    Json holder;
    const Json* m = FindMaster(master, d, &holder);
    if (!m) throw FormatError(where + ".master", "no master named " + Quoted(master));
    // Works on a copy, because a stencil master is shared and has to stay as it is for the next
    // shape that uses it.
    Json out = *m;
    Json own = j;
    // "master" and "override" must not reach the result, since ReadShape's key check knows neither
    // and would refuse the shape. For the same reason a master cannot name another master at its
    // own top level; its sub-shapes can, as each of them is expanded when ReadShape comes to it.
    own.erase("master");
    Json overrides = own.contains("override") ? own["override"] : Json::object();
    own.erase("override");
    // The shape's own keys go on before the overrides, so if the shape gives its own "shapes"
    // list, the override paths are looked up in that list and not in the master's.
    Overlay(out, own);
    if (!overrides.is_object()) throw FormatError(where + ".override", "expected an object");
    for (auto it = overrides.begin(); it != overrides.end(); ++it) {
        Json* sub = FindSubShapeJson(out, it.key());
        if (!sub)
            throw FormatError(where + ".override",
                              "master " + Quoted(master) + " has no sub-shape " + Quoted(it.key()));
        if (!it->is_object())
            throw FormatError(where + ".override." + it.key(), "expected an object");
        Overlay(*sub, *it);
    }
    return out;
}

void ReadRows(const Json& list, int32_t section, Shape* s, const std::string& where) {
    if (!list.is_array()) throw FormatError(where, "expected a list of rows");
    // Creates the section even when the list is empty. WriteShape looks at whether the section
    // exists, so an empty list is written back as an empty list.
    Section& sec = s->sections[section];
    std::set<std::string> names;
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = where + "[" + std::to_string(i) + "]";
        const Json& r = list[i];
        auto row = std::make_shared<Row>();
        // The column numbers given here are the positions in the name tables of WriteRows, so the
        // two must change together. A key left out makes no column, and nothing is written for it
        // later.
        if (section == kSectionUser) {
            AllowKeys(r, at, {"name", "value", "prompt"});
            if (r.contains("value")) row->cols[0] = GetFormula(r["value"], at + ".value");
            if (r.contains("prompt")) row->cols[1] = GetFormula(r["prompt"], at + ".prompt");
        } else {
            AllowKeys(r, at, {"name", "menu", "prompt", "help", "action"});
            if (r.contains("menu")) row->cols[0] = GetFormula(r["menu"], at + ".menu");
            if (r.contains("prompt")) row->cols[1] = GetFormula(r["prompt"], at + ".prompt");
            if (r.contains("help")) row->cols[2] = GetFormula(r["help"], at + ".help");
            if (r.contains("action")) row->cols[3] = GetFormula(r["action"], at + ".action");
        }
        row->name = GetName(r, at);
        // Unnamed rows may repeat; a name may be used once per list, with case counting as a
        // difference.
        if (!row->name.empty() && !names.insert(row->name).second)
            throw FormatError(at + ".name", "duplicate row name " + Quoted(row->name));
        sec.rows.push_back(row);
    }
}

void ReadPoints(const Json& p, Shape* s, const std::string& where) {
    // The short form, a plain count. The points are worked out now and stored as formulas, so a
    // save writes them as a list and they do not follow a later change of size.
    if (p.is_number_integer()) {
        const int64_t n = p.get<int64_t>();
        if (n < 0 || n > 255) throw FormatError(where, "point count must be 0 to 255");
        // Points spread along the top edge, then the bottom edge.
        const double w = CellInches(*s, "Width"), h = CellInches(*s, "Height");
        // The top edge takes the odd point: a count of 3 puts 2 on top and 1 at the bottom.
        const int64_t top = (n + 1) / 2;
        for (int64_t i = 0; i < n; ++i) {
            const bool onTop = i < top;
            const int64_t k = onTop ? i : i - top;
            const int64_t count = onTop ? top : n - top;
            // Each point sits in the middle of an equal slice of its edge. For 3 points on a shape
            // 6 wide and 2 high, the top pair lies at x = 6*1/4 = 1.5 and 6*3/4 = 4.5 with y = 2,
            // and the bottom one at x = 6*1/2 = 3 with y = 0.
            s->points.push_back({FormatInches(w * (2.0 * static_cast<double>(k) + 1) /
                                              (2.0 * static_cast<double>(count))),
                                 FormatInches(onTop ? h : 0)});
        }
        return;
    }
    if (!p.is_array()) throw FormatError(where, "expected a count or a list of [x, y] formulas");
    for (size_t i = 0; i < p.size(); ++i) {
        const std::string at = where + "[" + std::to_string(i) + "]";
        if (!p[i].is_array() || p[i].size() != 2) throw FormatError(at, "expected [x, y]");
        s->points.push_back({GetFormula(p[i][0], at + "[0]"), GetFormula(p[i][1], at + "[1]")});
        CheckFormulaNumber(s->points.back().x, at + "[0]");
        CheckFormulaNumber(s->points.back().y, at + "[1]");
    }
}

// Groups nest at most this deep; a master that holds itself would not end.
constexpr int kMaxDepth = 16;

// Builds one shape and, by calling itself, all its sub-shapes. The shape it returns has no parent
// set and no ids assigned; that is left to the caller, which here is the loop over sub-shapes,
// ReadPage or whoever called ShapeFromJson.
std::unique_ptr<Shape> ReadShape(const Json& raw, const Document& d, const std::string& where,
                                 ShapeBudget& budget, int depth = 0) {
    // The top-level shape has depth 0, so 16 further levels may lie below it. Depth alone does not
    // bound the work, as a few levels of masters with many sub-shapes each multiply quickly; the
    // budget covers that.
    if (depth > kMaxDepth)
        throw FormatError(where, "shapes nested too deeply (a master holding itself?)");
    // Taken before the master is copied, so a drawing over the limit stops before more copying is
    // done.
    budget.Take(where);
    const Json j = Expand(raw, d, where);
    auto s = std::make_unique<Shape>();
    s->name = GetName(j, where);
    if (s->name.empty()) throw FormatError(where, "a shape needs a \"name\"");
    const std::string at = where + " (" + Quoted(s->name) + ")";
    // Checked after expansion, so keys that come from a master are held to the same list.
    AllowKeys(j, at,
              {"name", "kind", "text", "data1", "data2", "data3", "uniqueId", "cells",
               "connectionPoints", "user", "actions", "shapes"});
    // The slash separates names in shape paths, so a name holding one could not be found by
    // ResolvePath.
    if (s->name.find('/') != std::string::npos)
        throw FormatError(at + ".name", "a name may not hold '/'");
    // A shape with a "shapes" key, even an empty list, counts as a group unless it says otherwise.
    // One that says "2d" or "1d" and still has the key is refused below.
    const std::string kind = GetString(j, "kind", at, j.contains("shapes") ? "group" : "2d");
    if (kind == "2d")
        s->kind = ShapeKind::TwoD;
    else if (kind == "1d")
        s->kind = ShapeKind::OneD;
    else if (kind == "group")
        s->kind = ShapeKind::Group;
    else
        throw FormatError(at + ".kind",
                          "expected \"2d\", \"1d\" or \"group\", not " + Quoted(kind));
    if (j.contains("shapes") && s->kind != ShapeKind::Group)
        throw FormatError(at + ".shapes", "only a group has sub-shapes");
    s->text = GetString(j, "text", at);
    s->data[0] = GetString(j, "data1", at);
    s->data[1] = GetString(j, "data2", at);
    s->data[2] = GetString(j, "data3", at);
    s->uniqueId = GetString(j, "uniqueId", at);
    if (j.contains("cells")) {
        const Json& cells = j["cells"];
        if (!cells.is_object()) throw FormatError(at + ".cells", "expected an object of formulas");
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            int32_t n = 0;
            // Point and user cells have their own lists, "connectionPoints" and "user". Accepting
            // them here as well would give one value two sources.
            if (ParsePointCell(it.key(), 'X', &n) || ParsePointCell(it.key(), 'Y', &n) ||
                it.key().rfind("User.", 0) == 0)
                throw FormatError(at + ".cells." + it.key(),
                                  "set this cell through its row or point list");
            // Refuses only names that are built in for 1-D shapes and not for others. A name that
            // is built in for neither is kept as it is.
            if (!s->IsOneD() && Shape::IsIntrinsic(it.key(), true) &&
                !Shape::IsIntrinsic(it.key(), false))
                throw FormatError(at + ".cells." + it.key(), "only a 1-D shape has this cell");
            s->cells[it.key()] = GetFormula(*it, at + ".cells." + it.key());
            CheckFormulaNumber(s->cells[it.key()], at + ".cells." + it.key());
        }
    }
    // Has to come after the cells: a plain point count is spread out using the shape's Width and
    // Height.
    if (j.contains("connectionPoints"))
        ReadPoints(j["connectionPoints"], s.get(), at + ".connectionPoints");
    if (j.contains("user")) ReadRows(j["user"], kSectionUser, s.get(), at + ".user");
    if (j.contains("actions")) ReadRows(j["actions"], kSectionActions, s.get(), at + ".actions");
    if (j.contains("shapes")) {
        const Json& list = j["shapes"];
        if (!list.is_array()) throw FormatError(at + ".shapes", "expected a list of shapes");
        std::unordered_set<std::string> names;
        for (size_t i = 0; i < list.size(); ++i) {
            auto child =
                ReadShape(list[i], d, at + ".shapes[" + std::to_string(i) + "]", budget, depth + 1);
            // Siblings need different names so that a path leads to one shape. The same name may
            // be used again in another group.
            if (!names.insert(child->name).second)
                throw FormatError(at + ".shapes[" + std::to_string(i) + "]",
                                  "duplicate sibling name " + Quoted(child->name));
            // The parent is a plain pointer. It stays good when the owning pointer is moved,
            // because the Shape itself does not move.
            child->parent = s.get();
            s->children.push_back(std::move(child));
        }
    }
    return s;
}

// The page's top-level shapes by name, so that connections and the selection
// find their shapes without a walk of the page each.
using TopIndex = std::unordered_map<std::string, Shape*>;

// Turns "A/B/C" into a shape: "A" comes from the index, then "B" and "C" are looked up among the
// children of the shape found before. A part that is not found ends the walk with an error, so the
// result is never null.
Shape* ResolvePath(const TopIndex& top, const Json& j, const std::string& where) {
    if (!j.is_string()) throw FormatError(where, "expected a shape path");
    const std::string path = j.get<std::string>();
    const size_t slash = path.find('/');
    // Without a slash the length is npos, so the whole path is taken as the top-level name.
    auto it = top.find(path.substr(0, slash));
    Shape* s = it == top.end() ? nullptr : it->second;
    for (size_t start = slash; s && start != std::string::npos;) {
        const size_t next = path.find('/', start + 1);
        // `start` is the slash before the part and `next` the one after it. In "A/B/C" the first
        // pass has start 1 and next 3 and takes 1 character, "B"; the second finds no further
        // slash and takes the rest, "C".
        s = s->FindChild(
            path.substr(start + 1, next == std::string::npos ? next : next - start - 1));
        start = next;
    }
    if (!s) throw FormatError(where, "no shape " + Quoted(path) + " on this page");
    return s;
}

// Look-up by unique id ignores case, so ids that differ only in case are one id.
std::string UidKey(std::string uid) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can have for bytes above 127.
    for (char& c : uid) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return uid;
}

// Checks a shape and everything below it against the ids in `seen` and adds its own. Empty ids are
// skipped, so many shapes may go without one. ReadPage keeps one set per page, so ids are compared
// within a page only.
void CollectUids(const Shape& s, std::unordered_set<std::string>* seen, const std::string& where) {
    if (!s.uniqueId.empty() && !seen->insert(UidKey(s.uniqueId)).second)
        throw FormatError(where,
                          "unique id " + s.uniqueId + " used twice (" + Quoted(s.Path()) + ")");
    for (const auto& c : s.children) CollectUids(*c, seen, where);
}

void ReadConnects(const Json& list, Page* p, const TopIndex& top, const std::string& where) {
    if (!list.is_array()) throw FormatError(where, "expected a list of connections");
    for (size_t i = 0; i < list.size(); ++i) {
        const std::string at = where + "[" + std::to_string(i) + "]";
        const Json& c = list[i];
        AllowKeys(c, at, {"from", "fromCell", "to", "toCell"});
        for (const char* k : {"from", "fromCell", "to", "toCell"})
            if (!c.contains(k)) throw FormatError(at, std::string("missing ") + Quoted(k));
        Connect con;
        // The connection holds plain pointers to shapes the page owns, so it is good only while
        // those shapes exist.
        con.from = ResolvePath(top, c["from"], at + ".from");
        con.to = ResolvePath(top, c["to"], at + ".to");
        con.fromCell = GetString(c, "fromCell", at);
        con.toCell = GetString(c, "toCell", at);
        if (!con.from->IsOneD())
            throw FormatError(at + ".from", Quoted(con.from->Path()) + " is not a 1-D shape");
        if (!IsEndCell(con.fromCell))
            throw FormatError(at + ".fromCell", "expected \"BeginX\" or \"EndX\"");
        int32_t n = 0;
        // The target is either the shape as a whole, through "PinX", or the X cell of a connection
        // point it really has. Naming a point's Y cell is refused.
        if (con.toCell != "PinX" && !(ParsePointCell(con.toCell, 'X', &n) && con.to->HasPoint(n)))
            throw FormatError(at + ".toCell",
                              Quoted(con.to->Path()) + " has no cell " + Quoted(con.toCell));
        if (con.from == con.to) throw FormatError(at, "a shape cannot be glued to itself");
        // Asked before this connection is added, so that it can only find an earlier one. Each end
        // of a 1-D shape can be glued once.
        if (p->GlueOf(con.from, con.fromCell)) throw FormatError(at, "that end is already glued");
        p->connects.push_back(con);
    }
}

// Reads one page. The selection is the exception to the result being self-contained: it goes
// straight into the document's window, where ReadDocument checks it.
std::unique_ptr<Page> ReadPage(const Json& j, Document* d, const std::string& where,
                               ShapeBudget& budget) {
    AllowKeys(j, where, {"name", "shapes", "connects", "selection"});
    auto p = std::make_unique<Page>();
    p->doc = d;
    p->name = GetName(j, where);
    const std::string at = where + " (" + Quoted(p->name) + ")";
    if (p->name.empty()) throw FormatError(where, "a page needs a \"name\"");
    TopIndex top;
    if (j.contains("shapes")) {
        const Json& list = j["shapes"];
        if (!list.is_array()) throw FormatError(at + ".shapes", "expected a list of shapes");
        std::unordered_set<std::string> uids;
        for (size_t i = 0; i < list.size(); ++i) {
            const std::string sat = at + ".shapes[" + std::to_string(i) + "]";
            // Only the count for one shape starts again; the total for the drawing goes on.
            budget.inShape = 0;
            auto s = ReadShape(list[i], *d, sat, budget);
            // The index keeps the plain pointer, which still holds after the shape is moved into
            // the page's list below.
            if (!top.emplace(s->name, s.get()).second)
                throw FormatError(sat, "duplicate shape name " + Quoted(s->name));
            CollectUids(*s, &uids, sat);
            p->AssignIds(s.get());
            p->shapes.push_back(std::move(s));
        }
    }
    // Runs when all shapes are in the index, so the order of shapes in the file does not matter to
    // a connection.
    if (j.contains("connects")) ReadConnects(j["connects"], p.get(), top, at + ".connects");
    if (j.contains("selection")) {
        const Json& sel = j["selection"];
        if (!sel.is_array()) throw FormatError(at + ".selection", "expected a list of shape paths");
        for (size_t i = 0; i < sel.size(); ++i)
            d->window.selection.push_back(
                ResolvePath(top, sel[i], at + ".selection[" + std::to_string(i) + "]"));
    }
    return p;
}

// Checks format and version before anything else, then fills the document in the order the later
// steps depend on.
std::unique_ptr<Document> ReadDocument(const Json& j, const std::string& fileName) {
    AllowKeys(j, "",
              {"format", "version", "name", "uniqueIdSerial", "activePage", "masters", "pages"});
    if (GetString(j, "format", "") != "vhost-drawing")
        throw FormatError("format", "expected \"vhost-drawing\"");
    // The value has to be the integer 1; 1.0 or "1" is refused.
    if (!j.contains("version") || !j["version"].is_number_integer() ||
        j["version"].get<int64_t>() != 1)
        throw FormatError("version", "expected 1");
    auto d = std::make_unique<Document>();
    d->name = GetName(j, "", fileName);
    d->window.doc = d.get();
    if (j.contains("uniqueIdSerial")) {
        // The type is tested before the value is fetched, so negative numbers and fractions are
        // refused and not converted.
        if (!j["uniqueIdSerial"].is_number_unsigned() || j["uniqueIdSerial"].get<uint64_t>() == 0 ||
            j["uniqueIdSerial"].get<uint64_t>() > kMaxUniqueIdSerial)
            throw FormatError("uniqueIdSerial", "expected an integer from 1 to 2^48 (" +
                                                    std::to_string(kMaxUniqueIdSerial) + ")");
        d->uniqueIdSerial = j["uniqueIdSerial"].get<uint64_t>();
    }
    if (j.contains("masters")) {
        if (!j["masters"].is_object()) throw FormatError("masters", "expected an object of shapes");
        // Masters are read where a shape uses them (one may use another given
        // after it); expanding unused ones would only cost time.
        for (auto it = j["masters"].begin(); it != j["masters"].end(); ++it) {
            if (!it->is_object()) throw FormatError("masters." + it.key(), "expected an object");
            // Kept as text and parsed anew by FindMaster at each use. All of them must be stored
            // before the first page is read, since any shape may name one.
            d->masters[it.key()] = it->dump();
        }
    }
    if (!j.contains("pages") || !j["pages"].is_array() || j["pages"].empty())
        throw FormatError("pages", "expected a non-empty list of pages");
    Page* selected = nullptr;
    ShapeBudget budget;
    for (size_t i = 0; i < j["pages"].size(); ++i) {
        const std::string at = "pages[" + std::to_string(i) + "]";
        // ReadPage adds to the one shared selection, so a change in its size shows that this page
        // had a selection. An empty list leaves the size alone and does not count.
        const size_t before = d->window.selection.size();
        auto p = ReadPage(j["pages"][i], d.get(), at, budget);
        // Looked up before the page is added, otherwise it would find itself.
        if (d->FindPage(p->name)) throw FormatError(at, "duplicate page name " + Quoted(p->name));
        if (d->window.selection.size() != before) {
            if (selected)
                throw FormatError(at + ".selection", "only one page may hold the selection");
            selected = p.get();
        }
        d->pages.push_back(std::move(p));
    }
    // Without the key, the first page is active. There is one, because an empty list was refused
    // above.
    const std::string active = GetString(j, "activePage", "", d->pages.front()->name);
    d->window.page = d->FindPage(active);
    if (!d->window.page) throw FormatError("activePage", "no page named " + Quoted(active));
    // The window has one page and one selection, and WriteDrawing writes the selection under the
    // active page only.
    if (selected && selected != d->window.page)
        throw FormatError("selection", "the selection must be on the active page");
    return d;
}

// The saved text, written as it is made: no tree of the whole drawing is built, since
// taking one apart allocates too, and a save must be able to give up when memory runs out.
// The layout is that of Json::dump with an indent of 2 (each scalar is formatted by it), so
// that a drawing read back and saved again gives the same text.
class JsonTextWriter {
  public:
    // Each Begin needs its matching End, and a key must be followed by exactly one value, scalar
    // or bracketed. The writer does not check this; the callers keep to it.
    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }
    // The next member's name; its value follows.
    void Key(const std::string& key) {
        // The key takes the comma, new line and indent of the item. The flag set below tells the
        // value that follows to stay on the same line.
        NextItem();
        out_ += Scalar(Json(key));
        out_ += ": ";
        afterKey_ = true;
    }
    template <class T>
    void Value(const T& value) {
        BeforeValue();
        out_ += Scalar(Json(value));
    }
    template <class T>
    void Member(const std::string& key, const T& value) {
        Key(key);
        Value(value);
    }
    // Gives write access, so that SaveDrawingText can add the last newline and move the text out.
    std::string& Text() { return out_; }

  private:
    // Lets the library do quoting, escapes and number formats. With the `replace` handler, bytes
    // that are not valid UTF-8 become the replacement character; the default handler would throw
    // and the save would fail.
    static std::string Scalar(const Json& value) {
        return value.dump(2, ' ', false, Json::error_handler_t::replace);
    }
    void Open(char bracket) {
        BeforeValue();
        out_ += bracket;
        empty_.push_back(true);
    }
    void Close(char bracket) {
        // An empty object or array closes on the same line, as "{}" or "[]".
        const bool empty = empty_.back();
        empty_.pop_back();
        if (!empty) {
            out_ += '\n';
            // The level was popped first, so the bracket lines up with the line that opened it:
            // closing the second of two levels leaves one and gives 2 spaces.
            out_.append(2 * empty_.size(), ' ');
        }
        out_ += bracket;
    }
    // A member's value follows its key; an array's item starts a line of its own.
    void BeforeValue() {
        if (afterKey_) {
            afterKey_ = false;
        } else if (!empty_.empty()) {
            // Not reached for the outermost value, which has no level around it and starts at the
            // very beginning of the text.
            NextItem();
        }
    }
    void NextItem() {
        // Needs an open object or array. The first item gets just a new line; each later one first
        // puts a comma after the item before it.
        out_ += empty_.back() ? "\n" : ",\n";
        empty_.back() = false;
        out_.append(2 * empty_.size(), ' ');
    }

    std::string out_;
    std::vector<bool> empty_;  // per open object or array: nothing in it yet
    bool afterKey_ = false;
};

// Feeds a stored JSON text (a master) into the writer as it is read.
class JsonTextCopy final : public nlohmann::json_sax<Json> {
  public:
    // Keeps a reference, so the writer must outlive the copy. It can join in anywhere a value is
    // due, and the copied text takes on the indent of that place.
    explicit JsonTextCopy(JsonTextWriter& w) : w_(w) {}
    bool null() override { return Put(nullptr); }
    bool boolean(bool v) override { return Put(v); }
    bool number_integer(number_integer_t v) override { return Put(v); }
    bool number_unsigned(number_unsigned_t v) override { return Put(v); }
    // The number's source text is ignored; it is formatted afresh like other values.
    bool number_float(number_float_t v, const string_t&) override { return Put(v); }
    bool string(string_t& v) override { return Put(v); }
    bool binary(binary_t&) override { return false; }  // JSON text holds none
    bool start_object(std::size_t) override {
        w_.BeginObject();
        return true;
    }
    bool key(string_t& k) override {
        w_.Key(k);
        return true;
    }
    bool end_object() override {
        w_.EndObject();
        return true;
    }
    bool start_array(std::size_t) override {
        w_.BeginArray();
        return true;
    }
    bool end_array() override {
        w_.EndArray();
        return true;
    }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& e) override {
        // Throws instead of returning false, which would only stop the parse and leave a master
        // half written in the text.
        throw std::runtime_error(e.what());
    }

  private:
    template <class T>
    bool Put(const T& v) {
        w_.Value(v);
        return true;
    }
    JsonTextWriter& w_;
};

void WriteRows(JsonTextWriter& w, const Section& sec, int32_t section) {
    static const char* const kUser[] = {"value", "prompt"};
    static const char* const kActions[] = {"menu", "prompt", "help", "action"};
    w.BeginArray();
    for (const auto& r : sec.rows) {
        w.BeginObject();
        if (!r->name.empty()) w.Member("name", r->name);
        for (const auto& [col, formula] : r->cols) {
            // The range tests keep the column inside the name table. The order of the tables must
            // match the column numbers set in ReadRows.
            if (section == kSectionUser && col >= 0 && col < 2) w.Member(kUser[col], formula);
            if (section == kSectionActions && col >= 0 && col < 4) w.Member(kActions[col], formula);
        }
        w.EndObject();
    }
    w.EndArray();
}

// Writes the shape as it now is, with no "master" or "override", since the master's content was
// merged in when it was read. Parts that are empty are left out, and reading gives the same empty
// state for them.
void WriteShape(JsonTextWriter& w, const Shape& s) {
    w.BeginObject();
    w.Member("name", s.name);
    if (s.kind == ShapeKind::OneD) w.Member("kind", "1d");
    // Needed even though "shapes" implies a group: a group without children writes no "shapes" and
    // would otherwise come back as a 2-D shape, the default.
    if (s.kind == ShapeKind::Group) w.Member("kind", "group");
    if (!s.text.empty()) w.Member("text", s.text);
    static const char* const kData[] = {"data1", "data2", "data3"};
    for (int i = 0; i < 3; ++i)
        if (!s.data[i].empty()) w.Member(kData[i], s.data[i]);
    if (!s.uniqueId.empty()) w.Member("uniqueId", s.uniqueId);
    if (!s.cells.empty()) {
        w.Key("cells");
        w.BeginObject();
        for (const auto& [name, formula] : s.cells) w.Member(name, formula);
        w.EndObject();
    }
    if (!s.points.empty()) {
        w.Key("connectionPoints");
        w.BeginArray();
        for (const auto& p : s.points) {
            w.BeginArray();
            w.Value(p.x);
            w.Value(p.y);
            w.EndArray();
        }
        w.EndArray();
    }
    auto user = s.sections.find(kSectionUser);
    // Tests for the section, not for rows, to match ReadRows, which makes a section for an empty
    // list too.
    if (user != s.sections.end()) {
        w.Key("user");
        WriteRows(w, user->second, kSectionUser);
    }
    auto actions = s.sections.find(kSectionActions);
    if (actions != s.sections.end()) {
        w.Key("actions");
        WriteRows(w, actions->second, kSectionActions);
    }
    if (!s.children.empty()) {
        w.Key("shapes");
        w.BeginArray();
        for (const auto& c : s.children) WriteShape(w, *c);
        w.EndArray();
    }
    w.EndObject();
}

void WriteDrawing(JsonTextWriter& w, const Document& d) {
    w.BeginObject();
    w.Member("format", "vhost-drawing");
    w.Member("version", 1);
    w.Member("name", d.name);
    w.Member("uniqueIdSerial", d.uniqueIdSerial);
    if (d.window.page) w.Member("activePage", d.window.page->name);
    if (!d.masters.empty()) {
        w.Key("masters");
        w.BeginObject();
        // Masters are written although the shapes are already expanded, so that ShapeFromJson can
        // still use them after the drawing is loaded again.
        for (const auto& [name, text] : d.masters) {
            w.Key(name);
            JsonTextCopy copy(w);
            // The key just written is waiting for its value, and the master's opening brace
            // becomes that value.
            Json::sax_parse(text, &copy);
        }
        w.EndObject();
    }
    w.Key("pages");
    w.BeginArray();
    for (const auto& p : d.pages) {
        w.BeginObject();
        w.Member("name", p->name);
        w.Key("shapes");
        w.BeginArray();
        for (const auto& s : p->shapes) WriteShape(w, *s);
        w.EndArray();
        w.Key("connects");
        w.BeginArray();
        for (const auto& c : p->connects) {
            w.BeginObject();
            // Pointers are turned into paths, which ResolvePath turns back on loading. This relies
            // on sibling names being unique and free of slashes.
            w.Member("from", c.from->Path());
            w.Member("fromCell", c.fromCell);
            w.Member("to", c.to->Path());
            w.Member("toCell", c.toCell);
            w.EndObject();
        }
        w.EndArray();
        // Only the active page carries the selection, as ReadDocument demands.
        if (p.get() == d.window.page && !d.window.selection.empty()) {
            w.Key("selection");
            w.BeginArray();
            for (const Shape* s : d.window.selection) w.Value(s->Path());
            w.EndArray();
        }
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
}

// "a/b.json" gives "b.json"; a path without a slash is returned whole.
std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Json::exception is caught as well as FormatError, because a wrongly typed value can make the
// JSON library throw before a check here sees it. Other exceptions, such as running out of memory,
// pass to the caller.
std::unique_ptr<Document> ParseDrawing(const std::string& text, const std::string& fileName,
                                       std::string* error) {
    try {
        Json j;
        std::string why;
        if (!ReadJsonText(text, &j, &why)) {
            *error = fileName + ": " + why;
            return nullptr;
        }
        return ReadDocument(j, fileName);
    } catch (const FormatError& e) {
        *error = fileName + ": " + e.what();
    } catch (const Json::exception& e) {
        *error = fileName + ": " + e.what();
    }
    return nullptr;
}

std::unique_ptr<Document> LoadDrawing(const std::string& path, std::string* error) {
    // Binary mode hands the bytes on unchanged, without line-end conversion.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = path + ": cannot open the file";
        return nullptr;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    // Parse errors and the default document name use the bare file name, while the message for a
    // file that does not open gives the full path.
    auto d = ParseDrawing(buf.str(), BaseName(path), error);
    if (d) d->path = path;
    return d;
}

// Goes through the text writer and parses the result, so the description has the same content as
// in a saved file and ShapeFromJson can take it.
Json ShapeToJson(const Shape& s) {
    JsonTextWriter w;
    WriteShape(w, s);
    return Json::parse(w.Text());
}

Json DrawingToJson(const Document& d) { return Json::parse(SaveDrawingText(d)); }

std::string SaveDrawingText(const Document& d) {
    JsonTextWriter w;
    WriteDrawing(w, d);
    w.Text() += '\n';
    // Text() returns a reference, so without the move the whole text would be copied, doubling the
    // memory just when a save may be short of it.
    return std::move(w.Text());
}

bool SaveDrawing(const Document& d, const std::string& path, std::string* error) {
    // A drawing that memory is short for is not saved, and the file keeps its old content:
    // the text is made in full before the file is replaced. The memory the attempt took is
    // free again when the message is made.
    try {
        // Only a lack of memory is turned into a message here; any other exception passes to the
        // caller.
        return winos_replace_file(path, SaveDrawingText(d), error);
    } catch (const std::bad_alloc&) {
        *error = path + ": not enough memory to save the drawing; the file is unchanged";
        return false;
    }
}

// Reads with a budget of its own, so the limit per shape applies and shapes already in the
// document are not counted. The document is used only to find masters and is not changed: adding
// the shape to a page, giving it ids and comparing its unique ids with others is left to the
// caller.
std::unique_ptr<Shape> ShapeFromJson(const Json& j, const Document& d, std::string* error) {
    try {
        ShapeBudget budget;
        return ReadShape(j, d, "shape", budget);
    } catch (const FormatError& e) {
        *error = e.what();
    } catch (const Json::exception& e) {
        *error = e.what();
    }
    return nullptr;
}

}  // namespace vhost
