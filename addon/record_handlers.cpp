// Record mode on and off, and what record mode makes of a connection change and a power toggle:
// the edits become change-list lines timed at the step on display.
#include "addon/host_services.h"
#include "addon/page.h"
#include "drawing/record_mode.h"
#include "engine/sim_scenario.h"

namespace {

const char kRecordAtStartText[] = "No point in try tying to 'RECORD' at time 0.000";

}  // namespace

void CMoxPage::OnRecordOn() {
    if (scenario->GetDisplayPosition() == scenario->GetFirstStep()) {
        ShowMessage(CString(kRecordAtStartText));
        return;
    }
    // A segment selected before record mode began is compared from where it is now.
    CVisioShape selected;
    if (ClassifySelection(selected) == SelSeg) {
        SnapshotSegmentEnds(selected, beforeBegin, beforeEnd);
    }
    EnterRecording();
}

void CMoxPage::OnRecordOff() {
    Redisplay();
    EnterPlaying();
}

void CMoxPage::OnConnectionChangeRecording() {
    CVisioShape selected;
    switch (ClassifySelection(selected)) {
        case SelSeg: {
            SnapshotSegmentEnds(selected, afterBegin, afterEnd);
            RecordOutcome begin = RecordSegmentEndChange(*this, beforeBegin, afterBegin, AddonName);
            RecordOutcome end = RecordSegmentEndChange(*this, beforeEnd, afterEnd, AddonName);
            SaveChangeList();
            // An edit left in the drawing that the change list does not hold would make the
            // scenario disagree with the drawing.
            if (begin == RecordOutcome::RevertFailed || end == RecordOutcome::RevertFailed) {
                EnterNoScenario();
                return;
            }
            // The next change of the segment is compared with where its ends are now. A refused
            // edit put back moved connections in the host's list since the after snapshot, so
            // the ends are read again.
            if (begin == RecordOutcome::Refused || end == RecordOutcome::Refused) {
                SnapshotSegmentEnds(selected, beforeBegin, beforeEnd);
            } else {
                beforeBegin = afterBegin;
                beforeEnd = afterEnd;
            }
            break;
        }
        case SelProbe:
            ShowPortProbe();
            break;
        default:
            break;  // the scenario stays
    }
}

void CMoxPage::OnBrTogPowRecording() {
    CVisioShape bridge;
    if (ClassifySelection(bridge) != SelBridge) return;
    std::int32_t power = GetBridgePower(bridge);
    if (power == pow_Starting) {
        // A start-up power-up is not a user's edit and is not recorded.
        SetBridgePower(bridge, pow_OFF);
        EnterNoScenario();
        return;
    }
    std::int32_t next = power == pow_ON ? pow_OFF : pow_ON;
    if (!RecordPowerChange(*this, bridge, power, next)) {
        // A change the list cannot hold is not made: the drawing keeps telling the list's story.
        ShowMessage(CString(kPowerNotRecordedText));
        return;
    }
    SaveChangeList();
    SetBridgePower(bridge, next);
}
