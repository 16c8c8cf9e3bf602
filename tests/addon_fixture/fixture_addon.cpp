// A test add-on: records every call it receives, one line each, so the host can be
// tested before the real add-on exists.
//
// Environment:
//   VIS_FIXTURE_LOG     file the lines are appended to (default: standard output)
//   VIS_FIXTURE_NAME    the add-on's registered name (default "Fixture")
//   VIS_FIXTURE_EVENTS  event codes to advise at load, comma-separated hex
//                       (default: the nine codes the simulator uses; "none": none)
//
// Lines: "LOAD version=1 host=1100", "UNLOAD code=0 advises=N", "ABOUT", "HELP",
// "ISENABLED", "RUN args=<text>" (or "RUN args=<null>"), "ADVISE 0x4002 hr=0x00000000",
// "EVENT code=0x02c0 undo=0 nested=0", and the results of the run commands below.
//
// Run commands (the argument text; anything else is only recorded):
//   msgbox TEXT      shows a message box captioned with the add-on name; "MSGBOX answer=1"
//   toolbar          builds a three-item toolbar on the active document; "TOOLBAR hr=..."
//   disable N        disables toolbar button N (1 or 2) and updates the UI; "DISABLE hr=..."
//   unadvise         deletes every advise; "UNADVISE n=N"
//   advise           advises the configured codes again
//   active           "ACTIVE doc=<name> shapes=<count>" (text in UTF-8)
//   trigger P C      triggers cell C of the active page's shape named P (a nested run)
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/visio/vaddon.h"
#include "platform/visio/vao_running.h"
#include "platform/visio/vao_sink.h"
#include "platform/win/win_msgbox.h"

namespace {

// Puts one static add-on object into the library; it logs the host's calls, subscribes itself to
// events and carries out small text commands. Load leads to Advise, which hands the host one sink
// per event code, and events come back through HandleVisioEvent. Run passes its argument text to
// Command, which picks a handler whose outcome goes to the log and not to the host. The handlers
// share an application object fetched at first need, the events held for a later unadvise, and the
// toolbar items that a later disable works on.
const std::int16_t kDefaultCodes[] = {
    VIS_EVT_DOC_CLOSING,      VIS_EVT_PAGE_DELETING,     VIS_EVT_MARKER,
    VIS_EVT_WIN_PAGE_TURNED,  VIS_EVT_SELECTION_CHANGED, VIS_EVT_CONNECTS_ADDED,
    VIS_EVT_CONNECTS_DELETED, VIS_EVT_SHAPE_ADDED,       VIS_EVT_SHAPE_DELETING};

// The width counts digits without the prefix: 0x2c0 at width 4 gives "0x02c0". A larger value is
// not cut, and the buffer holds the longest 32-bit result, ten characters and the terminator.
std::string Hex(std::uint32_t v, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%0*x", width, v);
    return buf;
}

// Opens, appends and closes for each line, so everything logged so far is in the file even if the
// process ends abruptly. A file that cannot be opened loses the line silently and does not disturb
// the host.
void Log(const std::string& line) {
    const char* path = std::getenv("VIS_FIXTURE_LOG");
    FILE* f = (path && *path) ? std::fopen(path, "a") : stdout;
    if (!f) return;
    std::fprintf(f, "%s\n", line.c_str());
    std::fflush(f);
    // Standard output belongs to the whole process and must stay open for later lines.
    if (f != stdout) std::fclose(f);
}

// An unset or empty variable means the default codes, while "none" means an empty list. A bad item
// is logged and skipped without losing the rest: "4002,zz,2c0" gives 0x4002 and 0x02c0, and one
// BAD-EVENT-CODE line for zz.
std::vector<std::int16_t> ConfiguredCodes() {
    const char* text = std::getenv("VIS_FIXTURE_EVENTS");
    if (!text || !*text) return {std::begin(kDefaultCodes), std::end(kDefaultCodes)};
    std::vector<std::int16_t> codes;
    if (std::strcmp(text, "none") == 0) return codes;
    std::string all(text);
    std::size_t start = 0;
    // Equality is allowed so that a trailing comma still yields its empty last item, which is then
    // logged as bad. For "2c0," the second pass starts at 4, the text's length, where substr is
    // still valid and returns an empty string.
    while (start <= all.size()) {
        std::size_t comma = all.find(',', start);
        std::string item =
            all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        unsigned long v = std::strtoul(item.c_str(), &end, 16);
        // The end pointer must have reached the terminator, so "2c0h" is refused instead of being
        // read as 2c0. Codes above 0x7FFF pass and become negative in the signed type: 0x8040 is
        // stored as -32704 with the same 16 bits.
        if (!item.empty() && end && *end == '\0' && v <= 0xFFFF)
            codes.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(v)));
        else
            Log("BAD-EVENT-CODE " + item);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return codes;
}

