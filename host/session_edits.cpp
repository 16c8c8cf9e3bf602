// Session's commands that change the drawing: drag a segment's end, drop,
// duplicate and delete shapes, edit text, data and formulas, trigger a cell,
// and undo the structural edits (each records an UndoEntry).
#include <algorithm>
#include <sstream>

#include "host/docio.h"
#include "host/geometry.h"
#include "host/json_reader.h"
#include "host/session.h"
#include "host/session_internal.h"

namespace vhost {

namespace {

bool ParseDouble(const std::string& s, double* out) {
    if (s.empty()) return false;
    const double v = FormulaInches(s);
    // FormulaInches gives 0 for text without a number: accept only a real 0.
    if (v == 0 && s.find_first_of("0") == std::string::npos) return false;
    *out = v;
    return true;
}

// A position typed in a command: a number within the range a drawing keeps.
bool ParseCoordinate(const std::string& s, double* out, std::string* error) {
    if (!FormulaNumberFits(s)) {
        *error = "\"" + s + "\" is not a finite number within +-" + FormatInches(kMaxFormulaNumber);
        return false;
    }
    if (!ParseDouble(s, out)) {
        *error = "\"" + s + "\" is not a number";
        return false;
    }
    return true;
}

// "Bridge.3" -> "Bridge": the name without a copy's ".<number>" suffix.
std::string BaseOfName(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return name;
    for (size_t i = dot + 1; i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return name;
    return name.substr(0, dot);
}

// True for root itself and any of its sub-shapes.
bool IsWithin(const Shape* s, const Shape* root) {
    for (; s; s = s->parent)
        if (s == root) return true;
    return false;
}

// Moves the connection of that end to position `index` of the page's list.
void MoveConnect(Page* page, const Shape* from, const std::string& endCell, size_t index) {
    auto& list = page->connects;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].from != from || list[i].fromCell != endCell) continue;
        const Connect c = list[i];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        index = std::min(index, list.size());
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), c);
        return;
    }
}

// A copy is a new shape: it must not carry the unique ids the add-on knows the original by.
void ClearUniqueIds(Shape* s) {
    s->uniqueId.clear();
    for (auto& c : s->children) ClearUniqueIds(c.get());
}

// A segment has no pin of its own: it moves by both its ends.
void MoveBy(Shape* s, double dx, double dy) {
    auto shift = [&](const char* cell, double d) {
        s->cells[cell] = FormatInches(CellInches(*s, cell) + d);
    };
    if (s->IsOneD()) {
        shift("BeginX", dx);
        shift("BeginY", dy);
        shift("EndX", dx);
        shift("EndY", dy);
    } else {
        shift("PinX", dx);
        shift("PinY", dy);
    }
}

}  // namespace

// ---- drawing edits -------------------------------------------------------------------

bool Session::CmdDropJson(const Words& w, std::string* error) {
    Page* page = ActivePage(error);
    if (!page) return false;
    Json j;
    std::string err;
    if (!ReadJsonText(w[1], &j, &err)) {
        *error = "drop-json: " + err;
        return false;
    }
    auto shape = ShapeFromJson(j, *page->doc, &err);
    if (!shape) {
        *error = "drop-json: " + err;
        return false;
    }
    PlaceNewShape(std::move(shape), page);
    return true;
}

