// Session's script commands: the one command table (dispatch, the help text
// and the host-program docs test all read it), line dispatch, the look-ups
// every command uses, and the small commands that only touch the host's
// state. Documents and menus, drawing edits, and the loop and output live in
// session_documents.cpp, session_edits.cpp and session_loop.cpp.
#include "host/session.h"

#include <algorithm>
#include <istream>
#include <ostream>

#include "host/dump.h"
#include "host/events.h"
#include "host/session_internal.h"
#include "host/stencil.h"
#include "platform/win/win_msgbox.h"

namespace vhost {

// Reads an optional sign, then decimal digits or 0x and hex digits of either case; the whole
// string must be used. *out is written only on success, so callers can preset it with a default.
bool ParseInt(const std::string& s, int64_t lo, int64_t hi, int64_t* out) {
    if (s.empty()) return false;
    size_t i = 0;
    bool neg = false;
    if (s[0] == '-' || s[0] == '+') {
        neg = s[0] == '-';
        i = 1;
    }
    int base = 10;
    // Digits must follow the prefix: a bare "0x" stays decimal and fails at the 'x'.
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
        // v is at most 2^40 before each step, so the next multiplication by 16 stays near 2^44. It
        // also means that no value past 2^40 is accepted, whatever lo and hi allow.
        if (v > (int64_t{1} << 40)) return false;  // far past any range, long before overflow
    }
    // The sign is applied before the range check, so lo and hi bound the signed value: "-1" passes
    // for lo = -1.
    if (neg) v = -v;
    if (v < lo || v > hi) return false;
    *out = v;
    return true;
}

// Hooks this session into the message box handler and the host's delivery callback. Both keep a
// plain pointer to it, so the object must stay at its address until the destructor unhooks them.
Session::Session(Host& host, AddonLoader& addons, std::ostream& out)
    : host_(host), addons_(addons), out_(out) {
    winos_set_messagebox_handler(&Session::MessageBoxThunk, this);
    // Boxes are owned by the host's window; there is no real one, only its handle.
    static int mainWindow;
    // Only the address of the static is used, as a handle that is not null and stays valid after
    // the session is gone.
    winos_set_active_window(reinterpret_cast<HWND>(&mainWindow));
    // traceEvents_ is looked at on each delivery, so trace-events takes effect at once without
    // setting the callback again.
    host_.onDeliver = [this](const Advise& a, const PendingEvent& e) {
        if (traceEvents_) out_ << "EVENT " << EventName(e.code) << " -> advise " << a.id << "\n";
    };
}

// Undoes the constructor's hooks; a box or delivery after this would otherwise call into a
// destroyed session.
Session::~Session() {
    winos_set_messagebox_handler(nullptr, nullptr);
    winos_set_active_window(nullptr);
    host_.onDeliver = nullptr;
}

// The handler takes a plain function, so the session comes back through the user pointer. The
// answer is OK whatever buttons the box asked for, and the script never waits.
int32_t Session::MessageBoxThunk(void* user, HWND, const char* text, const char* caption, UINT) {
    static_cast<Session*>(user)->OnMessageBox(text, caption);
    return 1;  // IDOK
}

// A null text or caption becomes an empty string. The record keeps the text as it is, and it is
// escaped only when printed, here and in CmdMsgboxes.
void Session::OnMessageBox(const char* text, const char* caption) {
    MessageBoxRecord r{VBstr::FromAnsi(caption ? caption : "").ToUtf8(),
                       VBstr::FromAnsi(text ? text : "").ToUtf8()};
    out_ << "MSGBOX [" << r.caption << "] " << Escape(r.text) << "\n";
    host_.app.msgboxes.push_back(std::move(r));
}

// Returns the number of failed lines. Without keepGoing the first failure ends the loop, so the
// result is then 0 or 1. lineNo_ and quit_ are members: a second call goes on counting lines, and
// reads nothing after a quit.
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
    // Built once, on first use, and never changed, so the pointers FindCommand gives into it stay
    // valid. Several commands share a handler, which tells them apart by w[0]; renaming such a
    // command means changing its handler as well.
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

// The match is exact and case counts; an unknown name gives null.
const Session::Command* Session::FindCommand(const std::string& name) {
    for (const Command& c : Commands())
        if (name == c.name) return &c;
    return nullptr;
}

// w[0] must be a name from the table, as the result of the search is used unchecked; Execute
// passes handlers only such words. It returns false so that a handler can end with "return
// Usage(w, error)".
bool Session::Usage(const Words& w, std::string* error) {
    std::string usage = FindCommand(w[0])->usage;
    // Each pass replaces one line break and the new text has none, so the loop ends with the forms
    // on one line.
    for (size_t nl; (nl = usage.find('\n')) != std::string::npos;) usage.replace(nl, 1, "  or  ");
    *error = "usage: " + usage;
    return false;
}

