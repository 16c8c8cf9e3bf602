// The page's ways into the drawing side: the right-click menus, and (once the drawing reader and
// the display exist) the build, the calculation and the display of a step.
#include "addon/host_services.h"
#include "addon/page.h"
#include "drawing/right_click_menus.h"

void CMoxPage::InstallBridgeMenu(const CVisioShape& bridge) const {
    ::InstallBridgeMenu(bridge, AddonName);
}

void CMoxPage::InstallChangeListMenu(const CVisioShape& changeList) const {
    ::InstallChangeListMenu(changeList, AddonName);
}

void CMoxPage::InstallAllMenus() const { ::InstallAllMenus(page, AddonName); }

// Interim: the drawing reader is not in the tree yet, so no scenario can be built.
std::int32_t CMoxPage::BuildScenario() { return -1; }
std::int32_t CMoxPage::Calculate(std::int32_t, std::int32_t) { return 0; }
std::int32_t CMoxPage::CalculateWithResultsFile() { return 0; }
void CMoxPage::Redisplay() {}
void CMoxPage::ApplyChangesToTarget() {}
void CMoxPage::ShowPortProbe() {}

// Record mode's hook: the segment's ends are snapshotted once record mode exists.
void CMoxPage::SnapshotSegmentEnds(const CVisioShape&, CSegTermMov&, CSegTermMov&) {}
