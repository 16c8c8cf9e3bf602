#include "host/session.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "host/docio.h"
#include "host/dump.h"
#include "host/geometry.h"
#include "host/stencil.h"
#include "host/svg.h"
#include "platform/visio/registry_server.h"
#include "platform/win/win_file.h"
#include "platform/win/win_msgbox.h"

namespace vhost {

namespace {

bool ParseInt(const std::string& s, int64_t lo, int64_t hi, int64_t* out) {
    if (s.empty()) return false;
    size_t i = 0;
    bool neg = false;
    if (s[0] == '-' || s[0] == '+') {
        neg = s[0] == '-';
        i = 1;
    }
    int base = 10;
    if (s.size() > i + 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= s.size()) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int d = -1;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        if (d < 0) return false;
        v = v * base + d;
        if (v > (int64_t{1} << 40)) return false;
    }
    if (neg) v = -v;
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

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

// "Bridge.3" -> "Bridge": the name without a copy's ".<number>" suffix.
std::string BaseOfName(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size()) return name;
    for (size_t i = dot + 1; i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return name;
    return name.substr(0, dot);
}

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

void ClearUniqueIds(Shape* s) {
    s->uniqueId.clear();
    for (auto& c : s->children) ClearUniqueIds(c.get());
}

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

Session::Session(Host& host, AddonLoader& addons, std::ostream& out)
    : host_(host), addons_(addons), out_(out) {
    winos_set_messagebox_handler(&Session::MessageBoxThunk, this);
    // Boxes are owned by the host's window; there is no real one, only its handle.
    static int mainWindow;
    winos_set_active_window(reinterpret_cast<HWND>(&mainWindow));
    host_.onDeliver = [this](const Advise& a, const PendingEvent& e) {
        if (traceEvents_) out_ << "EVENT " << EventName(e.code) << " -> advise " << a.id << "\n";
    };
}

Session::~Session() {
    winos_set_messagebox_handler(nullptr, nullptr);
    winos_set_active_window(nullptr);
    host_.onDeliver = nullptr;
}

int32_t Session::MessageBoxThunk(void* user, HWND, const char* text, const char* caption, UINT) {
    static_cast<Session*>(user)->OnMessageBox(text, caption);
    return 1;  // IDOK
}

void Session::OnMessageBox(const char* text, const char* caption) {
    MessageBoxRecord r{VBstr::FromAnsi(caption ? caption : "").ToUtf8(),
                       VBstr::FromAnsi(text ? text : "").ToUtf8()};
    out_ << "MSGBOX [" << r.caption << "] " << Escape(r.text) << "\n";
    host_.app.msgboxes.push_back(std::move(r));
}

int32_t Session::Run(std::istream& in, std::ostream& err, bool keepGoing) {
    int32_t failures = 0;
    std::string line;
    while (!quit_ && std::getline(in, line)) {
        ++lineNo_;
        std::string error;
        if (!Execute(line, &error)) {
            ++failures;
            // Once, on the error stream; what was printed before it comes first
            // when both streams go to one place.
            out_.flush();
            err << "error: line " << lineNo_ << ": " << error << std::endl;
            if (!keepGoing) break;
        }
    }
    return failures;
}

// The script commands, in the order the help lists them. A usage with
// several forms gives one per line.
const std::vector<Session::Command>& Session::Commands() {
    static const std::vector<Command> kCommands = {
        {"open", "open FILE", "open and show a drawing", &Session::CmdOpen},
        {"activate", "activate DOC", "switch to an open drawing", &Session::CmdActivate},
        {"close", "close [DOC]", "close a drawing (the active one)", &Session::CmdClose},
        {"page", "page NAME", "turn to a page", &Session::CmdPage},
        {"add-page", "add-page NAME", "add a page", &Session::CmdAddPage},
        {"delete-page", "delete-page NAME", "delete a page", &Session::CmdDeletePage},
        {"marker", "marker", "raise the marker event", &Session::CmdMarker},
        {"select", "select PATH...", "set the selection (paths like Bridge.1/IBridge)",
         &Session::CmdSelect},
        {"select-none", "select-none", "clear the selection", &Session::CmdSelect},
        {"click", "click WORD|#N", "press a button of the Quorin toolbar", &Session::CmdClick},
        {"rclick", "rclick PATH N|TEXT", "right-click a shape and pick a menu row",
         &Session::CmdRclick},
        {"drag-end", "drag-end SEG begin|end to PATH N|pin\ndrag-end SEG begin|end at X Y",
         "glue a segment end to a shape, or drag it free", &Session::CmdDragEnd},
        {"drop", "drop MASTER [at X Y] [as NAME]", "drop a master of the stencil",
         &Session::CmdDrop},
        {"drop-json", "drop-json JSON", "drop a shape described in JSON", &Session::CmdDropJson,
         true},
        {"duplicate", "duplicate PATH [as NAME]", "copy a top-level shape", &Session::CmdDuplicate},
        {"delete", "delete PATH", "delete a top-level shape", &Session::CmdDelete},
        {"undo", "undo", "undo the last drag-end, drop, duplicate or delete", &Session::CmdUndo},
        {"set-text", "set-text PATH TEXT", "edit a shape's text", &Session::CmdEdit},
        {"edit-line", "edit-line PATH N TEXT", "edit line N of a shape's text", &Session::CmdEdit},
        {"set-data", "set-data PATH 1|2|3 TEXT", "edit Data1, Data2 or Data3", &Session::CmdEdit},
        {"set-formula", "set-formula PATH CELL FORMULA", "edit a cell's formula",
         &Session::CmdEdit},
        {"trigger", "trigger PATH CELL", "trigger a cell (evaluates RUNADDONWARGS)",
         &Session::CmdTrigger},
        {"about", "about NAME", "the add-on's about box", &Session::CmdAboutHelp},
        {"help", "help NAME", "the add-on's help box", &Session::CmdAboutHelp},
        {"wait", "wait MS", "serve the running-host registry for MS", &Session::CmdWait},
        {"await-runs", "await-runs N [TIMEOUT_MS]",
         "serve the registry until N more triggers were served", &Session::CmdWait},
        {"msgboxes", "msgboxes", "list the message boxes shown so far", &Session::CmdMsgboxes},
        {"clear-msgboxes", "clear-msgboxes", "forget the message boxes shown so far",
         &Session::CmdMsgboxes},
        {"dump", "dump [page|shape PATH|toolbar|connects|selection|advises] [--mask]",
         "print a part of the drawing as deterministic text", &Session::CmdDump},
        {"save", "save [FILE]", "save the drawing", &Session::CmdSave},
        {"render", "render FILE.svg", "draw the page as SVG", &Session::CmdRender},
        {"inject-fail", "inject-fail METHOD [COUNT] [STATUS]",
         "make an interface method fail (e.g. inject-fail Shapes.Item 1 0x8002000B)",
         &Session::CmdInjectFail},
        {"inject-clear", "inject-clear", "stop every injected failure", &Session::CmdInjectFail},
        {"version-text", "version-text TEXT", "the application's version text",
         &Session::CmdVersionText},
        {"load-addon", "load-addon PATH", "load an add-on library", &Session::CmdAddon},
        {"unload-addon", "unload-addon NAME|PATH", "unload an add-on library", &Session::CmdAddon},
        {"trace-events", "trace-events on|off", "print each event delivery",
         &Session::CmdTraceEvents},
        {"echo", "echo TEXT", "print a line", &Session::CmdEcho},
        {"masters", "masters", "list the stencil's masters", &Session::CmdMasters},
        {"quit", "quit", "stop the script", &Session::CmdQuit},
    };
    return kCommands;
}

const Session::Command* Session::FindCommand(const std::string& name) {
    for (const Command& c : Commands())
        if (name == c.name) return &c;
    return nullptr;
}

bool Session::Usage(const Words& w, std::string* error) {
    std::string usage = FindCommand(w[0])->usage;
    for (size_t nl; (nl = usage.find('\n')) != std::string::npos;) usage.replace(nl, 1, "  or  ");
    *error = "usage: " + usage;
    return false;
}

std::string Session::HelpText() {
    constexpr size_t kColumn = 46;  // where the descriptions start
    std::string out = "Commands (one per line; # starts a comment; \"...\" quotes a word):\n";
    for (const Command& c : Commands()) {
        std::string forms = c.usage;
        for (size_t start = 0; start <= forms.size();) {
            const size_t nl = std::min(forms.find('\n', start), forms.size());
            const std::string form = forms.substr(start, nl - start);
            const bool last = nl == forms.size();
            out += "  " + form;
            if (last) {
                out += form.size() + 2 < kColumn ? std::string(kColumn - 2 - form.size(), ' ')
                                                 : std::string("\n") + std::string(kColumn, ' ');
                out += c.what;
            }
            out += "\n";
            start = nl + 1;
        }
    }
    out +=
        "Most commands print nothing: `dump` shows what a command did to the drawing (a shape's\n"
        "text and cells, the toolbar, the connections), `msgboxes` the message boxes shown so\n"
        "far, and `render FILE.svg` draws the page.\n";
    return out;
}

bool Session::Execute(const std::string& line, std::string* error) {
    size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos || line[start] == '#') return true;
    std::string text = line.substr(start);
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
    const size_t gap = text.find_first_of(" \t");
    const Command* command = FindCommand(text.substr(0, gap));
    Words w;
    if (command && command->wholeLine) {
        if (gap == std::string::npos) return Usage({command->name}, error);
        w = {command->name, text.substr(gap + 1)};
    } else if (!SplitWords(text, &w, error)) {
        return false;
    }
    if (w.empty()) return true;
    if (!command) command = FindCommand(w[0]);  // a quoted command word
    if (!command) {
        *error = "unknown command \"" + w[0] + "\" (see --help)";
        return false;
    }
    return (this->*command->run)(w, error);
}

bool Session::CmdMarker(const Words&, std::string*) {
    host_.app.Raise(VIS_EVT_MARKER, SubjectKind::Application, nullptr);
    Deliver();
    return true;
}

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

bool Session::CmdAboutHelp(const Words& w, std::string* error) {
    if (w.size() != 2) return Usage(w, error);
    const bool ok = w[0] == "about" ? addons_.About(w[1]) : addons_.Help(w[1]);
    if (!ok) *error = "no add-on named \"" + w[1] + "\"";
    return ok;
}

bool Session::CmdMsgboxes(const Words& w, std::string*) {
    if (w[0] == "clear-msgboxes") {
        host_.app.msgboxes.clear();
        return true;
    }
    out_ << "msgboxes (" << host_.app.msgboxes.size() << ")\n";
    for (const auto& m : host_.app.msgboxes)
        out_ << "  [" << m.caption << "] " << Escape(m.text) << "\n";
    return true;
}

bool Session::CmdVersionText(const Words& w, std::string* error) {
    if (w.size() != 2) return Usage(w, error);
    host_.app.version = w[1];
    return true;
}

bool Session::CmdTraceEvents(const Words& w, std::string* error) {
    if (w.size() != 2 || (w[1] != "on" && w[1] != "off")) return Usage(w, error);
    traceEvents_ = w[1] == "on";
    return true;
}

bool Session::CmdEcho(const Words& w, std::string*) {
    for (size_t i = 1; i < w.size(); ++i) out_ << (i > 1 ? " " : "") << w[i];
    out_ << "\n";
    return true;
}

bool Session::CmdMasters(const Words&, std::string*) {
    for (const auto& n : StencilMasterNames()) out_ << n << "\n";
    return true;
}

bool Session::CmdQuit(const Words&, std::string*) {
    quit_ = true;
    return true;
}

// ---- look-ups -------------------------------------------------------------------

Document* Session::ActiveDoc(std::string* error) const {
    if (!host_.app.activeDoc) *error = "no drawing is open";
    return host_.app.activeDoc;
}

Page* Session::ActivePage(std::string* error) const {
    Document* d = ActiveDoc(error);
    return d ? d->window.page : nullptr;
}

Shape* Session::Resolve(const std::string& path, std::string* error) const {
    Page* p = ActivePage(error);
    if (!p) return nullptr;
    Shape* s = p->FindPath(path);
    if (!s) *error = "no shape \"" + path + "\" on page \"" + p->name + "\"";
    return s;
}

// ---- documents and pages ------------------------------------------------------------

bool Session::OpenDrawing(const std::string& path, std::string* error) {
    auto doc = LoadDrawing(path, error);
    if (!doc) return false;
    Document* d = doc.get();
    host_.app.documents.push_back(std::move(doc));
    host_.app.activeDoc = d;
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
    std::unique_ptr<Document> owned = std::move(*it);
    docs.erase(it);
    owned->closed = true;
    for (auto& p : owned->pages) {
        p->deleted = true;
        for (auto& s : p->shapes) MarkDeleted(s.get());
    }
    undo_.clear();
    host_.app.Bury(std::move(owned));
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
    Page* p = d->FindPage(w[1]);
    if (!p) {
        *error = "no page \"" + w[1] + "\"";
        return false;
    }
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
    d->pages.push_back(std::move(p));
    return true;
}

bool Session::CmdDeletePage(const Words& w, std::string* error) {
    if (w.size() != 2) return Usage(w, error);
    Document* d = ActiveDoc(error);
    if (!d) return false;
    Page* p = d->FindPage(w[1]);
    if (!p) {
        *error = "no page \"" + w[1] + "\"";
        return false;
    }
    if (d->pages.size() == 1) {
        *error = "a drawing keeps at least one page";
        return false;
    }
    host_.app.Raise(VIS_EVT_PAGE_DELETING, SubjectKind::Page, p);
    Deliver();
    for (auto it = d->pages.begin(); it != d->pages.end(); ++it) {
        if (it->get() != p) continue;
        std::unique_ptr<Page> owned = std::move(*it);
        d->pages.erase(it);
        owned->deleted = true;
        for (auto& s : owned->shapes) MarkDeleted(s.get());
        host_.app.Bury(std::move(owned));
        break;
    }
    undo_.clear();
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
    if (!host_.runAddon || !host_.runAddon(item->addOnName, item->addOnArgs))
        out_ << "CLICK: no add-on named \"" << item->addOnName << "\"\n";
    return true;
}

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

// ---- drawing edits -------------------------------------------------------------------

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

// ---- main loop -------------------------------------------------------------------------

void Session::Pump(int32_t ms) {
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) break;
        if (registry_ && registry_->IsRegistered()) {
            registry_->Poll(static_cast<int32_t>(std::min<int64_t>(left, 50)));
            Deliver();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(left, 50)));
        }
    }
}

