// A user at the host: runs script commands (open, select, click, rclick,
// drag-end, drop, delete, undo, edits, trigger, wait, dump, save, render…)
// against the model, raising the events a real user's actions raise.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/addons.h"
#include "host/host.h"
#include "host/script_words.h"

class RegistryServer;

namespace vhost {

class Session {
  public:
    Session(Host& host, AddonLoader& addons, std::ostream& out);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void SetRegistry(RegistryServer* registry) { registry_ = registry; }

    // Runs one line; false with *error when the line is wrong or fails.
    bool Execute(const std::string& line, std::string* error);
    // Runs every line; stops at the first failing one (message on `err`)
    // unless keepGoing. Returns the number of failed lines.
    int32_t Run(std::istream& in, std::ostream& err, bool keepGoing);
    bool quit() const { return quit_; }

    bool OpenDrawing(const std::string& path, std::string* error);
    // Serves the running-host registry for up to ms milliseconds.
    void Pump(int32_t ms);

    using Words = std::vector<std::string>;
    using Handler = bool (Session::*)(const Words& w, std::string* error);

    // One script command: its word, its usage (one line per form), what it
    // does, and its handler. Dispatch and the help text both read this table.
    struct Command {
        const char* name;
        const char* usage;
        const char* what;
        Handler run;
        bool wholeLine = false;  // the rest of the line is one word (JSON)
    };
    static const std::vector<Command>& Commands();
    static std::string HelpText();

  private:
    struct UndoEntry {
        enum class Kind { DragEnd, Add, Delete } kind = Kind::DragEnd;
        Shape* shape = nullptr;
        std::string endCell;               // drag-end: which end
        std::optional<Connect> oldGlue;    // drag-end: the glue before
        std::string oldX, oldY;            // drag-end: stored formulas before
        size_t index = 0;                  // delete: place in the page; drag-end: of the old glue
        std::vector<Connect> connects;     // delete: connections removed
        std::vector<size_t> connectIndex;  // delete: where each was in the page's list
        std::map<Shape*, std::map<std::string, std::string>>
            cells;  // delete: segments' cells before
    };

    static const Command* FindCommand(const std::string& name);
    // "usage: ..." of the line's command; always false.
    static bool Usage(const Words& w, std::string* error);

    Document* ActiveDoc(std::string* error) const;
    Page* ActivePage(std::string* error) const;
    Shape* Resolve(const std::string& path, std::string* error) const;

    bool CmdOpen(const Words& w, std::string* error);
    bool CmdActivate(const Words& w, std::string* error);
    bool CmdClose(const Words& w, std::string* error);
    bool CmdPage(const Words& w, std::string* error);
    bool CmdAddPage(const Words& w, std::string* error);
    bool CmdDeletePage(const Words& w, std::string* error);
    bool CmdMarker(const Words& w, std::string* error);
    bool CmdSelect(const Words& w, std::string* error);
    bool CmdClick(const Words& w, std::string* error);
    bool CmdRclick(const Words& w, std::string* error);
    bool CmdDragEnd(const Words& w, std::string* error);
    bool CmdDrop(const Words& w, std::string* error);
    bool CmdDropJson(const Words& w, std::string* error);
    bool CmdDuplicate(const Words& w, std::string* error);
    bool CmdDelete(const Words& w, std::string* error);
    bool CmdUndo(const Words& w, std::string* error);
    bool CmdEdit(const Words& w, std::string* error);
    bool CmdTrigger(const Words& w, std::string* error);
    bool CmdAboutHelp(const Words& w, std::string* error);
    bool CmdWait(const Words& w, std::string* error);
    bool CmdMsgboxes(const Words& w, std::string* error);
    bool CmdDump(const Words& w, std::string* error);
    bool CmdSave(const Words& w, std::string* error);
    bool CmdRender(const Words& w, std::string* error);
    bool CmdInjectFail(const Words& w, std::string* error);
    bool CmdVersionText(const Words& w, std::string* error);
    bool CmdAddon(const Words& w, std::string* error);
    bool CmdTraceEvents(const Words& w, std::string* error);
    bool CmdEcho(const Words& w, std::string* error);
    bool CmdMasters(const Words& w, std::string* error);
    bool CmdQuit(const Words& w, std::string* error);

    // Takes a document that closes, or a page that is deleted, out of its list into the
    // grave, with it and its shapes marked as gone.
    template <class T>
    void Retire(std::vector<std::unique_ptr<T>>& list, T* item);

    // User steps: select, then the edit; each step's events go out at its end.
    void SelectForGesture(Shape* s);
    Shape* PlaceNewShape(std::unique_ptr<Shape> s, Page* page);
    void DeleteShape(Shape* s, UndoEntry* undo);
    void RestoreShape(UndoEntry& e);
    void RestoreEnd(UndoEntry& e);
    void Deliver() { host_.Deliver(); }

    void OnMessageBox(const char* text, const char* caption);
    static int32_t MessageBoxThunk(void* user, HWND owner, const char* text, const char* caption,
                                   UINT type);

    Host& host_;
    AddonLoader& addons_;
    std::ostream& out_;
    RegistryServer* registry_ = nullptr;
    std::vector<UndoEntry> undo_;
    bool quit_ = false;
    bool traceEvents_ = false;
    int32_t lineNo_ = 0;
};

}  // namespace vhost
