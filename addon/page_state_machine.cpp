// The page's state machine: one handler per (event, state), the four state entries, and the
// handlers of the host's own events.
#include <array>

#include "addon/addon_object.h"
#include "addon/document.h"
#include "addon/one_interval_thread.h"
#include "addon/page.h"
#include "engine/class_pool.h"
#include "engine/sim_scenario.h"
#include "engine/sim_world.h"

namespace {

using Handler = void (CMoxPage::*)();

// The event number is stored although the row's index already implies it, so that RowsInEventOrder
// can compare the two at compile time. The array index is the numeric value of the page's state.
struct HandlerRow {
    std::int32_t event;
    std::array<Handler, 4> inState;  // S0_NoScenario, S1_Playing, S2_ContPlay, S3_Recording
};

constexpr Handler Ignore = &CMoxPage::IgnoreEvent;
constexpr Handler ToS0 = &CMoxPage::EnterNoScenario;
constexpr Handler InCp = &CMoxPage::OnVisioEventInContPlay;
constexpr Handler BrHelp = &CMoxPage::OnBrMenuHelp;
constexpr Handler ChHelp = &CMoxPage::OnChMenuHelp;

// DispatchEvent calls the chosen entry without a null test, so a pair with nothing to do holds
// Ignore rather than an empty pointer. For example, Ev_ConAdd runs OnConnectionChange in
// S1_Playing, but OnConnectionChangeRecording in S3_Recording, where the edit is recorded and the
// scenario can stay.
constexpr HandlerRow kHandlers[kPageEventCount] = {
    {Ev_Unused, {Ignore, Ignore, Ignore, Ignore}},
    {Ev_UnDoing, {Ignore, ToS0, InCp, ToS0}},
    {Ev_ReSel,
     {&CMoxPage::OnReSelNoScenario, &CMoxPage::OnReSelPlaying, InCp, &CMoxPage::OnReSelRecording}},
    {Ev_ShapeAdd, {Ignore, ToS0, InCp, ToS0}},
    {Ev_ShapeDel, {Ignore, ToS0, InCp, ToS0}},
    {Ev_ObjsSel,
     {&CMoxPage::OnSelectionNoScenario, &CMoxPage::OnSelection, InCp, &CMoxPage::OnSelection}},
    {Ev_ConAdd,
     {&CMoxPage::OnConnectionChange, &CMoxPage::OnConnectionChange, InCp,
      &CMoxPage::OnConnectionChangeRecording}},
    {Ev_ConDel,
     {Ignore, &CMoxPage::OnConnectionChange, InCp, &CMoxPage::OnConnectionChangeRecording}},
    {Ev_PlGotoStart, {Ignore, &CMoxPage::OnPlayGotoStart, Ignore, Ignore}},
    {Ev_PlBackMajorSt, {Ignore, &CMoxPage::OnPlayBackMajorStep, Ignore, Ignore}},
    {Ev_PlBackSeconds, {Ignore, &CMoxPage::OnPlayBackSeconds, Ignore, Ignore}},
    {Ev_PlBackOneSt, {Ignore, &CMoxPage::OnPlayBackOneStep, Ignore, Ignore}},
    {Ev_PlShowTime, {Ignore, &CMoxPage::OnPlayShowTime, Ignore, Ignore}},
    {Ev_PlFwdOneSt, {Ignore, &CMoxPage::OnPlayFwdOneStep, Ignore, Ignore}},
    {Ev_PlFwdSeconds, {Ignore, &CMoxPage::OnPlayFwdSeconds, Ignore, Ignore}},
    {Ev_PlFwdMajorSt, {Ignore, &CMoxPage::OnPlayFwdMajorStep, Ignore, Ignore}},
    {Ev_PlFwdToEnd, {Ignore, &CMoxPage::OnPlayFwdToEnd, Ignore, Ignore}},
    {Ev_PlContPlay, {Ignore, &CMoxPage::OnPlayContPlay, &CMoxPage::OnContPlayStop, Ignore}},
    {Ev_ClStabTime,
     {&CMoxPage::OnCalcStabTimeNoScenario, &CMoxPage::OnCalcStabTime, Ignore, Ignore}},
    {Ev_ClReset, {Ignore, &CMoxPage::OnCalcReset, Ignore, Ignore}},
    {Ev_ClMkTime, {&CMoxPage::OnCalcMkTimeNoScenario, &CMoxPage::OnCalcMkTime, Ignore, Ignore}},
    {Ev_ClExtendFwd, {Ignore, &CMoxPage::OnCalcExtendFwd, Ignore, Ignore}},
    {Ev_ReOnOff, {Ignore, &CMoxPage::OnRecordOn, Ignore, &CMoxPage::OnRecordOff}},
    {Ev_AcTickFired, {Ignore, Ignore, &CMoxPage::OnTickFired, Ignore}},
    {Ev_BrTogPow,
     {&CMoxPage::OnBrTogPowNoScenario, &CMoxPage::OnBrTogPow, &CMoxPage::OnBrTogPow,
      &CMoxPage::OnBrTogPowRecording}},
    {Ev_BrTogUseRstp,
     {&CMoxPage::OnBrTogUseRstpNoScenario, &CMoxPage::OnBrTogUseRstp, &CMoxPage::OnBrTogUseRstp,
      &CMoxPage::OnBrTogUseRstp}},
    {Ev_BrMenuHelp, {BrHelp, BrHelp, BrHelp, BrHelp}},
    {Ev_ChAccept,
     {&CMoxPage::OnChAcceptNoScenario, &CMoxPage::OnChAccept, &CMoxPage::OnChAccept,
      &CMoxPage::OnChAccept}},
    {Ev_ChCancel,
     {&CMoxPage::OnChCancelNoScenario, &CMoxPage::OnChCancel, &CMoxPage::OnChCancel,
      &CMoxPage::OnChCancel}},
    {Ev_ChDelAll,
     {&CMoxPage::OnChDelAllNoScenario, &CMoxPage::OnChDelAll, &CMoxPage::OnChDelAll,
      &CMoxPage::OnChDelAll}},
    {Ev_ChTogSegN,
     {&CMoxPage::OnChTogSegNNoScenario, &CMoxPage::OnChTogSegN, &CMoxPage::OnChTogSegN,
      &CMoxPage::OnChTogSegN}},
    {Ev_ChMenuHelp, {ChHelp, ChHelp, ChHelp, ChHelp}},
};

// Each row sits at its event's index.
constexpr bool RowsInEventOrder() {
    for (std::int32_t i = 0; i < kPageEventCount; ++i) {
        // A row left out at the end is filled with zeros, so its event 0 differs from its index
        // and fails here too.
        if (kHandlers[i].event != i) return false;
    }
    return true;
}

}  // namespace