bool Session::CmdWait(const Words& w, std::string* error) {
    if (w[0] == "wait") {
        int64_t ms = 0;
        if (w.size() != 2 || !ParseInt(w[1], 0, 3600000, &ms)) return Usage(w, error);
        Pump(static_cast<int32_t>(ms));
        return true;
    }
    int64_t n = 0, timeout = 30000;
    if (w.size() < 2 || w.size() > 3 || !ParseInt(w[1], 1, 1000000, &n) ||
        (w.size() == 3 && !ParseInt(w[2], 1, 3600000, &timeout)))
        return Usage(w, error);
    if (!registry_ || !registry_->IsRegistered()) {
        *error = "await-runs: the host is not registered";
        return false;
    }
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(timeout);
    const int32_t goal = registry_->TriggersServed() + static_cast<int32_t>(n);
    while (registry_->TriggersServed() < goal && Clock::now() < end) {
        registry_->Poll(50);
        Deliver();
    }
    if (registry_->TriggersServed() < goal) {
        *error = "await-runs: timed out after " + std::to_string(timeout) + " ms";
        return false;
    }
    return true;
}

// ---- output ----------------------------------------------------------------------------

bool Session::CmdDump(const Words& w, std::string* error) {
    Words args(w.begin() + 1, w.end());
    bool mask = false;
    if (!args.empty() && args.back() == "--mask") {
        mask = true;
        args.pop_back();
    }
    const std::string what = args.empty() ? "page" : args[0];
    if (what == "advises" && args.size() == 1) {
        out_ << DumpAdvises(host_);
        return true;
    }
    Page* page = ActivePage(error);
    if (!page) return false;
    if (what == "page" && args.size() <= 1)
        out_ << DumpPage(*page, mask);
    else if (what == "connects" && args.size() == 1)
        out_ << DumpConnects(*page);
    else if (what == "selection" && args.size() == 1)
        out_ << DumpSelection(page->doc->window);
    else if (what == "toolbar" && args.size() == 1)
        out_ << DumpToolbar(*page->doc);
    else if (what == "shape" && args.size() == 2) {
        Shape* s = Resolve(args[1], error);
        if (!s) return false;
        out_ << DumpShape(*s, mask);
    } else {
        return Usage(w, error);
    }
    return true;
}