// Called while the static add-on object is being constructed, so the variable has to be set before
// the library is loaded.
const char* AddonName() {
    const char* name = std::getenv("VIS_FIXTURE_NAME");
    return (name && *name) ? name : "Fixture";
}

// The same object is both the add-on and the handler behind each sink. Its static lifetime keeps
// the pointer given to the sinks valid for as long as the library is loaded.
class FixtureAddon : public VAddon, public VEventHandler {
  public:
    FixtureAddon() : VAddon(15, 0xFFFF, 0, 0, AddonName()) {}

    std::int32_t Load(std::uint16_t version, const VaoLoadParam* p) override {
        std::int32_t rc = VAddon::Load(version, p);
        Log("LOAD version=" + std::to_string(version) + " host=" + std::to_string(p->hostVersion));
        // Comes after the LOAD line so that the log shows the ADVISE lines following it. A failed
        // advise shows only there; the host still gets the base class's result.
        Advise();
        return rc;
    }

    std::int32_t Unload(std::int32_t code, const VaoUnloadParam* p) override {
        // The advises are left in place on purpose: the host must drop them itself.
        Log("UNLOAD code=" + std::to_string(code) + " advises=" + std::to_string(events_.size()));
        // These are members of a static object, so without clearing they would keep their host
        // objects until the library itself is torn down.
        toolbarItems_.clear();
        ui_.Clear();
        app_.Clear();
        return VAddon::Unload(code, p);
    }

    std::int32_t IsEnabled(const VaoRunParam* r) override {
        Log("ISENABLED");
        return VAddon::IsEnabled(r);
    }
    std::int32_t About(const VaoRunParam*) override {
        Log("ABOUT");
        return 0;
    }
    std::int32_t Help(const VaoRunParam*) override {
        Log("HELP");
        return 0;
    }

    // Returns 0 whatever the command did; a failure can be seen only in the log. Null arguments
    // are logged as "<null>" to tell them from empty text, then handled as an empty command that
    // matches nothing.
    std::int32_t Run(const VaoRunParam* r) override {
        std::string args = r->args ? r->args : "";
        Log("RUN args=" + (r->args ? args : std::string("<null>")));
        // A counter and not a flag, because a trigger command can bring the host back into Run
        // before the outer call ends. Depth then goes 1, 2, 1, 0, and events after the inner run
        // still count as nested.
        ++depth_;
        Command(args);
        --depth_;
        return 0;
    }

    HRESULT HandleVisioEvent(IUnknown*, std::int16_t code, IUnknown*, std::int32_t, std::int32_t,
                             IUnknown*, const VVariant&, VVariant*) override {
        // Stays 0 when no application object can be had, so the event is logged in any case.
        std::int16_t undo = 0;
        if (App()) app_.getIsUndoingOrRedoing(undo);
        // Going through the unsigned 16-bit type prevents sign extension: code 0x8040 would
        // otherwise print as 0xffff8040.
        Log("EVENT code=" + Hex(static_cast<std::uint16_t>(code), 4) +
            " undo=" + std::to_string(undo != 0) + " nested=" + std::to_string(depth_ > 0));
        return 0;
    }

  private:
    // Keeps the first application object it gets. After a failure, or after Unload has cleared it,
    // the next call asks again.
    bool App() { return app_.IsSet() || SUCCEEDED(VaoGetObject(app_)); }

