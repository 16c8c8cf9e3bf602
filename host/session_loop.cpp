// Session's commands that wait or print: serve the running-host registry for
// a time or until the add-on has been triggered, dump parts of the drawing,
// save it, and draw the page as SVG.
#include <algorithm>
#include <chrono>
#include <ostream>
#include <thread>

#include "host/docio.h"
#include "host/dump.h"
#include "host/session.h"
#include "host/session_internal.h"
#include "host/svg.h"
#include "platform/visio/registry_server.h"
#include "platform/win/win_file.h"

namespace vhost {

// ---- main loop -------------------------------------------------------------------------

// Serves in slices of at most 50 ms, delivering after each slice the events
// its calls raised.
void Session::Pump(int32_t ms) {
    using Clock = std::chrono::steady_clock;
    // The deadline is fixed once, so time spent in Poll and Deliver counts against ms instead of
    // lengthening the wait.
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        // The cast drops fractions of a millisecond, so less than 1 ms left ends the loop, and a
        // wait of 0 returns without polling.
        if (left <= 0) break;
        // Registration is tested on every pass, so a change during the wait switches between
        // serving and plain sleeping.
        if (registry_ && registry_->IsRegistered()) {
            registry_->Poll(static_cast<int32_t>(std::min<int64_t>(left, 50)));
            Deliver();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(left, 50)));
        }
    }
}

// Handles two commands: "wait" succeeds once its time is up, registered or not; any other first
// word takes the await-runs path, which fails unless enough triggers are served in time.
bool Session::CmdWait(const Words& w, std::string* error) {
    if (w[0] == "wait") {
        int64_t ms = 0;
        if (w.size() != 2 || !ParseInt(w[1], 0, 3600000, &ms)) return Usage(w, error);
        Pump(static_cast<int32_t>(ms));
        return true;
    }
    int64_t n = 0, timeout = 30000;
    // The word count is tested first, so w[1] and w[2] are read only when present; without a third
    // word the timeout stays at 30000 ms.
    if (w.size() < 2 || w.size() > 3 || !ParseInt(w[1], 1, 1000000, &n) ||
        (w.size() == 3 && !ParseInt(w[2], 1, 3600000, &timeout)))
        return Usage(w, error);
    // The loop below uses registry_ without testing it again, so a null one must be turned away
    // here.
    if (!registry_ || !registry_->IsRegistered()) {
        *error = "await-runs: the host is not registered";
        return false;
    }
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::milliseconds(timeout);
    // Counted from now: triggers served before this line do not count.
    const int32_t goal = registry_->TriggersServed() + static_cast<int32_t>(n);
    // With 7 triggers already served and n = 3 the goal is 10. Each poll asks for the full 50 ms,
    // so the command can overrun its timeout by about a slice.
    while (registry_->TriggersServed() < goal && Clock::now() < end) {
        registry_->Poll(50);
        // Runs before the goal is tested again, so the events of the last trigger are delivered
        // too before the command returns.
        Deliver();
    }
    // The count decides, not the clock: a goal reached in a slice that ran past the deadline still
    // succeeds.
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
    // The flag counts only as the last word, and is removed before the word counts are checked:
    // "dump --mask" leaves nothing and so means the page.
    if (!args.empty() && args.back() == "--mask") {
        mask = true;
        args.pop_back();
    }
    const std::string what = args.empty() ? "page" : args[0];
    // Answered before a page is looked up, since it needs only host_.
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
    // The size test keeps the subtraction from wrapping below zero and refuses a bare ".svg". The
    // comparison is case-sensitive, so "x.SVG" is refused.
    if (name.size() <= ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) {
        *error = "render: \"" + name + "\" does not end in .svg (the picture is SVG; " +
                 "rsvg-convert, for one, turns it into PNG)";
        return false;
    }
    Page* p = ActivePage(error);
    if (!p) return false;
    // The whole picture is built in memory before the file call starts.
    if (!winos_replace_file(name, RenderPageSvg(*p), error)) return false;
    out_ << "rendered " << name << "\n";
    return true;
}

}  // namespace vhost