bool Session::CmdDragEnd(const Words& w, std::string* error) {
    if (w.size() != 6 || (w[2] != "begin" && w[2] != "end") || (w[3] != "to" && w[3] != "at"))
        return Usage(w, error);
    Shape* seg = Resolve(w[1], error);
    if (!seg) return false;
    if (!seg->IsOneD()) {
        *error = "\"" + w[1] + "\" is not a 1-D shape";
        return false;
    }
    const std::string end = w[2] == "begin" ? "BeginX" : "EndX";
    const std::string base = w[2] == "begin" ? "Begin" : "End";
    Shape* target = nullptr;
    std::string toCell;
    double x = 0, y = 0;
    if (w[3] == "to") {
        target = Resolve(w[4], error);
        if (!target) return false;
        int64_t n = 0;
        if (w[5] == "pin") {
            toCell = "PinX";
        } else if (ParseInt(w[5], 1, 255, &n) && target->HasPoint(static_cast<int32_t>(n))) {
            toCell = "Connections.X" + std::to_string(n);
        } else {
            *error = "\"" + w[4] + "\" has no connection point " + w[5];
            return false;
        }
    } else if (!ParseCoordinate(w[4], &x, error) || !ParseCoordinate(w[5], &y, error)) {
        return false;
    }
    // Taken before the gesture: the add-on may change the segment while it hears it.
    UndoEntry undo;
    undo.kind = UndoEntry::Kind::DragEnd;
    undo.shape = seg;
    undo.endCell = end;
    if (const Connect* c = seg->page->GlueOf(seg, end)) {
        undo.oldGlue = *c;
        undo.index = static_cast<size_t>(c - seg->page->connects.data());
    }
    undo.oldX = seg->StoredFormula(base + "X");
    undo.oldY = seg->StoredFormula(base + "Y");

    SelectForGesture(seg);
    if (seg->deleted) return true;
    if (target) {
        const Status st = host_.app.Glue(seg, end, target, toCell);
        if (st != Status::Ok) {
            *error = "cannot glue \"" + w[1] + "\" to \"" + w[4] + "\"";
            Deliver();
            return false;
        }
    } else {
        host_.app.Unglue(seg, end);
        seg->cells[base + "X"] = FormatInches(x);
        seg->cells[base + "Y"] = FormatInches(y);
    }
    undo_.push_back(undo);
    Deliver();
    return true;
}

// Every new shape enters here, so drop, drop-json and duplicate name, select
// and undo it alike.
Shape* Session::PlaceNewShape(std::unique_ptr<Shape> s, Page* page) {
    if (s->id == 0) page->AssignIds(s.get());
    // A name already in use gets the new shape's id as suffix, as copies do.
    if (page->FindTop(s->name)) s->name = BaseOfName(s->name) + "." + std::to_string(s->id);
    s->name = page->UniqueChildName(page->shapes, s->name);
    Shape* raw = host_.app.AddShape(page, std::move(s), page->shapes.size());
    host_.app.SetSelection(&page->doc->window, {raw});
    UndoEntry undo;
    undo.kind = UndoEntry::Kind::Add;
    undo.shape = raw;
    undo_.push_back(undo);
    Deliver();
    return raw;
}

bool Session::CmdDrop(const Words& w, std::string* error) {
    if (w.size() < 2) return Usage(w, error);
    Page* page = ActivePage(error);
    if (!page) return false;
    bool at = false;
    double x = 0, y = 0;
    std::string name;
    for (size_t i = 2; i < w.size(); ++i) {
        if (w[i] == "at" && i + 2 < w.size()) {
            if (!ParseCoordinate(w[i + 1], &x, error) || !ParseCoordinate(w[i + 2], &y, error))
                return false;
            at = true;
            i += 2;
        } else if (w[i] == "as" && i + 1 < w.size()) {
            name = w[++i];
        } else {
            return Usage(w, error);
        }
    }
    std::string err;
    auto shape = ShapeFromJson(Json{{"master", w[1]}}, *page->doc, &err);
    if (!shape) {
        *error = "drop: " + err;
        return false;
    }
    if (!name.empty()) {
        if (name.find('/') != std::string::npos) {
            *error = "drop: a name may not hold '/'";
            return false;
        }
        shape->name = name;
    }
    if (at) {
        const Point now = shape->IsOneD()
                              ? Point{CellInches(*shape, "BeginX"), CellInches(*shape, "BeginY")}
                              : Point{CellInches(*shape, "PinX"), CellInches(*shape, "PinY")};
        MoveBy(shape.get(), x - now.x, y - now.y);
    }
    PlaceNewShape(std::move(shape), page);
    return true;
}

