// Record mode on and off, and what record mode makes of a connection change and a power toggle:
// the edits become change-list lines timed at the step on display.
#include "addon/host_services.h"
#include "addon/page.h"
#include "drawing/record_mode.h"
#include "engine/sim_scenario.h"

namespace {

const char kRecordAtStartText[] = "No point in try tying to 'RECORD' at time 0.000";

// After one end's comparison: the next change of the segment is compared with where the end
// is now, unless the edit was refused and put back, in which case the end is where it was.
void KeepComparing(CSegTermMov& before, const CSegTermMov& after, RecordOutcome outcome) {
    if (outcome != RecordOutcome::Refused) before = after;
}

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
            KeepComparing(beforeBegin, afterBegin, begin);
            KeepComparing(beforeEnd, afterEnd, end);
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
