// Record mode on and off, and what record mode makes of a connection change: the edits become
// change-list lines timed at the step on display. (A power toggle in record mode is the Bridge
// menu's, in bridge_menu_handlers.cpp.)
#include "addon/host_services.h"
#include "addon/page.h"
#include "drawing/record_mode.h"
#include "engine/sim_scenario.h"

namespace {

// Shown to users as it stands, typo included ("try tying").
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
            // Each line is stored before the next end is compared, which asks for room in the
            // stored rows.
            RecordOutcome begin = RecordSegmentEndChange(*this, beforeBegin, afterBegin, AddonName);
            SaveChangeList();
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
