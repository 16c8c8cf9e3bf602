// Discovery's settings defaults, the elapsed-time text and the page objects' owning list.
#include <gtest/gtest.h>

#include "addon/host_services.h"
#include "addon/page_list.h"
#include "hosted_addon_page.h"

namespace {

using quorin_test::DemoDrawing;
using HostedPage = quorin_test::HostedAddonPage;

// The settings boxes a page may hold; the page below holds none of them.
const char* const kSettingsBoxes[] = {
    "PatColBoth",       "LineEndSize",      "CheckpointEvery",   "ActListHeight",
    "ActListWidth",     "ShowPortIDs",      "ShowBridgeIDs",     "ShowRootBridgePathCost",
    "ShowLanIDs",       "BackstopSecs",     "DefaultPathCost",   "TxHoldCount",
    "MaxAge",           "HelloTime",        "FwdDelay",          "ButtMillisecsFwd",
    "CpMillisecsPause", "CpWhichFwdButton", "CpAtEndBeginAgain", "StabilitySecs",
    "AutoEdge",         "ScenarioTitle",    "MakeResultsFile",   "ResultsPath",
    "RandomSeed",
};

// One row per setting, read through a function so that a single loop can check fields of different
// types.
struct DefaultCase {
    const char* name;
    // A plain function pointer, so the functions put here must not capture anything.
    std::int64_t (*field)(const PageSettings&);
    std::int64_t value;         // what an earlier reading left
    std::int64_t defaultValue;  // the setting's default, from the settings table
};

// Makes a reader for one field. The lambda captures nothing and so converts to the function
// pointer above, and the 64-bit result holds numbers and flags alike, with false as 0 and true as
// 1.
#define FIELD(member) [](const PageSettings& s) -> std::int64_t { return s.member; }

// The two numbers of a row must differ, or the test could not tell a restored default from a value
// left behind. The third column repeats what Scribble writes, so the two have to be changed
// together.
const DefaultCase kDefaultCases[] = {
    {"lanColourMode", FIELD(lanColourMode), 0, 2},
    {"lineEndSize", FIELD(lineEndSize), 1, 5},
    {"checkpointEvery", FIELD(checkpointEvery), 50, 200},
    {"actListHeight", FIELD(actListHeight), 10, 40},
    {"actListWidth", FIELD(actListWidth), 40, 89},
    {"showPortIds", FIELD(showPortIds), 0, 1},
    {"showBridgeIds", FIELD(showBridgeIds), 0, 1},
    {"showRootBridgePathCost", FIELD(showRootBridgePathCost), 0, 1},
    {"showLanIds", FIELD(showLanIds), 1, 0},
    {"backstopSecs", FIELD(backstopSecs), 5, 99},
    {"txHoldCount", FIELD(txHoldCount), 10, 6},
    {"maxAgeMs", FIELD(maxAgeMs), 3000, 20000},
    {"helloTimeMs", FIELD(helloTimeMs), 1000, 2000},
    {"fwdDelayMs", FIELD(fwdDelayMs), 4000, 15000},
    {"buttMillisecsFwd", FIELD(buttMillisecsFwd), 7, 1000},
    {"cpMillisecsPause", FIELD(cpMillisecsPause), 500, 1},
    {"cpWhichFwdButton", FIELD(cpWhichFwdButton), 3, 1},
    {"cpAtEndBeginAgain", FIELD(cpAtEndBeginAgain), 0, 1},
    {"stabilitySecs", FIELD(stabilitySecs), 3, 16},
    {"autoEdge", FIELD(autoEdge), 0, 1},
    {"makeResultsFile", FIELD(makeResultsFile), 1, 0},
    {"randomSeed", FIELD(randomSeed), 7, 0},
};

// Gives the settings the non-default values of the table, and the two text settings, which the
// table cannot hold, a value of their own.
void Scribble(PageSettings& s) {
    s.lanColourMode = 0;
    s.lineEndSize = 1;
    s.checkpointEvery = 50;
    s.actListHeight = 10;
    s.actListWidth = 40;
    s.showPortIds = s.showBridgeIds = s.showRootBridgePathCost = false;
    s.showLanIds = true;
    s.backstopSecs = 5;
    s.txHoldCount = 10;
    s.maxAgeMs = 3000;
    s.helloTimeMs = 1000;
    s.fwdDelayMs = 4000;
    s.buttMillisecsFwd = 7;
    s.cpMillisecsPause = 500;
    s.cpWhichFwdButton = 3;
    s.cpAtEndBeginAgain = false;
    s.stabilitySecs = 3;
    s.autoEdge = 0;
    s.makeResultsFile = true;
    s.randomSeed = 7;
    s.scenarioTitle = "an earlier title";
    s.resultsPath = "C:\\earlier\\";
}

// Discovery first gives every setting its default, so a page without a setting's box works
// with the default, whatever an earlier reading of that page left.
TEST(Page, DiscoveryGivesEverySettingWithoutABoxItsDefault) {
    // Every settings box is taken off the passing page, so no box can supply a value and only the
    // defaults remain.
    DemoDrawing drawing = quorin_test::PassingPage();
    for (const char* box : kSettingsBoxes) drawing.Remove(box);
    HostedPage host(drawing);
    CMoxPage page(nullptr, host.page);
    // Has to come before discovery, whose resetting of these values is what is being tested.
    Scribble(page.settings);
    for (const DefaultCase& c : kDefaultCases) {
        // Checks the table against Scribble first; a row out of step would otherwise weaken the
        // test unnoticed.
        ASSERT_EQ(c.field(page.settings), c.value) << c.name;
    }
    ASSERT_EQ(page.FindPageObjects(), 0);
    // Reading the settings afterwards must not disturb the defaults when there are no boxes to
    // read.
    page.ReadSettings();
    for (const DefaultCase& c : kDefaultCases) {
        EXPECT_EQ(c.field(page.settings), c.defaultValue) << c.name;
    }
    // The text settings are checked apart from the table, whose values are integers.
    EXPECT_EQ(page.settings.scenarioTitle, "results");
    EXPECT_EQ(page.settings.resultsPath, "");
}

// Hundredths are cut off, not rounded: 59 ms shows as 0.05 and 61999 ms as 61.99. Seconds run on
// past 60 without turning into minutes.
TEST(Page, ElapsedText) {
    struct Case {
        std::int64_t ms;
        const char* text;
    } cases[] = {{1234, "1.23"}, {59, "0.05"}, {0, "0.00"}, {61999, "61.99"}};
    for (const Case& c : cases) EXPECT_EQ(CMoxPage::ElapsedText(c.ms), c.text) << c.ms;
}

// Covers who owns the pages: Remove only takes a page out of the list and leaves deleting it to
// the caller, while DeleteAll deletes those still in it.
TEST(Page, ListFindsRemovesAndDeletes) {
    HostedPage host(DemoDrawing{});
    CMoxPageList list;
    auto* first = new CMoxPage(nullptr, host.page);
    // Wraps no Visio page, so neither search below may return it.
    auto* other = new CMoxPage(nullptr, CVisioPage());
    list.AddHead(first);
    // Added at the head, so it stands before `first` and a search has to get past it.
    list.AddHead(other);
    EXPECT_EQ(list.FindPage(host.page), first);
    EXPECT_EQ(list.FindPageBySubject(host.page.GetUnknown()), first);
    // Wraps the same Visio page as `first`, so the unchanged count shows that Remove goes by the
    // object itself and not by the page it stands for.
    CMoxPage stranger(nullptr, host.page);
    list.Remove(&stranger);  // not in the list: nothing changes
    EXPECT_EQ(list.GetCount(), 2);
    list.Remove(first);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.FindPage(host.page), nullptr);
    // No longer in the list, so DeleteAll will not reach it and it must be deleted here.
    delete first;
    list.DeleteAll();
    EXPECT_TRUE(list.IsEmpty());
}

}  // namespace
