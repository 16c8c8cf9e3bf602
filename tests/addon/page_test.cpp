// The page object's defaults, its readouts and its owning list.
#include <gtest/gtest.h>

#include "addon/host_services.h"
#include "addon/page_list.h"
#include "hosted_addon_page.h"

namespace {

using quorin_test::DemoDrawing;
using HostedPage = quorin_test::HostedAddonPage;

TEST(Page, NewPageHoldsTheDiscoveryDefaults) {
    CMoxPage page(nullptr, CVisioPage());
    const PageSettings& s = page.settings;
    EXPECT_EQ(page.state, S0_NoScenario);
    EXPECT_EQ(page.scenario, nullptr);
    EXPECT_FALSE(page.showSegmentNumbers);
    EXPECT_EQ(s.checkpointEvery, 200);
    EXPECT_EQ(s.actListHeight, 40);
    EXPECT_EQ(s.actListWidth, 89);
    EXPECT_EQ(s.txHoldCount, 6);
    EXPECT_EQ(s.maxAgeMs, 20000);
    EXPECT_EQ(s.helloTimeMs, 2000);
    EXPECT_EQ(s.fwdDelayMs, 15000);
    EXPECT_EQ(s.buttMillisecsFwd, 1000);
    EXPECT_EQ(s.cpMillisecsPause, 1);
    EXPECT_EQ(s.cpWhichFwdButton, 1);
    EXPECT_TRUE(s.cpAtEndBeginAgain);
    EXPECT_EQ(s.stabilitySecs, 16);
    EXPECT_EQ(s.autoEdge, 1);
    EXPECT_EQ(s.randomSeed, 0);
    EXPECT_EQ(s.backstopSecs, 99);
    EXPECT_FALSE(s.makeResultsFile);
    EXPECT_EQ(s.resultsPath, "");
    EXPECT_EQ(s.scenarioTitle, "results");
    EXPECT_EQ(s.lineEndSize, 5);
    EXPECT_FALSE(s.showLanIds);
    EXPECT_TRUE(s.showPortIds && s.showRootBridgePathCost && s.showBridgeIds);
    EXPECT_EQ(s.lanColourMode, 2);
    for (const CVisioShape& slot : page.slots) EXPECT_FALSE(slot.IsSet());
    EXPECT_EQ(page.changeList.GetSize(), 0);
}

TEST(Page, BackstopLimitsNeverOverflow) {
    PageSettings s;
    EXPECT_EQ(s.BackstopLimitMs(1000), 99000);
    EXPECT_EQ(s.BackstopLimitMs(2000), 198000);
    s.backstopSecs = 2147483647;
    EXPECT_EQ(s.BackstopLimitMs(2000), 0x7FFFFFFE);
}

TEST(Page, ElapsedText) {
    struct Case {
        std::int64_t ms;
        const char* text;
    } cases[] = {{1234, "1.23"}, {59, "0.05"}, {0, "0.00"}, {61999, "61.99"}};
    for (const Case& c : cases) EXPECT_EQ(CMoxPage::ElapsedText(c.ms), c.text) << c.ms;
}

TEST(Page, ListFindsRemovesAndDeletes) {
    HostedPage host(DemoDrawing{});
    CMoxPageList list;
    auto* first = new CMoxPage(nullptr, host.page);
    auto* other = new CMoxPage(nullptr, CVisioPage());
    list.AddHead(first);
    list.AddHead(other);
    EXPECT_EQ(list.FindPage(host.page), first);
    EXPECT_EQ(list.FindPageBySubject(host.page.GetUnknown()), first);
    CMoxPage stranger(nullptr, host.page);
    list.Remove(&stranger);  // not in the list: nothing changes
    EXPECT_EQ(list.GetCount(), 2);
    list.Remove(first);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.FindPage(host.page), nullptr);
    delete first;
    list.DeleteAll();
    EXPECT_TRUE(list.IsEmpty());
}

}  // namespace