    // Adds to the subscriptions already held and does not replace them; to start afresh, run
    // unadvise first.
    void Advise() {
        CVisioEventList list;
        if (!App() || FAILED(app_.getEventList(list))) {
            Log("ADVISE no-event-list");
            return;
        }
        // Codes are handled independently: a refused one is logged with its result and the loop
        // goes on.
        for (std::int16_t code : ConfiguredCodes()) {
            IUnknown* sink = nullptr;
            if (FAILED(CVisioAddonSink::Create(this, &sink))) continue;
            CVisioEvent event;
            HRESULT hr =
                list.AddAdvise(code, VVariant::MakeUnknown(sink), VBstr(u""), VBstr(u""), event);
            // Gives up the reference received from Create whether or not the advise succeeded. By
            // COM rules a subscription that needs the sink holds a reference of its own.
            sink->Release();
            Log("ADVISE " + Hex(static_cast<std::uint16_t>(code), 4) +
                " hr=" + Hex(static_cast<std::uint32_t>(hr), 8));
            if (event.IsSet()) events_.push_back(event);
        }
    }

    // The events are deleted at the host before their wrappers are dropped, and the count is
    // logged before the list is emptied, so a second unadvise reports n=0.
    void Unadvise() {
        for (const CVisioEvent& e : events_) e.Delete();
        Log("UNADVISE n=" + std::to_string(events_.size()));
        events_.clear();
    }

    void Command(const std::string& args) {
        std::string word = args.substr(0, args.find(' '));
        // The size test guards substr: for "toolbar" alone the position would be one past the end
        // and throw. Only the first blank separates, so message text keeps its own blanks.
        std::string rest = args.size() > word.size() ? args.substr(word.size() + 1) : "";
        if (word == "msgbox") {
            std::int32_t answer =
                MessageBoxA(GetActiveWindow(), rest.c_str(), GetName().c_str(), MB_OK);
            Log("MSGBOX answer=" + std::to_string(answer));
        } else if (word == "toolbar") {
            Log("TOOLBAR hr=" + Hex(static_cast<std::uint32_t>(BuildToolbar()), 8));
        } else if (word == "disable") {
            // Missing or non-numeric text becomes 0 through atoi, which Disable answers with
            // E_INVALIDARG.
            Log("DISABLE hr=" +
                Hex(static_cast<std::uint32_t>(Disable(std::atoi(rest.c_str()))), 8));
        } else if (word == "unadvise") {
            Unadvise();
        } else if (word == "advise") {
            Advise();
        } else if (word == "active") {
            Active();
        } else if (word == "trigger") {
            Trigger(rest);
        }
    }

