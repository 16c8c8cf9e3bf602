// Documents and their toolbar.
#include "addon/document.h"

#include "addon/host_services.h"
#include "platform/visio/vis_const.h"
#include "shared/names.h"

namespace {

// One toolbar item; a separator has no command word.
struct ToolbarEntry {
    const char* tooltip;
    // Points at the shared command word, or is null for a separator. WriteItem and BuildToolbar
    // both use the null test to tell the two kinds of item apart.
    const CString* word;
    std::int16_t controlType;
    std::int16_t face;
    // Only the state the item is created with; from then on EnableButtons sets it from the page's
    // flags.
    bool enabled;
};

// The two looks of the Calculate-to-stability button (button 11).
constexpr std::int16_t kFaceFromShownTime = 165;
// Used twice: as the button's first tooltip in kToolbar and again when EnableButtons returns the
// button to its from-start look.
const char kTooltipFromStart[] =
    "Calculate - from the start, to stability and display the selected TIME";
const char kTooltipFromShownTime[] =
    "Calculate - from the displayed time (now), to stability and re-display the selected TIME";

// The eighteen items in toolbar order. The texts are shown to users as they stand ("calcualtion"
// included).
const ToolbarEntry kToolbar[] = {
    {"Play - Show start", &names::CmdPlay_GotoStart, VIS_CTRL_TYPE_BUTTON, 159, false},
    {"Play - Back to state change", &names::CmdPlay_BackMajorStep, VIS_CTRL_TYPE_BUTTON, 175,
     false},
    {"Play - Back 'x' msecs", &names::CmdPlay_BackSeconds, VIS_CTRL_TYPE_BUTTON, 175, false},
    {"Play - Back a step", &names::CmdPlay_BackOneStep, VIS_CTRL_TYPE_BUTTON, 175, false},
    {"Play - Show at TIME, use nearest step", &names::CmdPlay_ShowTime, VIS_CTRL_TYPE_BUTTON, 186,
     false},
    {"Play - Fwd a step", &names::CmdPlay_FwdOneStep, VIS_CTRL_TYPE_BUTTON, 176, false},
    {"Play - Fwd 'x' msecs", &names::CmdPlay_FwdSeconds, VIS_CTRL_TYPE_BUTTON, 176, false},
    {"Play - Fwd to state change", &names::CmdPlay_FwdMajorStep, VIS_CTRL_TYPE_BUTTON, 176,
     false},
    {"Play - Fwd show end", &names::CmdPlay_FwdToEnd, VIS_CTRL_TYPE_BUTTON, 191, false},
    {nullptr, nullptr, VIS_CTRL_TYPE_SEPARATOR, 0, false},
    {"CP - Continuous Play", &names::CmdPlay_ContPlay, VIS_CTRL_TYPE_BUTTON_STATE, 108, true},
    {nullptr, nullptr, VIS_CTRL_TYPE_SEPARATOR, 0, false},
    {kTooltipFromStart, &names::CmdCalc_StabTime, VIS_CTRL_TYPE_BUTTON, 166, false},
    {"Reset - so requiring 'from start' calcualtion", &names::CmdCalc_Reset, VIS_CTRL_TYPE_BUTTON,
     28, false},
    {"Calculate - to TIME, ensure that it exists as a step", &names::CmdCalc_MkTime,
     VIS_CTRL_TYPE_BUTTON, 186, false},
    {"Calculate - Forward one step, from 'now' time", &names::CmdCalc_ExtendFwd,
     VIS_CTRL_TYPE_BUTTON, 174, false},
    {nullptr, nullptr, VIS_CTRL_TYPE_SEPARATOR, 0, false},
    {"Record Mode - On/Off", &names::CmdRec_OnOff, VIS_CTRL_TYPE_BUTTON_STATE, 163, false},
};

// Buttons by number (1-based) in the button array.
constexpr std::size_t Button(std::int32_t number) { return static_cast<std::size_t>(number - 1); }

std::int16_t HostBool(bool value) { return value ? VIS_TRUE : VIS_FALSE; }

// Button 10 (continuous play) and button 15 (record) show a pressed state.
std::int16_t PressedState(bool pressed) { return pressed ? VIS_TRUE : VIS_FALSE; }

// Sets a new item's properties in their order: a separator's control type and priority, a
// button's tooltip, add-on name, command word, control type, priority, face and enabled state.
// False at the first write that fails, which ends the build there.
bool WriteItem(const CVisioToolbarItem& item, const ToolbarEntry& entry) {
    // A separator leaves here, before its null tooltip and word could be read.
    if (!entry.word) {
        return SUCCEEDED(item.putCntrlType(entry.controlType)) && SUCCEEDED(item.putPriority(1));
    }
    // The && chain keeps the writes in order and skips the rest after a failure.
    return SUCCEEDED(item.putTooltipText(VBstr::FromAnsi(entry.tooltip))) &&
           SUCCEEDED(item.putAddOnName(VBstr::FromAnsi(AddonName.Str()))) &&
           SUCCEEDED(item.putAddOnArgs(VBstr::FromAnsi(entry.word->Str()))) &&
           SUCCEEDED(item.putCntrlType(entry.controlType)) && SUCCEEDED(item.putPriority(1)) &&
           SUCCEEDED(item.putFaceID(entry.face)) &&
           SUCCEEDED(item.putEnabled(HostBool(entry.enabled)));
}

}  // namespace

