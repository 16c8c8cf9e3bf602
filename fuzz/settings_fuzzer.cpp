// Fuzzes reading the page's settings boxes and readouts: the texts of the settings boxes, the
// random-seed box, the step counter and the TIME box, as the user may have edited them.
//
// The input is split at NUL bytes; the pieces become the texts of the boxes in kBoxes order, and
// the boxes after the last piece keep the demo drawing's texts. The page is then discovered and
// its settings read, as every scenario build does.
//
// Any texts may be read, but never crash the add-on, and:
// - every setting ends inside its range (or at its default);
// - the texts written back are normalised: reading them again gives the same settings and
//   leaves every box as it was;
// - the TIME box, rewritten as a time, reads back as that time.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "addon/page.h"
#include "drawing/shape_access.h"
#include "engine/rst_port.h"
#include "fuzz_input.h"
#include "hosted_addon_page.h"

namespace {

using fuzz_input::Check;
using fuzz_input::SplitAtNul;
using quorin_test::HostedAddonPage;
using quorin_test::PassingPage;

// The boxes whose texts the input gives, in input order.
const char* const kBoxes[] = {
    "PatColBoth",    "LineEndSize",     "CheckpointEvery",   "ActListHeight",
    "ActListWidth",  "ZorvInfo",        "ShowPortIDs",       "ShowBridgeIDs",
    "ShowRootBridgePathCost",           "ShowLanIDs",        "BackstopSecs",
    "DefaultPathCost",                  "RandomSeed",        "TxHoldCount",
    "MaxAge",        "HelloTime",       "FwdDelay",          "ButtMillisecsFwd",
    "CpMillisecsPause",                 "CpWhichFwdButton",  "CpAtEndBeginAgain",
    "StabilitySecs", "AutoEdge",        "ScenarioTitle",     "MakeResultsFile",
    "ResultsPath",   "StepNumb",        "Time",
};
constexpr std::size_t kBoxCount = std::size(kBoxes);

// The range each number setting must end in, from the boxes' labels and the reading rules.
struct Range {
    std::int32_t PageSettings::*field;
    std::int32_t low;
    std::int32_t high;
};
const Range kRanges[] = {
    {&PageSettings::checkpointEvery, 50, 1000},
    {&PageSettings::actListHeight, 10, 200},
    {&PageSettings::actListWidth, 40, 450},
    {&PageSettings::txHoldCount, 1, 10},
    {&PageSettings::maxAgeMs, 3000, 32000},
    {&PageSettings::helloTimeMs, 1000, 8000},
    {&PageSettings::fwdDelayMs, 4000, 32000},
    {&PageSettings::buttMillisecsFwd, 1, 100000},
    {&PageSettings::cpMillisecsPause, 1, 10000},
    {&PageSettings::cpWhichFwdButton, 1, 3},
    {&PageSettings::stabilitySecs, 3, 99999},
    {&PageSettings::autoEdge, 0, 1},
    {&PageSettings::randomSeed, 0, 32767},
    {&PageSettings::backstopSecs, 1, 0x7FFFFFFF},
    {&PageSettings::lineEndSize, 1, 6},
    {&PageSettings::lanColourMode, LanColourNone, LanColourBoth},
};

// The page, discovered once; the boxes, and their texts as the demo drawing has them.
struct SettingsPage {
    SettingsPage() {
        Check(page.FindPageObjects() == 0);
        for (const char* name : kBoxes) {
            boxes.push_back(host.Wrap(name));
            models.push_back(host.Find(name));
            demoTexts.push_back(models.back()->text);
        }
    }
    HostedAddonPage host{PassingPage()};
    CMoxPage page{nullptr, host.page};
    std::vector<CVisioShape> boxes;
    std::vector<vhost::Shape*> models;  // the host's own shapes, to compare texts cheaply
    std::vector<std::string> demoTexts;
};

SettingsPage& Page() {
    static SettingsPage page;
    return page;
}

// What a reading leaves: the settings, the process-wide path cost and every box's text.
struct Reading {
    PageSettings settings;
    std::int32_t pathCost = 0;
    std::vector<std::string> texts;

    bool operator==(const Reading& other) const {
        const PageSettings& a = settings;
        const PageSettings& b = other.settings;
        for (const Range& r : kRanges) {
            if (a.*r.field != b.*r.field) return false;
        }
        return a.cpAtEndBeginAgain == b.cpAtEndBeginAgain &&
               a.makeResultsFile == b.makeResultsFile && a.resultsPath == b.resultsPath &&
               a.scenarioTitle == b.scenarioTitle && a.showLanIds == b.showLanIds &&
               a.showPortIds == b.showPortIds &&
               a.showRootBridgePathCost == b.showRootBridgePathCost &&
               a.showBridgeIds == b.showBridgeIds && pathCost == other.pathCost &&
               texts == other.texts;
    }
};

// Reads every settings box, after a discovery (which resets the settings and reads the random
// seed) when `discover` is set.
Reading Read(bool discover) {
    SettingsPage& p = Page();
    if (discover) Check(p.page.FindPageObjects() == 0);
    p.page.ReadSettings();
    Reading reading{p.page.settings, DefaultPortPathCost, {}};
    for (const vhost::Shape* box : p.models) reading.texts.push_back(box->text);
    return reading;
}

void CheckRanges(const Reading& reading) {
    for (const Range& r : kRanges) {
        const std::int32_t value = reading.settings.*r.field;
        Check(value >= r.low && value <= r.high);
    }
    Check(reading.pathCost >= 1 && reading.pathCost <= 200000000);
}

void CheckTimeReadout() {
    CMoxPage& page = Page().page;
    page.GetDisplayedStep();
    const std::int32_t shown = page.GetTimeShapeMs();
    const std::int32_t target = page.GetTargetTimeMs();
    Check(target == shown);
    Check(page.GetTimeShapeMs() == target && page.GetTargetTimeMs() == target);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> pieces =
        SplitAtNul(std::string(reinterpret_cast<const char*>(data), size));
    if (pieces.size() > kBoxCount) return 0;
    SettingsPage& p = Page();
    for (std::size_t i = 0; i < kBoxCount; ++i) {
        if (i < pieces.size()) {
            PutShapeText(p.boxes[i], CString(pieces[i]));
        } else {
            p.models[i]->text = p.demoTexts[i];
        }
    }

    const Reading first = Read(true);
    CheckRanges(first);
    // Every settings box is bound, so a second reading sets every setting from the texts alone.
    Check(Read(false) == first);
    CheckTimeReadout();
    return 0;
}
