// A generated drawing open in the in-process host with a page object on it, for the benchmarks
// that call the drawing side directly rather than through the add-on's commands.
#pragma once

#include "addon/host_services.h"
#include "addon/page.h"
#include "support/demo_page.h"
#include "support/drawn_network.h"

struct BenchPage {
    explicit BenchPage(const drawn::Network& n) : hosted(n.Text()), page(nullptr, hosted.page) {}
    ~BenchPage() { ForgetVisioApplication(); }
    BenchPage(const BenchPage&) = delete;
    BenchPage& operator=(const BenchPage&) = delete;
    quorin_test::HostedPage hosted;
    CMoxPage page;
};