    // Each step runs only if the one before succeeded, so the logged result belongs to the first
    // failing step. The document is given the toolbar only at the end; a failure on the way leaves
    // it without the half-built one.
    HRESULT BuildToolbar() {
        CVisioDocument doc;
        CVisioUIObject ui;
        CVisioToolbarSets sets;
        CVisioToolbarSet set;
        CVisioToolbars bars;
        CVisioToolbar bar;
        CVisioToolbarItems items;
        HRESULT hr = App() ? S_OK : E_FAIL;
        if (SUCCEEDED(hr)) hr = app_.getActiveDocument(doc);
        if (SUCCEEDED(hr)) hr = app_.getBuiltInToolbars(0, ui);
        if (SUCCEEDED(hr)) hr = ui.getToolbarSets(sets);
        if (SUCCEEDED(hr)) hr = sets.ItemAtID(VIS_UI_OBJ_SET_DRAWING, set);
        if (SUCCEEDED(hr)) hr = set.getToolbars(bars);
        if (SUCCEEDED(hr)) hr = bars.Add(bar);
        if (SUCCEEDED(hr)) hr = bar.putName(VBstr::FromAnsi(GetName()));
        if (SUCCEEDED(hr)) hr = bar.getToolbarItems(items);
        // Item wrappers from an earlier build go first, so that button numbers refer to the
        // toolbar being built.
        toolbarItems_.clear();
        const char* words[] = {"fix_a", "fix_b"};
        for (int i = 0; i < 2 && SUCCEEDED(hr); ++i) {
            CVisioToolbarItem item;
            hr = items.Add(item);
            if (FAILED(hr)) break;
            item.putTooltipText(VBstr::FromAnsi(std::string("Fixture button ") + words[i]));
            item.putAddOnName(VBstr::FromAnsi(GetName()));
            item.putAddOnArgs(VBstr::FromAnsi(words[i]));
            item.putCntrlType(VIS_CTRL_TYPE_BUTTON);
            item.putFaceID(static_cast<std::int16_t>(165 + i));
            item.putEnabled(1);
            toolbarItems_.push_back(item);
            // The separator follows the first button only and is not remembered, which keeps
            // button 2 at index 1 of the stored items.
            if (i == 0) {
                CVisioToolbarItem sep;
                hr = items.Add(sep);
                if (SUCCEEDED(hr)) sep.putCntrlType(VIS_CTRL_TYPE_SEPARATOR);
            }
        }
        if (SUCCEEDED(hr)) hr = doc.SetCustomToolbars(ui);
        // Kept for Disable, which needs this same object to push a changed item to the screen.
        if (SUCCEEDED(hr)) ui_ = ui;
        return hr;
    }

    // Buttons count from 1, and before a toolbar is built every number is refused. The item is
    // changed first and UpdateUI called second, as the update is what shows the change.
    HRESULT Disable(int button) {
        if (button < 1 || button > static_cast<int>(toolbarItems_.size())) return E_INVALIDARG;
        HRESULT hr = toolbarItems_[static_cast<std::size_t>(button - 1)].putEnabled(0);
        if (SUCCEEDED(hr)) hr = ui_.UpdateUI();
        return hr;
    }

    void Active() {
        CVisioDocument doc;
        CVisioPage page;
        CVisioShapes shapes;
        VBstr name;
        // Stays -1 when the page or its shapes cannot be had, which tells a failure from an empty
        // page with 0 shapes. The document name is looked up separately and may be logged even
        // then.
        std::int16_t count = -1;
        if (App() && SUCCEEDED(app_.getActiveDocument(doc))) doc.getName(name);
        if (App() && SUCCEEDED(app_.getActivePage(page)) && SUCCEEDED(page.getShapes(shapes)))
            shapes.getCount(count);
        Log("ACTIVE doc=" + name.ToUtf8() + " shapes=" + std::to_string(count));
    }

    // Splits at the first blank, so a shape name containing a blank cannot be given; all that
    // follows is the cell name.
    void Trigger(const std::string& rest) {
        std::string shapeName = rest.substr(0, rest.find(' '));
        std::string cellName =
            rest.size() > shapeName.size() ? rest.substr(shapeName.size() + 1) : "";
        CVisioPage page;
        CVisioShapes shapes;
        CVisioShape shape;
        CVisioCell cell;
        HRESULT hr = App() ? S_OK : E_FAIL;
        if (SUCCEEDED(hr)) hr = app_.getActivePage(page);
        if (SUCCEEDED(hr)) hr = page.getShapes(shapes);
        if (SUCCEEDED(hr))
            hr = shapes.getItem(VVariant::MakeBstr(VBstr::FromAnsi(shapeName)), shape);
        if (SUCCEEDED(hr)) hr = shape.getCells(VBstr::FromAnsi(cellName), cell);
        // The cell's formula may run this add-on again before the call returns; the inner RUN line
        // then comes before this TRIGGER line in the log.
        if (SUCCEEDED(hr)) hr = cell.Trigger();
        Log("TRIGGER hr=" + Hex(static_cast<std::uint32_t>(hr), 8));
    }

    CVisioApplication app_;
    std::vector<CVisioEvent> events_;
    CVisioUIObject ui_;
    std::vector<CVisioToolbarItem> toolbarItems_;
    int depth_ = 0;
};

FixtureAddon theAddon;

}  // namespace