// Only a page's own commands make and free the objects of its scenario, and nothing else keeps
// any between commands: what the count of objects in use grows or shrinks by during a command
// is the page's scenario's.
void CMoxPage::DispatchEvent() {
    // Bytes not owned by this page's scenario. With 1000 in use and scenarioBytes 300, elsewhere
    // is 700; if the handler leaves 1200 in use, scenarioBytes becomes 500.
    const std::int64_t elsewhere = ClassPool::BytesInUse() - scenarioBytes;
    // Set before the handler runs, so the handler sees the figure for the current command. The
    // state is also read before the call, so a handler that changes it affects only the next
    // event.
    bytesHeldElsewhere = elsewhere;
    (this->*kHandlers[pendingEvent].inState[static_cast<std::size_t>(state)])();
    scenarioBytes = ClassPool::BytesInUse() - elsewhere;
}

void CMoxPage::SubscribeEvents(const EventFlags& flags) {
    owner->owner->SetEventSubscriptions(flags);
}

void CMoxPage::PostToIntervalThread(UINT message, WPARAM wParam, LPARAM lParam) {
    owner->owner->PostToIntervalThread(message, wParam, lParam);
}

// --- state entries ---

void CMoxPage::EnterNoScenario() {
    // The old state must be tested before it is overwritten below, since only continuous play has
    // an interval to stop.
    if (state == S2_ContPlay) PostToIntervalThread(UM_STOP_INTERVAL, 0, 0);
    state = S0_NoScenario;
    delete scenario;  // back to its pool; also what a failed build left behind
    // Entry can happen again with no scenario, as when a connection is added in S0_NoScenario; the
    // null pointer makes the next delete do nothing.
    scenario = nullptr;
    SubscribeEvents(kEventsNoScenario);
    owner->EnableButtons(kButtonsNoScenario);
}