// No toolbar is built here; the first EnableButtons call does that, since uiObject_ starts out
// unset.
CMoxDoc::CMoxDoc(CMoxAddon* ownerAddon, const CVisioDocument& visioDocument)
    : owner(ownerAddon), document(visioDocument) {}

// Lets go of the item holders before the UI object they came from, then deletes the pages, which
// the document owns. Whoever deletes a document must first drop a current page belonging to it, as
// CMoxAddon::OnDocClosing does.
CMoxDoc::~CMoxDoc() {
    for (CVisioToolbarItem& button : buttons_) button.Clear();
    uiObject_.Clear();
    pages.DeleteAll();
}

// Walks from the UI object down to the drawing window's toolbar set, adds one toolbar there, fills
// it from kToolbar and gives the result to the document. The button holders are filled on the way,
// for EnableButtons to use.
void CMoxDoc::BuildToolbar() {
    CVisioApplication application;
    if (FAILED(GetVisioApplication(application))) return;
    // A custom set that cannot be read ends the build, the UI object unbound, so that the next
    // button update tries again; only an application without custom toolbars takes the built-in
    // ones.
    if (FAILED(application.getCustomToolbars(uiObject_))) {
        uiObject_.Clear();
        return;
    }
    // Reached only when the custom toolbars were read without error, so an unset holder here means
    // that the application has none.
    if (!uiObject_.IsSet()) application.getBuiltInToolbars(0, uiObject_);
    if (!uiObject_.IsSet()) return;

    CVisioToolbarSets sets;
    CVisioToolbarSet set;
    CVisioToolbars toolbars;
    CVisioToolbar toolbar;
    CVisioToolbarItems items;
    // Each call fills the holder that the next one is made on, so the order of the tests matters:
    // success and IsSet are both checked before a holder is used. From here on uiObject_ stays
    // bound on an early return, and EnableButtons then does not build again.
    if (FAILED(uiObject_.getToolbarSets(sets)) || !sets.IsSet() ||
        FAILED(sets.ItemAtID(VIS_UI_OBJ_SET_DRAWING, set)) || !set.IsSet() ||
        FAILED(set.getToolbars(toolbars)) || !toolbars.IsSet() || FAILED(toolbars.Add(toolbar)) ||
        !toolbar.IsSet()) {
        return;
    }
    if (FAILED(toolbar.putName(VBstr::FromAnsi(AddonName.Str())))) return;
    if (FAILED(toolbar.putVisible(1)) || FAILED(toolbar.putPosition(1))) return;
    if (FAILED(toolbar.getToolbarItems(items)) || !items.IsSet()) return;

    // Counts buttons, not items, so that separators leave no gaps in buttons_. Continuous play is
    // the eleventh item but button 10, at index 9; record is the eighteenth item but button 15, at
    // index 14.
    std::size_t button = 0;
    for (const ToolbarEntry& entry : kToolbar) {
        CVisioToolbarItem item;
        // A failure ends the build before the toolbars reach the document; holders stored so far
        // stay set.
        if (FAILED(items.Add(item)) || !item.IsSet() || !WriteItem(item, entry)) return;
        if (entry.word) buttons_[button++] = item;
    }
    // Done last, so that the document receives the toolbar only once it is complete.
    document.SetCustomToolbars(uiObject_);
}

