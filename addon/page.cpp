// The page object's life and its change-list forwards.
#include "addon/page.h"

#include "addon/host_services.h"
#include "drawing/change_list_page.h"
#include "engine/sim_scenario.h"

CMoxPage::CMoxPage(CMoxDoc* ownerDoc, const CVisioPage& visioPage)
    : PageContext(visioPage), owner(ownerDoc) {
    services = this;
}

CMoxPage::~CMoxPage() {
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
