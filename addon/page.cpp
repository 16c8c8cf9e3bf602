// The page object's life and its change-list forwards.
#include "addon/page.h"

#include "addon/host_services.h"
#include "addon/one_interval_thread.h"
#include "drawing/change_list_page.h"
#include "engine/sim_scenario.h"

CMoxPage::CMoxPage(CMoxDoc* ownerDoc, const CVisioPage& visioPage)
    : PageContext(visioPage), owner(ownerDoc) {
    services = this;
}

CMoxPage::~CMoxPage() {
    // A page deleted (or closed with its document) while it plays continuously would leave its
    // interval armed, and the assistant would be started once more for nothing.
    if (state == S2_ContPlay && owner) PostToIntervalThread(UM_STOP_INTERVAL, 0, 0);
    delete scenario;  // SimScenario's own operator delete returns it to its pool
    scenario = nullptr;
}

void CMoxPage::SaveChangeList() { ::SaveChangeList(*this); }

void CMoxPage::LoadChangeList() { ::LoadChangeList(*this); }

HRESULT CMoxPage::RelinkChangeList() { return ::RelinkChangeList(*this, IsVisio60()); }

void CMoxPage::ShowChangeList() { ::ShowChangeList(*this); }

bool CMoxPage::AcceptChangeListTimes() { return ::AcceptChangeListTimes(*this); }

void CMoxPage::WriteChangeLinesAt(std::int32_t time, std::ostream& stream) const {
    ::WriteChangeLinesAt(changeList, time, stream);
}
