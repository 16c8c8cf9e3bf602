// Session's commands that move the user around: open, activate and close
// drawings, turn, add and delete pages, set the selection, and press the
// add-on's toolbar buttons and shape menu rows.
#include <algorithm>
#include <ostream>

#include "host/docio.h"
#include "host/dump.h"
#include "host/session.h"
#include "host/session_internal.h"

namespace vhost {

namespace {

// A menu row's caption cell holds a string formula: "Text" with "" for each quote.
std::string Unquote(const std::string& formula) {
    if (formula.size() >= 2 && formula.front() == '"' && formula.back() == '"') {
        std::string out;
        for (size_t i = 1; i + 1 < formula.size(); ++i) {
            out += formula[i];
            if (formula[i] == '"' && formula[i + 1] == '"') ++i;
        }
        return out;
    }
    return formula;
}

// The page of `d` with that name; null, with the error, when the drawing has none.
Page* PageNamed(Document& d, const std::string& name, std::string* error) {
    Page* p = d.FindPage(name);
    if (!p) *error = "no page \"" + name + "\"";
    return p;
}

// A page that goes, alone or with its drawing, answers as deleted from now on, and so do its
// shapes.
void MarkGone(Page& p) {
    p.deleted = true;
    for (auto& s : p.shapes) MarkDeleted(s.get());
}

void MarkGone(Document& d) {
    d.closed = true;
    for (auto& p : d.pages) MarkGone(*p);
}

}  // namespace

// ---- documents and pages ------------------------------------------------------------

// The objects the add-on still holds for the item and what is on it keep answering (as gone)
// while it lies in the grave; the undo entries go, as they may point at its shapes.
template <class T>
void Session::Retire(std::vector<std::unique_ptr<T>>& list, T* item) {
    auto at = std::find_if(list.begin(), list.end(),
                           [item](const std::unique_ptr<T>& p) { return p.get() == item; });
    if (at == list.end()) return;
    std::unique_ptr<T> owned = std::move(*at);
    list.erase(at);
    MarkGone(*owned);
    undo_.clear();
    host_.app.Bury(std::move(owned));
}

bool Session::OpenDrawing(const std::string& path, std::string* error) {
    auto doc = LoadDrawing(path, error);
    if (!doc) return false;
    Document* d = doc.get();
    host_.app.documents.push_back(std::move(doc));
    host_.app.activeDoc = d;
    // The add-on learns of a shown drawing through its window's page-turned event.
    host_.app.Raise(VIS_EVT_WIN_PAGE_TURNED, SubjectKind::Window, &d->window);
    Deliver();
    return true;
}

bool Session::CmdOpen(const Words& w, std::string* error) {
    if (w.size() != 2) return Usage(w, error);
    return OpenDrawing(w[1], error);
}

bool Session::CmdActivate(const Words& w, std::string* error) {
    if (w.size() != 2) return Usage(w, error);
    for (auto& d : host_.app.documents) {
        if (d->name != w[1]) continue;
        host_.app.activeDoc = d.get();
        host_.app.Raise(VIS_EVT_WIN_PAGE_TURNED, SubjectKind::Window, &d->window);
        Deliver();
        return true;
    }
    *error = "no open document \"" + w[1] + "\"";
    return false;
}

bool Session::CmdClose(const Words& w, std::string* error) {
    if (w.size() > 2) return Usage(w, error);
    auto& docs = host_.app.documents;
    auto it = docs.begin();
    if (w.size() == 2) {
        while (it != docs.end() && (*it)->name != w[1]) ++it;
    } else {
        while (it != docs.end() && it->get() != host_.app.activeDoc) ++it;
    }
    if (it == docs.end()) {
        *error = w.size() == 2 ? "no open document \"" + w[1] + "\"" : "no drawing is open";
        return false;
    }
    Document* d = it->get();
    host_.app.Raise(VIS_EVT_DOC_CLOSING, SubjectKind::Document, d);
    Deliver();  // the document is still whole while the add-on hears of it
    Retire(docs, d);
    if (host_.app.activeDoc == d) {
        host_.app.activeDoc = docs.empty() ? nullptr : docs.back().get();
        if (host_.app.activeDoc)
            host_.app.Raise(VIS_EVT_WIN_PAGE_TURNED, SubjectKind::Window,
                            &host_.app.activeDoc->window);
    }
    Deliver();
    return true;
}

bool Session::CmdPage(const Words& w, std::string* error) {
    if (w.size() != 2) return Usage(w, error);
    Document* d = ActiveDoc(error);
    if (!d) return false;
    Page* p = PageNamed(*d, w[1], error);
    if (!p) return false;
    host_.app.TurnPage(&d->window, p);
    Deliver();
    return true;
}

bool Session::CmdAddPage(const Words& w, std::string* error) {
    if (w.size() != 2) return Usage(w, error);
    Document* d = ActiveDoc(error);
    if (!d) return false;
    if (d->FindPage(w[1])) {
        *error = "page \"" + w[1] + "\" exists";
        return false;
    }
    auto p = std::make_unique<Page>();
    p->name = w[1];
    p->doc = d;
    // No event: the new page is not shown until `page` turns to it.
    d->pages.push_back(std::move(p));
    return true;
}

bool Session::CmdDeletePage(const Words& w, std::string* error) {
    if (w.size() != 2) return Usage(w, error);
    Document* d = ActiveDoc(error);
    if (!d) return false;
    Page* p = PageNamed(*d, w[1], error);
    if (!p) return false;
    if (d->pages.size() == 1) {
        *error = "a drawing keeps at least one page";
        return false;
    }
    host_.app.Raise(VIS_EVT_PAGE_DELETING, SubjectKind::Page, p);
    Deliver();
    Retire(d->pages, p);
    if (d->window.page == p) {
        host_.app.TurnPage(&d->window, d->pages.front().get());
        Deliver();
    }
    return true;
}

// ---- selection, toolbar, menus ------------------------------------------------------

bool Session::CmdSelect(const Words& w, std::string* error) {
    Document* d = ActiveDoc(error);
    if (!d) return false;
    std::vector<Shape*> sel;
    if (w[0] == "select-none") {
        if (w.size() != 1) return Usage(w, error);
    } else {
        if (w.size() < 2) return Usage(w, error);
        for (size_t i = 1; i < w.size(); ++i) {
            Shape* s = Resolve(w[i], error);
            if (!s) return false;
            sel.push_back(s);
        }
    }
    host_.app.SetSelection(&d->window, sel);
    Deliver();
    return true;
}

bool Session::CmdClick(const Words& w, std::string* error) {
    if (w.size() != 2) return Usage(w, error);
    Document* d = ActiveDoc(error);
    if (!d) return false;
    const Toolbar* bar = d->publishedUI ? d->publishedUI->AddonToolbar() : nullptr;
    if (!bar) {
        *error = "CLICK refused: the document shows no add-on toolbar";
        return false;
    }
    const ToolbarItem* item = nullptr;
    // #N counts buttons as the user sees them, separators left out.
    int64_t n = 0;
    const bool byNumber =
        w[1].size() > 1 && w[1][0] == '#' && ParseInt(w[1].substr(1), 1, 1000, &n);
    int64_t button = 0;
    for (const auto& it : bar->items) {
        if (it->cntrlType == VIS_CTRL_TYPE_SEPARATOR) continue;
        ++button;
        if ((byNumber && button == n) || (!byNumber && it->addOnArgs == w[1])) {
            item = it.get();
            break;
        }
    }
    if (!item) {
        *error = "CLICK refused: no button " + w[1];
        return false;
    }
    if (item->enabled == 0) {
        *error = "CLICK refused: button " + item->addOnArgs + " is disabled";
        return false;
    }
    // A button naming no loaded add-on does nothing, as on a real host: not a script error.
    if (!host_.runAddon || !host_.runAddon(item->addOnName, item->addOnArgs))
        out_ << "CLICK: no add-on named \"" << item->addOnName << "\"\n";
    return true;
}

// A user's gesture on a shape selects it first, so the add-on hears the
// selection change before the gesture itself.
void Session::SelectForGesture(Shape* s) {
    Window& win = s->page->doc->window;
    host_.app.SetSelection(&win, {s});  // raises nothing when it already is the selection
    Deliver();
}

bool Session::CmdRclick(const Words& w, std::string* error) {
    if (w.size() != 3) return Usage(w, error);
    Shape* s = Resolve(w[1], error);
    if (!s) return false;
    SelectForGesture(s);
    if (s->deleted) return true;  // the add-on's handler may have changed the drawing
    Section* sec = s->FindSection(kSectionActions);
    const size_t rows = sec ? sec->rows.size() : 0;
    // A row is picked by number, or by the start of its caption with or without
    // its leading '_'.
    RowPtr chosen;
    int64_t n = 0;
    if (ParseInt(w[2], 1, 100000, &n)) {
        if (static_cast<size_t>(n) <= rows) chosen = sec->rows[static_cast<size_t>(n - 1)];
    } else {
        for (size_t i = 0; i < rows && !chosen; ++i) {
            const std::string menu = Unquote(sec->rows[i]->cols[0]);
            const std::string plain = !menu.empty() && menu[0] == '_' ? menu.substr(1) : menu;
            if (menu.rfind(w[2], 0) == 0 || plain.rfind(w[2], 0) == 0) chosen = sec->rows[i];
        }
    }
    if (!chosen) {
        *error = "RCLICK " + s->Path() + ": no menu row " + Escape(w[2]) + " (" +
                 std::to_string(rows) + " rows)";
        return false;
    }
    if (!host_.EvaluateFormula(chosen->cols[3]))
        out_ << "RCLICK " << s->Path() << ": the row's action runs no add-on\n";
    return true;
}

}  // namespace vhost
