// The add-on object: load and unload, command dispatch, host events.
#include "addon/addon_object.h"

#include "addon/host_services.h"
#include "addon/one_interval_thread.h"
#include "drawing/host_collection.h"
#include "drawing/shape_access.h"
#include "platform/visio/vis_const.h"
#include "platform/win/win_msgbox.h"
#include "platform/win/win_thread.h"
#include "shared/names.h"
#include "shared/prefix.h"

namespace {

// How a command word is recognised: the whole argument text, or its end (the words that cell
// formulas pass may follow other text).
enum class Match { Whole, End };

struct CommandWord {
    const CString* word;
    Match match;
    std::int32_t event;
};

// Tested in this order; the first match gives the page event. The first fifteen are the
// toolbar's buttons in toolbar order.
const CommandWord kCommandWords[] = {
    {&names::CmdPlay_GotoStart, Match::Whole, Ev_PlGotoStart},
    {&names::CmdPlay_BackMajorStep, Match::Whole, Ev_PlBackMajorSt},
    {&names::CmdPlay_BackSeconds, Match::Whole, Ev_PlBackSeconds},
    {&names::CmdPlay_BackOneStep, Match::Whole, Ev_PlBackOneSt},
    {&names::CmdPlay_ShowTime, Match::Whole, Ev_PlShowTime},
    {&names::CmdPlay_FwdOneStep, Match::Whole, Ev_PlFwdOneSt},
    {&names::CmdPlay_FwdSeconds, Match::Whole, Ev_PlFwdSeconds},
    {&names::CmdPlay_FwdMajorStep, Match::Whole, Ev_PlFwdMajorSt},
    {&names::CmdPlay_FwdToEnd, Match::Whole, Ev_PlFwdToEnd},
    {&names::CmdPlay_ContPlay, Match::Whole, Ev_PlContPlay},
    {&names::CmdCalc_StabTime, Match::Whole, Ev_ClStabTime},
    {&names::CmdCalc_Reset, Match::Whole, Ev_ClReset},
    {&names::CmdCalc_MkTime, Match::Whole, Ev_ClMkTime},
    {&names::CmdCalc_ExtendFwd, Match::Whole, Ev_ClExtendFwd},
    {&names::CmdRec_OnOff, Match::Whole, Ev_ReOnOff},
    {&names::CmdAction_TickFired, Match::End, Ev_AcTickFired},
    {&names::CmdBridge_TogPower, Match::End, Ev_BrTogPow},
    {&names::CmdBridge_TogRstRstp, Match::End, Ev_BrTogUseRstp},
    {&names::CmdBridge_MenuHelp, Match::End, Ev_BrMenuHelp},
    {&names::CmdChgL_AcceptChanges, Match::End, Ev_ChAccept},
    {&names::CmdChgL_RestoreOld, Match::End, Ev_ChCancel},
    {&names::CmdChgL_DeleteAll, Match::End, Ev_ChDelAll},
    {&names::CmdChgL_TogSegNumbs, Match::End, Ev_ChTogSegN},
    {&names::CmdChgL_MenuHelp, Match::End, Ev_ChMenuHelp},
};

// The words of the host's document commands, accepted and ignored.
const CString* const kDocumentWords[] = {&names::CmdDoc_Open, &names::CmdDoc_Create,
                                         &names::CmdDoc_Close};

bool Matches(const CommandWord& entry, const std::string& text) {
    const std::string& word = entry.word->Str();
    if (entry.match == Match::Whole || text.size() <= word.size()) return text == word;
    return text.compare(text.size() - word.size(), word.size(), word) == 0;
}

// The shown text keeps its typo ("Toorbar"): users' notes and scripts quote it.
const char kUnknownCommandFormat[] = "Sys Err, unknown Toorbar Cmd received  %s,  %08x";

const char kAboutText[] =
    "Quorin simulates the Rapid Spanning Tree Protocol (IEEE 802.1D-2004 clause 17) on the "
    "bridged network drawn on the page.";
const char kHelpText[] = "Code to jump to this VSL's help file is missing.";

// Holds the add-on's re-entrancy count up while a call runs, and puts it back on every way
// out, an exception thrown through the call included: a count left up would make the add-on
// ignore every later command of the session.
class ReentrancyGuard {
  public:
    explicit ReentrancyGuard(std::int32_t& count) : count_(count) { ++count_; }
    ~ReentrancyGuard() { --count_; }
    ReentrancyGuard(const ReentrancyGuard&) = delete;
    ReentrancyGuard& operator=(const ReentrancyGuard&) = delete;