bool Session::CmdSave(const Words& w, std::string* error) {
    if (w.size() > 2) return Usage(w, error);
    Document* d = ActiveDoc(error);
    if (!d) return false;
    const std::string path = w.size() == 2 ? w[1] : d->path;
    if (path.empty()) {
        *error = "save: the drawing has no file yet";
        return false;
    }
    if (!SaveDrawing(*d, path, error)) return false;
    out_ << "saved " << path << "\n";
    return true;
}

bool Session::CmdRender(const Words& w, std::string* error) {
    if (w.size() != 2) return Usage(w, error);
    // The picture is SVG whatever the name says: a name like x.png would mislead.
    const std::string& name = w[1];
    const std::string ext = ".svg";
    if (name.size() <= ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) {
        *error = "render: \"" + name + "\" does not end in .svg (the picture is SVG; " +
                 "rsvg-convert, for one, turns it into PNG)";
        return false;
    }
    Page* p = ActivePage(error);
    if (!p) return false;
    if (!winos_replace_file(name, RenderPageSvg(*p), error)) return false;
    out_ << "rendered " << name << "\n";
    return true;
}

bool Session::CmdInjectFail(const Words& w, std::string* error) {
    if (w[0] == "inject-clear") {
        host_.app.injections.clear();
        return true;
    }
    int64_t count = -1, status = VIS_E_INJECTED;
    if (w.size() < 2 || w.size() > 4) return Usage(w, error);
    if (w.size() >= 3 && !ParseInt(w[2], -1, 1000000, &count)) return Usage(w, error);
    if (w.size() == 4 && !ParseInt(w[3], INT32_MIN, UINT32_MAX, &status)) return Usage(w, error);
    if (count == 0) return Usage(w, error);
    if (!IsInjectableMethod(w[1])) {
        *error = "inject-fail: no interface method \"" + w[1] +
                 "\" (names like Shapes.Item or Shape.put_Text)";
        return false;
    }
    Injection inj;
    inj.remaining = static_cast<int32_t>(count);
    inj.status = static_cast<int32_t>(static_cast<uint32_t>(status));
    if (inj.status >= 0) {
        *error = "inject-fail: the status must be a failure (negative, e.g. 0x80004005)";
        return false;
    }
    host_.app.injections[w[1]] = inj;
    return true;
}

bool Session::CmdAddon(const Words& w, std::string* error) {
    if (w.size() != 2) return Usage(w, error);
    if (w[0] == "load-addon") return addons_.Load(w[1], error);
    if (!addons_.Unload(w[1])) {
        *error = "no loaded add-on \"" + w[1] + "\"";
        return false;
    }
    return true;
}

}  // namespace vhost
