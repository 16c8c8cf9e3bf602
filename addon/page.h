// CMoxPage: one simulator page of a document, everything the add-on knows about it between two
// commands: the page-object shapes, the settings, the current scenario, the change list, the
// display flags (all in PageContext, which the drawing side works on), and the page's state,
// pending event and stopwatch.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "addon/event_subscriptions.h"
#include "drawing/page_context.h"
#include "drawing/page_services.h"
#include "platform/win/win_crt.h"

class CMoxDoc;
class CMoxAddon;
class SimWorld;

// The page states.
enum PageState : std::int32_t {
    S0_NoScenario = 0,
    S1_Playing = 1,
    S2_ContPlay = 2,
    S3_Recording = 3
};

// The page events: what the add-on object makes of a command word or a host event.
enum PageEvent : std::int32_t {
    Ev_Unused = 0,
    Ev_UnDoing,
    Ev_ReSel,
    Ev_ShapeAdd,
    Ev_ShapeDel,
    Ev_ObjsSel,
    Ev_ConAdd,
    Ev_ConDel,
    Ev_PlGotoStart,
    Ev_PlBackMajorSt,
    Ev_PlBackSeconds,
    Ev_PlBackOneSt,
    Ev_PlShowTime,
    Ev_PlFwdOneSt,
    Ev_PlFwdSeconds,
    Ev_PlFwdMajorSt,
    Ev_PlFwdToEnd,
    Ev_PlContPlay,
    Ev_ClStabTime,
    Ev_ClReset,
    Ev_ClMkTime,
    Ev_ClExtendFwd,
    Ev_ReOnOff,
    Ev_AcTickFired,
    Ev_BrTogPow,
    Ev_BrTogUseRstp,
    Ev_BrMenuHelp,
    Ev_ChAccept,
    Ev_ChCancel,
    Ev_ChDelAll,
    Ev_ChTogSegN,
    Ev_ChMenuHelp,
    kPageEventCount
};

// Classes of the selected shape.
enum SelectionClass : std::int32_t {
    SelNone = 0,
    SelSeg = 1,
    SelProbe = 2,
    SelBridge = 3,
    SelChangeList = 4,
    SelInterestingTime = 5,
};

// A settings box's value: what follows the text's last "=", leading white space removed.
// Its first character, A to Z lowered; 0 when the value is empty.
char GetSettingLetter(const CVisioShape& box);
// Its leading base-10 integer (saturated to 32 bits); 0 when there is none.
std::int32_t GetSettingNumber(const CVisioShape& box);
// The settings slot whose box a shape of this name is; false when it is none. The settings
// reader's own table decides, so that every box discovery binds has its reader row.
bool SettingsSlotOf(const CString& name, PageSlot* slot);

class CMoxPage : public PageContext, public PageServices {
  public:
    // Binds the Visio page; every slot, text, list and snapshot starts empty, the settings at
    // their defaults, the state S0_NoScenario, no scenario.
    CMoxPage(CMoxDoc* owner, const CVisioPage& visioPage);
    // Frees the scenario (back to its pool) and every change-list line; writes nothing.
    virtual ~CMoxPage();
    CMoxPage(const CMoxPage&) = delete;
    CMoxPage& operator=(const CMoxPage&) = delete;

    // --- page-object discovery (page_objects.cpp) ---
    // Binds every page object by its name prefix, resets the settings to their defaults, reads
    // the random seed, writes the version text, checks the activation icon and rewrites its
    // User row. 0 on success; a negative code (its message shown) or -1 for the icon checks.
    std::int32_t FindPageObjects() override;
    // The code's message in a message box captioned with the add-on name.
    void ShowErrorBox(std::int32_t code) const override;
    // A message box owned by the active window, captioned with the add-on name.
    void ShowMessage(const CString& text) const override;
    // A menu's help box: the text, then the about line.
    void ShowHelp(const char* text) const;

    // --- settings and readouts (settings.cpp) ---
    // Reads, normalises and rewrites every bound settings box.
    void ReadSettings() override;
    // The shown step number from the step counter box; 0 when unbound or unreadable.
    std::int32_t GetDisplayedStep() const;
    static std::int32_t ParseTimeText(const CString& text);
    // The TIME box as milliseconds; the box is not rewritten.
    std::int32_t GetTimeShapeMs() const;
    // The target box (the remembered InterestingTime box, else the TIME box) as milliseconds,
    // rewritten as "%d.%03d"; 0 and nothing written when neither is bound.
    std::int32_t GetTargetTimeMs();
    void StartStopwatch();
    // Writes the wall-clock time since StartStopwatch into the RealElapsedTime box.
    void ShowElapsedTime();
    // "%d.%02d" of whole seconds and hundredths (truncated): 1234 ms "1.23", 59 ms "0.05".
    static CString ElapsedText(std::int64_t elapsedMs);