  private:
    std::int32_t& count_;
};

// How long Unload lets the timer thread take to end: the library is closed soon after, and a
// thread still running its code then would crash the host.
constexpr DWORD kThreadQuitWaitMs = 2000;

}  // namespace

CMoxAddon::CMoxAddon() : VAddon(15, 0xFFFF, 0, 0, AddonName.GetString()) {}

CMoxAddon::~CMoxAddon() {
    currentPage_ = nullptr;
    docs_.DeleteAll();
}

std::int32_t CMoxAddon::IsEnabled(const VaoRunParam* request) {
    return VAddon::IsEnabled(request);
}

std::int32_t CMoxAddon::CommandEvent(const CString& text) {
    for (const CommandWord& entry : kCommandWords) {
        if (Matches(entry, text.Str())) return entry.event;
    }
    return Ev_Unused;
}

std::int32_t CMoxAddon::Run(const VaoRunParam* request) {
    if (reentrancy_ != 0) return 0;
    const ReentrancyGuard guard(reentrancy_);
    CVisioApplication application;
    if (FAILED(GetVisioApplication(application))) return 0;
    CString text(request && request->args ? request->args : "");
    bool documentWord = false;
    for (const CString* word : kDocumentWords) documentWord = documentWord || text == *word;
    if (!documentWord && currentPage_) {
        std::int32_t event = CommandEvent(text);
        if (event == Ev_Unused) {
            // The argument text is shown through "%s", never used as a format; the number is
            // its length, a defined value.
            CString message;
            message.Format(kUnknownCommandFormat, text, static_cast<std::uint32_t>(text.GetLength()));
            MessageBoxA(GetActiveWindow(), message, AddonName, MB_OK);
        } else {
            DispatchToCurrentPage(event);
        }
    }
    return 0;
}

std::int32_t CMoxAddon::About(const VaoRunParam*) {
    MessageBoxA(GetActiveWindow(), kAboutText, CString("About ") + AddonName, MB_OK);
    return 0;
}

std::int32_t CMoxAddon::Help(const VaoRunParam*) {
    MessageBoxA(GetActiveWindow(), kHelpText, AddonName + " Help", MB_OK);
    return 0;
}

std::int32_t CMoxAddon::Load(std::uint16_t version, const VaoLoadParam* callback) {
    std::int32_t result = VAddon::Load(version, callback);
    SetEventSubscriptions(kEventsDefault);
    CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(COneIntervalThread));
    thread_ = static_cast<COneIntervalThread*>(thread);
    return result;
}

std::int32_t CMoxAddon::Unload(std::int32_t code, const VaoUnloadParam* callback) {
    currentPage_ = nullptr;
    docs_.DeleteAll();
    if (thread_) {
        DWORD id = thread_->m_nThreadID;
        PostThreadMessageA(id, WM_QUIT, 0, 0);
        thread_ = nullptr;  // it deletes itself when its thread ends
        Sleep(10);
        winos_wait_thread_exit(id, kThreadQuitWaitMs);
    }
    // The subscriptions stay (the host drops them with the add-on); the holders and the cached
    // application let go of the host's objects now, so that nothing of this host is held on
    // to should the library be loaded into another.
    ReleaseEventHolders();
    ForgetVisioApplication();
    return VAddon::Unload(code, callback);
}

std::int32_t CMoxAddon::Broadcast(const VaoBroadcastParam* message) {
    return VAddon::Broadcast(message);
}

HINSTANCE CMoxAddon::GetModuleState() { return VAddon::GetModuleState(); }

void CMoxAddon::PostToIntervalThread(UINT message, WPARAM wParam, LPARAM lParam) const {
    if (thread_) PostThreadMessageA(thread_->m_nThreadID, message, wParam, lParam);
}

void CMoxAddon::DispatchToCurrentPage(std::int32_t event) {
    currentPage_->pendingEvent = event;
    currentPage_->DispatchEvent();
}

void CMoxAddon::ForgetCurrentPage() {
    currentPage_ = nullptr;
    SubscribeDefaultEvents();
}