// Does not stop the timer thread itself. OnContPlayStop posts the stop before coming here, and
// OnTickFired comes here without asking for another interval.
void CMoxPage::EnterPlaying() {
    state = S1_Playing;
    SubscribeEvents(kEventsAll);
    owner->EnableButtons(kButtonsPlaying);
}

void CMoxPage::EnterContPlay() {
    state = S2_ContPlay;
    SubscribeEvents(kEventsAll);
    owner->EnableButtons(kButtonsContPlay);
    // Must precede the post below, which takes the pause from the settings just read.
    ReadSettings();
    // Asks for the first interval only. OnTickFired asks for the next one after showing its step,
    // so drawing time is added to the pause.
    PostToIntervalThread(UM_START_INTERVAL, static_cast<WPARAM>(settings.cpMillisecsPause), 0);
}

void CMoxPage::EnterRecording() {
    state = S3_Recording;
    SubscribeEvents(kEventsAll);
    owner->EnableButtons(kButtonsRecording);
    // Recording continues from the step on display, so the steps after it are dropped. The
    // scenario must exist, and OnRecordOn has already refused the first step.
    scenario->TruncateAfter(scenario->GetDisplayPosition()->Clock());
    // Lines recorded now lie before the live world's clock and would never come due in it.
    scenario->MarkLiveWorldStale();
    Redisplay();
}

// --- host events ---

// Any host event ends continuous play, as the continuous-play button does; the event itself is
// not otherwise handled.
void CMoxPage::OnVisioEventInContPlay() { OnContPlayStop(); }

// Applies the subscriptions and buttons of the current state again without entering it, so nothing
// is deleted.
void CMoxPage::OnReSelNoScenario() {
    SubscribeEvents(kEventsNoScenario);
    owner->EnableButtons(kButtonsNoScenario);
    InstallAllMenus();
}

void CMoxPage::OnReSelPlaying() {
    SubscribeEvents(kEventsAll);
    owner->EnableButtons(kButtonsPlaying);
}

void CMoxPage::OnReSelRecording() {
    SubscribeEvents(kEventsAll);
    owner->EnableButtons(kButtonsRecording);
}

std::int32_t CMoxPage::SelectionWithMenus(CVisioShape& selected) {
    std::int32_t selection = ClassifySelection(selected);
    // Cleared on each selection, so GetTargetTimeMs falls back to the TIME box unless an
    // interesting-time box is the one selected.
    Slot(SlotInterestingTime).Clear();
    switch (selection) {
        case SelInterestingTime:
            Slot(SlotInterestingTime) = selected;  // the stability-time box too
            break;
        case SelBridge:
            InstallBridgeMenu(selected);
            break;
        case SelChangeList:
            InstallChangeListMenu(selected);
            break;
        default:
            break;
    }
    return selection;
}

void CMoxPage::OnSelectionNoScenario() {
    CVisioShape selected;
    SelectionWithMenus(selected);
}

void CMoxPage::OnSelection() {
    CVisioShape selected;
    // These ends are the "before" side that OnConnectionChangeRecording compares with, so they
    // must be taken while the segment is selected and not yet moved.
    if (SelectionWithMenus(selected) == SelSeg) {
        SnapshotSegmentEnds(selected, beforeBegin, beforeEnd);
    }
}

// Moving a probe leaves the simulated network as it was, so the scenario is kept. With another
// selection, including none or several shapes, the drawing may no longer match the scenario, which
// is dropped.
void CMoxPage::OnConnectionChange() {
    CVisioShape selected;
    if (ClassifySelection(selected) == SelProbe) {
        ShowPortProbe();
    } else {
        EnterNoScenario();
    }
}

// DispatchEvent indexes the table by event number and never looks at the row's own event, so a
// misplaced row would silently run another event's handler.
static_assert(RowsInEventOrder(), "the handler table's rows follow the events");