// Brings the toolbar in line with the page's flags, building it first if there is no UI object
// yet. Buttons without a holder are skipped, so a build that stopped early does no harm here.
void CMoxDoc::EnableButtons(const ButtonFlags& flags) {
    if (!uiObject_.IsSet()) BuildToolbar();
    auto enable = [this](std::int32_t number, bool on) {
        const CVisioToolbarItem& b = buttons_[Button(number)];
        if (b.IsSet()) b.putEnabled(HostBool(on));
    };
    // Flags 0 to 9 belong to buttons 1 to 10 in order; the later buttons take theirs by name.
    for (std::int32_t number = 1; number <= 10; ++number) enable(number, flags.set[number - 1]);
    // Pressed and enabled are separate properties: the loop above has already set whether button
    // 10 can be used.
    if (const CVisioToolbarItem& b = buttons_[Button(10)]; b.IsSet()) {
        b.putState(PressedState(flags.set[FlagContPlayPressed]));
    }
    if (const CVisioToolbarItem& b = buttons_[Button(11)]; b.IsSet()) {
        bool fromStart = flags.set[FlagStabTimeFromStart];
        // From the start gives 165 + 1 = 166, the face kToolbar creates the button with; from the
        // shown time gives 165.
        b.putFaceID(static_cast<std::int16_t>(kFaceFromShownTime + (fromStart ? 1 : 0)));
        b.putTooltipText(VBstr::FromAnsi(fromStart ? kTooltipFromStart : kTooltipFromShownTime));
        b.putEnabled(HostBool(flags.set[FlagStabTimeEnabled]));
    }
    enable(12, flags.set[FlagResetEnabled]);
    enable(13, flags.set[FlagMkTimeEnabled]);
    enable(14, flags.set[FlagExtendFwdEnabled]);
    enable(15, flags.set[FlagRecordEnabled]);
    if (const CVisioToolbarItem& b = buttons_[Button(15)]; b.IsSet()) {
        b.putState(PressedState(flags.set[FlagRecordPressed]));
    }
    // One update after all the writes makes the host show them together.
    if (uiObject_.IsSet()) uiObject_.UpdateUI();
}

CMoxDoc* CMoxDocList::FindDoc(const CVisioDocument& doc) const {
    return FindDocBySubject(doc.GetUnknown());
}

// Compares interface pointers, not names, so two documents with the same name stay distinct.
// Returns null for a document the add-on has no object for, which callers must expect.
CMoxDoc* CMoxDocList::FindDocBySubject(const IUnknown* subject) const {
    for (POSITION pos = GetHeadPosition(); pos;) {
        CMoxDoc* doc = GetNext(pos);
        if (doc->document.GetUnknown() == subject) return doc;
    }
    return nullptr;
}

// Searches the pages of each document in turn. The page found stays owned by its document's list,
// so a caller that deletes it must first remove it through page->owner.
CMoxPage* CMoxDocList::FindPageBySubject(const IUnknown* subject) const {
    for (POSITION pos = GetHeadPosition(); pos;) {
        if (CMoxPage* page = GetNext(pos)->pages.FindPageBySubject(subject)) return page;
    }
    return nullptr;
}

// Only unlinks the document; deleting it is left to the caller. A document that is not in the list
// is ignored.
void CMoxDocList::Remove(const CMoxDoc* doc) {
    if (POSITION pos = Find(const_cast<CMoxDoc*>(doc))) RemoveAt(pos);
}

// Each document leaves the list before it is deleted, so the list never holds a dead pointer, and
// a second call finds it empty. Pages go with their documents, which is why CMoxAddon clears
// currentPage_ first.
void CMoxDocList::DeleteAll() {
    while (!IsEmpty()) delete RemoveHead();
}