bool Session::CmdDuplicate(const Words& w, std::string* error) {
    if (w.size() != 2 && !(w.size() == 4 && w[2] == "as")) return Usage(w, error);
    Shape* s = Resolve(w[1], error);
    if (!s) return false;
    if (s->parent) {
        *error = "only a top-level shape can be duplicated";
        return false;
    }
    std::string err;
    auto copy = ShapeFromJson(ShapeToJson(*s), *s->page->doc, &err);
    if (!copy) {
        *error = "duplicate: " + err;
        return false;
    }
    ClearUniqueIds(copy.get());
    MoveBy(copy.get(), 0.25, -0.25);
    Page* page = s->page;
    copy->id = 0;
    page->AssignIds(copy.get());
    copy->name = w.size() == 4 ? w[3] : BaseOfName(s->name) + "." + std::to_string(copy->id);
    // Sub-shapes of a copy are renamed the same way, so prefix tests still match.
    for (auto& c : copy->children) c->name = BaseOfName(c->name) + "." + std::to_string(c->id);
    if (page->FindTop(copy->name)) {
        *error = "duplicate: the name \"" + copy->name + "\" is taken";
        return false;
    }
    PlaceNewShape(std::move(copy), page);
    return true;
}

// `undo` is null when undo itself removes an added shape: that removal is not
// recorded.
void Session::DeleteShape(Shape* s, UndoEntry* undo) {
    host_.app.Raise(VIS_EVT_SHAPE_DELETING, SubjectKind::Shape, s);
    Deliver();  // the shape is still whole while the add-on hears of it
    if (s->deleted) return;
    if (undo) {
        undo->kind = UndoEntry::Kind::Delete;
        undo->shape = s;
        // Segments glued to the shape keep their ends in place when it goes;
        // undo puts their end formulas back.
        const auto& all = s->page->connects;
        for (size_t i = 0; i < all.size(); ++i)
            if (IsWithin(all[i].from, s) || IsWithin(all[i].to, s)) undo->connectIndex.push_back(i);
        for (const auto& c : s->page->connects) {
            if (IsWithin(c.from, s) || !IsWithin(c.to, s)) continue;
            for (const char* cell : {"BeginX", "BeginY", "EndX", "EndY"})
                undo->cells[c.from][cell] = c.from->StoredFormula(cell);
        }
    }
    std::vector<Connect> removed;
    size_t index = 0;
    std::unique_ptr<Shape> owned = host_.app.RemoveShape(s, &removed, &index);
    if (undo) {
        undo->connects = removed;
        undo->index = index;
    }
    host_.app.Bury(std::move(owned));
    Deliver();
}

bool Session::CmdDelete(const Words& w, std::string* error) {
    if (w.size() != 2) return Usage(w, error);
    Shape* s = Resolve(w[1], error);
    if (!s) return false;
    if (s->parent) {
        *error = "only a top-level shape can be deleted";
        return false;
    }
    UndoEntry undo;
    DeleteShape(s, &undo);
    // Empty when the add-on deleted the shape itself while it heard of it.
    if (undo.shape) undo_.push_back(undo);
    return true;
}

void Session::RestoreEnd(UndoEntry& e) {
    Shape* seg = e.shape;
    const std::string base = e.endCell == "BeginX" ? "Begin" : "End";
    if (e.oldGlue && !e.oldGlue->to->deleted) {
        host_.app.Glue(seg, e.endCell, e.oldGlue->to, e.oldGlue->toCell);
        MoveConnect(seg->page, seg, e.endCell, e.index);  // back to its place in the order
    } else {
        host_.app.Unglue(seg, e.endCell);
    }
    seg->cells[base + "X"] = e.oldX;
    seg->cells[base + "Y"] = e.oldY;
}

