// A hosted page for the add-on's tests: the add-on caches the host's application object, so the
// cache is dropped with the host it points into.
#pragma once

#include "addon/host_services.h"
#include "support/demo_page.h"

namespace quorin_test {

class HostedAddonPage : public HostedPage {
  public:
    using HostedPage::HostedPage;
    ~HostedAddonPage() { ForgetVisioApplication(); }
};

}  // namespace quorin_test