std::string Session::HelpText() {
    constexpr size_t kColumn = 46;  // where the descriptions start
    std::string out = "Commands (one per line; # starts a comment; \"...\" quotes a word):\n";
    for (const Command& c : Commands()) {
        std::string forms = c.usage;
        // Goes through the forms of one usage. After the last one nl is forms.size(), so start
        // becomes one more than that and the loop ends.
        for (size_t start = 0; start <= forms.size();) {
            const size_t nl = std::min(forms.find('\n', start), forms.size());
            const std::string form = forms.substr(start, nl - start);
            const bool last = nl == forms.size();
            out += "  " + form;
            if (last) {
                // The description follows the last form: "open FILE" takes 2 + 9 characters, so 35
                // blanks lead to column 46. A form of 44 characters or more leaves no room, and
                // its description goes on a line of its own.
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

// Finds the command by the first word, splits the rest as that command wants it and calls its
// handler. Blank lines and comments succeed without doing anything; a '#' later in a line is
// ordinary text.
bool Session::Execute(const std::string& line, std::string* error) {
    size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos || line[start] == '#') return true;
    std::string text = line.substr(start);
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
    // Without a blank gap is npos, and substr(0, npos) is then the whole text.
    const size_t gap = text.find_first_of(" \t");
    const Command* command = FindCommand(text.substr(0, gap));
    Words w;
    // A whole-line command gets the rest of the line as one word, quotes and backslashes
    // untouched. JSON would lose its quotes in SplitWords.
    if (command && command->wholeLine) {
        if (gap == std::string::npos) return Usage({command->name}, error);
        w = {command->name, text.substr(gap + 1)};
    } else if (!SplitWords(text, &w, error)) {
        return false;
    }
    if (w.empty()) return true;
    // The first search saw the word with its quotes, as in "echo" hi; after the split w[0] is the
    // bare name.
    if (!command) command = FindCommand(w[0]);  // a quoted command word
    if (!command) {
        *error = "unknown command \"" + w[0] + "\" (see --help)";
        return false;
    }
    return (this->*command->run)(w, error);
}

bool Session::CmdMarker(const Words&, std::string*) {
    // Raise leaves the event in the queue, so Deliver must follow for the marker to be served
    // within this command.
    host_.app.Raise(VIS_EVT_MARKER, SubjectKind::Application, nullptr);
    Deliver();
    return true;
}

bool Session::CmdAboutHelp(const Words& w, std::string* error) {
    if (w.size() != 2) return Usage(w, error);
    // One handler serves both commands; Execute reaches it under no other name, so anything but
    // "about" means help.
    const bool ok = w[0] == "about" ? addons_.About(w[1]) : addons_.Help(w[1]);
    if (!ok) *error = "no add-on named \"" + w[1] + "\"";
    return ok;
}

bool Session::CmdMsgboxes(const Words& w, std::string*) {
    // Shared with the listing command; clearing forgets the records but not what OnMessageBox has
    // already printed.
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
    // The text must be one word, so a version with blanks in it needs quotes.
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
    // Words are joined by single blanks, so a run of blanks survives only inside quotes. With no
    // words an empty line is printed.
    for (size_t i = 1; i < w.size(); ++i) out_ << (i > 1 ? " " : "") << w[i];
    out_ << "\n";
    return true;
}

bool Session::CmdMasters(const Words&, std::string*) {
    for (const auto& n : StencilMasterNames()) out_ << n << "\n";
    return true;
}

bool Session::CmdQuit(const Words&, std::string*) {
    // Run tests the flag before it reads the next line, so nothing after quit is executed.
    quit_ = true;
    return true;
}

// ---- look-ups -------------------------------------------------------------------

Document* Session::ActiveDoc(std::string* error) const {
    if (!host_.app.activeDoc) *error = "no drawing is open";
    return host_.app.activeDoc;
}

Page* Session::ActivePage(std::string* error) const {
    // With no drawing open, ActiveDoc has already set the error, and it is passed on as it is.
    Document* d = ActiveDoc(error);
    return d ? d->window.page : nullptr;
}

// Turns a path such as Bridge.1/IBridge into a shape of the active page. The result belongs to the
// page; the caller must not delete it.
Shape* Session::Resolve(const std::string& path, std::string* error) const {
    Page* p = ActivePage(error);
    if (!p) return nullptr;
    Shape* s = p->FindPath(path);
    if (!s) *error = "no shape \"" + path + "\" on page \"" + p->name + "\"";
    return s;
}

// ---- host and add-on controls -----------------------------------------------------------

bool Session::CmdInjectFail(const Words& w, std::string* error) {
    if (w[0] == "inject-clear") {
        host_.app.injections.clear();
        return true;
    }
    // With only a method given, every call fails (-1) with the default status.
    int64_t count = -1, status = VIS_E_INJECTED;
    if (w.size() < 2 || w.size() > 4) return Usage(w, error);
    if (w.size() >= 3 && !ParseInt(w[2], -1, 1000000, &count)) return Usage(w, error);
    // A status may be written as the usual hex (0x80004005) or as its negative value.
    if (w.size() == 4 && !ParseInt(w[3], INT32_MIN, UINT32_MAX, &status)) return Usage(w, error);
    // The range above lets 0 through, so it is refused here: a count is -1 or at least 1.
    if (count == 0) return Usage(w, error);
    // Checked now, so that a mistyped name is reported at this line instead of being stored for a
    // method that does not exist.
    if (!IsInjectableMethod(w[1])) {
        *error = "inject-fail: no interface method \"" + w[1] +
                 "\" (names like Shapes.Item or Shape.put_Text)";
        return false;
    }
    Injection inj;
    inj.remaining = static_cast<int32_t>(count);
    // Both spellings end as the same 32 bits: 0x80004005 is read as 2147500037 and becomes
    // -2147467259, which could also have been typed directly.
    inj.status = static_cast<int32_t>(static_cast<uint32_t>(status));
    if (inj.status >= 0) {
        *error = "inject-fail: the status must be a failure (negative, e.g. 0x80004005)";
        return false;
    }
    // A second injection for the same method replaces the first, its count included.
    host_.app.injections[w[1]] = inj;
    return true;
}

bool Session::CmdAddon(const Words& w, std::string* error) {
    if (w.size() != 2) return Usage(w, error);
    // Load writes its own error text, while Unload only tells whether it succeeded, so the message
    // for that is made below.
    if (w[0] == "load-addon") return addons_.Load(w[1], error);
    if (!addons_.Unload(w[1])) {
        *error = "no loaded add-on \"" + w[1] + "\"";
        return false;
    }
    return true;
}

}  // namespace vhost