HRESULT CMoxAddon::HandleVisioEvent(IUnknown*, std::int16_t code, IUnknown*, std::int32_t,
                                    std::int32_t, IUnknown* subject, const VVariant&, VVariant*) {
    if (reentrancy_ != 0) return 0;
    const ReentrancyGuard guard(reentrancy_);
    std::int32_t event = Ev_Unused;
    switch (code) {
        case VIS_EVT_DOC_CLOSING:
            OnDocClosing(subject);
            break;
        case VIS_EVT_PAGE_DELETING:
            OnPageDeleting(subject);
            break;
        case VIS_EVT_MARKER:
        case VIS_EVT_WIN_PAGE_TURNED:
            event = OnPageShown();
            break;
        default:
            event = OtherEvent(code);
            break;
    }
    if (event != Ev_Unused && currentPage_) DispatchToCurrentPage(event);
    return 0;
}

void CMoxAddon::OnDocClosing(IUnknown* subject) {
    CMoxDoc* doc = docs_.FindDocBySubject(subject);
    if (!doc) return;
    if (currentPage_ && currentPage_->owner == doc) ForgetCurrentPage();
    docs_.Remove(doc);
    delete doc;
}

void CMoxAddon::OnPageDeleting(IUnknown* subject) {
    CMoxPage* page = docs_.FindPageBySubject(subject);
    if (!page) return;
    if (page == currentPage_) ForgetCurrentPage();
    page->owner->pages.Remove(page);
    delete page;
}

std::int32_t CMoxAddon::OnPageShown() {
    CVisioPage page;
    CVisioDocument document;
    bool isSimulator = false;
    GetActiveDocPage(page, document, isSimulator);
    // Turning away ends continuous play; the page is left playing.
    if (currentPage_ && currentPage_->state == S2_ContPlay) currentPage_->OnContPlayStop();
    if (currentPage_) ForgetCurrentPage();
    if (!isSimulator) return Ev_Unused;
    CMoxDoc* doc = docs_.FindDoc(document);
    if (!doc) {
        doc = new CMoxDoc(this, document);
        docs_.AddHead(doc);
    }
    CMoxPage* pageObject = doc->pages.FindPage(page);
    if (!pageObject) {
        pageObject = new CMoxPage(doc, page);
        doc->pages.AddHead(pageObject);
    }
    currentPage_ = pageObject;
    return Ev_ReSel;
}

std::int32_t CMoxAddon::OtherEvent(std::int16_t code) {
    CVisioApplication application;
    std::int16_t undoing = 0;
    if (SUCCEEDED(GetVisioApplication(application)) &&
        SUCCEEDED(application.getIsUndoingOrRedoing(undoing)) && undoing != 0) {
        return Ev_UnDoing;
    }
    switch (code) {
        case VIS_EVT_SELECTION_CHANGED:
            return Ev_ObjsSel;
        case VIS_EVT_CONNECTS_ADDED:
            return Ev_ConAdd;
        case VIS_EVT_CONNECTS_DELETED:
            return Ev_ConDel;
        case VIS_EVT_SHAPE_ADDED:
            return Ev_ShapeAdd;
        case VIS_EVT_SHAPE_DELETING:
            return Ev_ShapeDel;
        default:
            return Ev_Unused;
    }
}

HRESULT CMoxAddon::GetActiveDocPage(CVisioPage& page, CVisioDocument& document,
                                    bool& isSimulator) {
    isSimulator = false;
    CVisioApplication application;
    HRESULT hr = GetVisioApplication(application);
    if (FAILED(hr)) return hr;
    hr = application.getActiveDocument(document);
    if (FAILED(hr) || !document.IsSet()) return hr;
    VBstr name;
    hr = document.getName(name);
    CString lowered = CString::FromWide(name.Text());
    lowered.MakeLower();
    if (SUCCEEDED(hr) && lowered.Find(names::QuorinLower) >= 0) {
        hr = application.getActivePage(page);
        if (FAILED(hr) || !page.IsSet()) return hr;
        isSimulator = true;
    }
    // Only a page of a simulator document was fetched above, so the icon search can only
    // confirm what the name decided.
    isSimulator = PageHasActivationIcon(page) || isSimulator;
    return hr;
}

bool PageHasActivationIcon(const CVisioPage& page) {
    CVisioApplication application;
    if (FAILED(GetVisioApplication(application))) return false;
    CVisioShapes shapes;
    std::int16_t count = 0;
    if (FAILED(page.getShapes(shapes)) || !shapes.IsSet() || FAILED(shapes.getCount(count))) {
        return false;
    }
    bool found = false;
    ForEachShape(shapes, count, [&](const CVisioShape& shape) {
        const CString name = ShapeName(shape);
        found = StartsWith(name, names::UlvoActivationIcon) ||
                StartsWith(name, names::QuenbyActivationIcon);
        return !found;
    });
    return found;
}