// Glue comes back only where both shapes still exist and the end is free now;
// the add-on hears it as one connects-added event.
void Session::RestoreShape(UndoEntry& e) {
    std::unique_ptr<Shape> owned = host_.app.Unbury(e.shape);
    if (!owned) return;
    Page* page = e.shape->page;
    host_.app.AddShape(page, std::move(owned), e.index);
    for (const auto& [seg, cells] : e.cells)
        if (!seg->deleted)
            for (const auto& [cell, formula] : cells) seg->cells[cell] = formula;
    std::vector<Connect> back;
    for (size_t i = 0; i < e.connects.size(); ++i) {
        const Connect& c = e.connects[i];
        if (c.from->deleted || c.to->deleted || page->GlueOf(c.from, c.fromCell)) continue;
        const size_t at =
            std::min(i < e.connectIndex.size() ? e.connectIndex[i] : page->connects.size(),
                     page->connects.size());
        page->connects.insert(page->connects.begin() + static_cast<std::ptrdiff_t>(at), c);
        back.push_back(c);
    }
    if (!back.empty())
        host_.app.Raise(VIS_EVT_CONNECTS_ADDED, SubjectKind::Connects, e.shape, back);
}

bool Session::CmdUndo(const Words& w, std::string* error) {
    if (w.size() != 1) return Usage(w, error);
    if (undo_.empty()) {
        out_ << "UNDO: nothing to undo\n";
        return true;
    }
    UndoEntry e = undo_.back();
    undo_.pop_back();
    if (e.shape->deleted && e.kind != UndoEntry::Kind::Delete) {
        out_ << "UNDO: the shape is gone\n";
        return true;
    }
    host_.app.undoing = true;  // the add-on asks for this flag while it hears the events
    switch (e.kind) {
        case UndoEntry::Kind::DragEnd:
            RestoreEnd(e);
            Deliver();
            break;
        case UndoEntry::Kind::Add:
            DeleteShape(e.shape, nullptr);
            break;
        case UndoEntry::Kind::Delete:
            RestoreShape(e);
            Deliver();
            break;
    }
    host_.app.undoing = false;
    return true;
}

bool Session::CmdEdit(const Words& w, std::string* error) {
    const std::string& c = w[0];
    if (c == "set-text" && w.size() != 3) return Usage(w, error);
    if (c == "edit-line" && w.size() != 4) return Usage(w, error);
    if (c == "set-data" && w.size() != 4) return Usage(w, error);
    if (c == "set-formula" && w.size() != 4) return Usage(w, error);
    Shape* s = Resolve(w[1], error);
    if (!s) return false;
    if (c == "set-text") {
        s->text = w[2];
    } else if (c == "edit-line") {
        int64_t n = 0;
        if (!ParseInt(w[2], 1, 100000, &n)) return Usage(w, error);
        std::vector<std::string> lines;
        std::string line;
        std::istringstream in(s->text);
        while (std::getline(in, line)) lines.push_back(line);
        // Past the last line the text grows by empty lines; a final line break stays.
        const bool endsWithBreak = !s->text.empty() && s->text.back() == '\n';
        if (static_cast<size_t>(n) > lines.size()) lines.resize(static_cast<size_t>(n));
        lines[static_cast<size_t>(n - 1)] = w[3];
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i)
            text += lines[i] + (i + 1 < lines.size() || endsWithBreak ? "\n" : "");
        s->text = text;
    } else if (c == "set-data") {
        int64_t n = 0;
        if (!ParseInt(w[2], 1, 3, &n)) return Usage(w, error);
        s->data[n - 1] = w[3];
    } else {
        const Status st = host_.app.PutFormula(s, w[2], w[3]);
        Deliver();
        if (st == Status::NoCell) *error = "\"" + w[1] + "\" has no cell \"" + w[2] + "\"";
        if (st == Status::BadFormula) *error = "the formula has an unclosed string";
        if (st == Status::BadNumber)
            *error = "the formula's number is not finite or lies outside +-" +
                     FormatInches(kMaxFormulaNumber);
        return st == Status::Ok;
    }
    return true;
}

bool Session::CmdTrigger(const Words& w, std::string* error) {
    if (w.size() != 3) return Usage(w, error);
    Shape* s = Resolve(w[1], error);
    if (!s) return false;
    auto formula = s->Formula(w[2]);
    if (!formula) {
        *error = "\"" + w[1] + "\" has no cell \"" + w[2] + "\"";
        return false;
    }
    if (!host_.EvaluateFormula(*formula))
        out_ << "TRIGGER " << s->Path() << "!" << w[2] << ": runs no add-on\n";
    return true;
}

}  // namespace vhost
