// The page's ways into the drawing side: the right-click menus, the build, the calculation, the
// display of a step, the Port Probe and record mode's snapshot of a segment's ends.
#include "addon/host_services.h"
#include "addon/page.h"
#include "drawing/calculation.h"
#include "drawing/change_list_page.h"
#include "drawing/port_probe.h"
#include "drawing/record_mode.h"
#include "drawing/results_file.h"
#include "drawing/right_click_menus.h"
#include "drawing/step_display.h"

void CMoxPage::InstallBridgeMenu(const CVisioShape& bridge) const {
    ::InstallBridgeMenu(bridge, AddonName);
}

void CMoxPage::InstallChangeListMenu(const CVisioShape& changeList) const {
    ::InstallChangeListMenu(changeList, AddonName);
}

void CMoxPage::InstallAllMenus() const { ::InstallAllMenus(page, AddonName); }

std::int32_t CMoxPage::BuildScenario() {
    const std::int32_t r = ::BuildScenario(*this);
    if (r < 0) return r;
    // Rows this system cannot read are kept in the drawing; the user hears of them once a build.
    const CString unread = UnreadRowsMessage(*this);
    if (!unread.IsEmpty()) ShowMessage(unread);
    return r;
}

std::int32_t CMoxPage::Calculate(std::int32_t mode, std::int32_t targetMs) {
    return ::Calculate(*this, mode, targetMs);
}

std::int32_t CMoxPage::CalculateWithResultsFile() { return ::CalculateWithResultsFile(*this); }

void CMoxPage::Redisplay() { ::Redisplay(*this); }

void CMoxPage::ApplyChangesToTarget() { ::ApplyChangesToTarget(*this); }

void CMoxPage::ShowPortProbe() { ::ShowPortProbe(*this); }

void CMoxPage::SnapshotSegmentEnds(const CVisioShape& segment, CSegTermMov& begin,
                                   CSegTermMov& end) {
    ::SnapshotSegmentEnds(segment, begin, end);
}