    // --- selection (selection.cpp) ---
    // The class of the one selected shape, bound into `shape` for classes 1 to 5.
    std::int32_t ClassifySelection(CVisioShape& shape) const;

    // --- the change list in the drawing (forwards to the drawing side) ---
    void SaveChangeList();
    void LoadChangeList();
    HRESULT RelinkChangeList() override;
    void ShowChangeList();
    bool AcceptChangeListTimes();
    void WriteChangeLinesAt(std::int32_t time, std::ostream& stream) const;

    // --- the state machine (page_state_machine.cpp) ---
    // Runs the handler that the table gives for (pendingEvent, state), counting what the page's
    // scenario holds (bytesHeldElsewhere, scenarioBytes).
    void DispatchEvent();
    void IgnoreEvent() {}
    // The four state entries: each sets the state and brings the host-event subscriptions and
    // the toolbar in line with it.
    void EnterNoScenario();
    void EnterPlaying();
    void EnterContPlay();
    void EnterRecording();
    // The host-event subscriptions of the add-on that owns this page's document.
    void SubscribeEvents(const EventFlags& flags);
    // Posts a message to the add-on's continuous-play thread (none without a thread).
    void PostToIntervalThread(UINT message, WPARAM wParam, LPARAM lParam);

    // Host-event handlers.
    void OnVisioEventInContPlay();
    void OnReSelNoScenario();
    void OnReSelPlaying();
    void OnReSelRecording();
    void OnSelectionNoScenario();
    void OnSelection();
    void OnConnectionChange();
    void OnConnectionChangeRecording();
    // Classifies the selection, remembers a selected InterestingTime box (forgetting the one
    // before) and rebuilds the menu of a selected Bridge or ChangeList; returns the class.
    std::int32_t SelectionWithMenus(CVisioShape& selected);

    // --- play (play_handlers.cpp) ---
    void OnPlayGotoStart();
    void OnPlayBackMajorStep();
    void OnPlayBackSeconds();
    void OnPlayBackOneStep();
    void OnPlayShowTime();
    void OnPlayFwdOneStep();
    void OnPlayFwdSeconds();
    void OnPlayFwdMajorStep();
    void OnPlayFwdToEnd();
    void OnPlayContPlay();
    void OnContPlayStop();
    void OnTickFired();

    // --- calculate (calculate_handlers.cpp) ---
    void OnCalcStabTimeNoScenario();
    void OnCalcMkTimeNoScenario();
    void OnCalcStabTime();
    void OnCalcMkTime();
    void OnCalcReset();
    void OnCalcExtendFwd();
    // The target time: the remembered InterestingTime box, else the TIME box; the TIME box when
    // the remembered box is the stability-time box and reads 0.
    std::int32_t GetCalculateTargetMs();

    // --- record mode (record_handlers.cpp) ---
    void OnRecordOn();
    void OnRecordOff();

    // --- the Bridge menu (bridge_menu_handlers.cpp) ---
    void OnBrTogPowNoScenario();
    void OnBrTogPow();
    void OnBrTogPowRecording();
    void OnBrTogUseRstpNoScenario();
    void OnBrTogUseRstp();
    void OnBrMenuHelp();
    // The selected Bridge group's look toggled; nothing for any other selection.
    void ToggleSelectedBridgeRstp() const;
    void ToggleSelectedBridgePower() const;

    // --- the Change List menu (change_list_handlers.cpp) ---
    // Binds the ChangeList slot to the page's first shape named "ChangeList..."; keeps what it
    // held when there is none.
    void FindChangeListShape();
    void OnChAcceptNoScenario();
    void OnChAccept();
    void OnChCancelNoScenario();
    void OnChCancel();
    void OnChDelAllNoScenario();
    void OnChDelAll();
    void OnChTogSegNNoScenario();
    void OnChTogSegN();
    void OnChMenuHelp();

    // --- right-click menus (forwards to the drawing side) ---
    void InstallBridgeMenu(const CVisioShape& bridge) const;
    void InstallChangeListMenu(const CVisioShape& changeList) const;
    void InstallAllMenus() const;

    // --- the drawing side's calculation and display (page_drawing.cpp) ---
    std::int32_t BuildScenario();
    std::int32_t Calculate(std::int32_t mode, std::int32_t targetMs);
    std::int32_t CalculateWithResultsFile();
    void Redisplay();
    void ApplyChangesToTarget();
    void ShowPortProbe();
    // Record mode's snapshot of a segment's two ends.
    void SnapshotSegmentEnds(const CVisioShape& segment, CSegTermMov& begin, CSegTermMov& end);

    CMoxDoc* owner = nullptr;  // not owned
    CrtTimeb stopwatch;
    std::int32_t state = S0_NoScenario;
    std::int32_t pendingEvent = 0;  // Ev_Unused until the add-on object sets one
    // Bytes of simulation objects that the page's scenario holds, as of the end of the page's
    // last command.
    std::int64_t scenarioBytes = 0;
};
