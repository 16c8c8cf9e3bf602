// Page-object discovery: a passing page binds every slot; each missing or doubled object is
// refused with its message and code; the activation icon's checks and User row; the version
// text and the random seed.
#include <gtest/gtest.h>

#include <functional>

#include "addon/host_services.h"
#include "addon/page.h"
#include "drawing/shape_access.h"
#include "hosted_addon_page.h"

namespace {

using quorin_test::DemoDrawing;
using quorin_test::PassingPage;
using HostedPage = quorin_test::HostedAddonPage;
using quorin_test::Json;

// Discovery is expected to leave exactly this text in the version shape. The tests compare it
// character by character, so the doubled spaces and the blanks around the line ends count.
const char kVersionText[] =
    ".vsl  version  is   2.0.2402.0\nattempted impl. of\n802.1D-2004 (P802.1D/D4) + \n update "
    "1\nApril 4, 2004";
// The first cell of the icon's row "Pavlen" once discovery has passed; the blank after the opening
// bracket is part of the comparison.
const char kIconFormula[] = "RUNADDONWARGS( \"Quorin\",\"CmdAction_TickFired\" )";


// Inserts a copy of shape `name`, named `copy`, right after it in the page's order.
DemoDrawing& InsertCopyAfter(DemoDrawing& d, const std::string& name, const std::string& copy) {
    Json& shapes = d.Shapes();
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        if (shapes[i]["name"] == name) {
            // Taken by value, so that renaming it leaves the original alone and the insertion
            // below cannot move it while it is being copied.
            Json s = shapes[i];
            s["name"] = copy;
            // With the original at index 2 the copy lands at index 3, and the later shapes move up
            // by one.
            shapes.insert(shapes.begin() + static_cast<std::ptrdiff_t>(i) + 1, s);
            break;
        }
    }
    return d;
}

// Each test discovers a page against an in-process host. The page under test and its host stay
// alive after the call, so that slots, shape texts and message boxes can be inspected; the page
// has to be destroyed before the host.
class PageObjectsTest : public ::testing::Test {
  protected:
    void TearDown() override {
        page_.reset();
        host_.reset();
        ForgetVisioApplication();
    }
    // Builds a new host and page for the drawing and returns what FindPageObjects returned, 0 for
    // a passing page. It may be called several times in one test: boxes, slots and shapes then
    // belong to the latest call only.
    std::int32_t Discover(const DemoDrawing& drawing) {
        page_.reset();  // its wrappers go before the host they point into
        host_.reset();
        host_ = std::make_unique<HostedPage>(drawing);
        page_ = std::make_unique<CMoxPage>(nullptr, host_->page);
        return page_->FindPageObjects();
    }
    // For a slot that holds no shape the tests expect an empty name.
    std::string BoundName(PageSlot slot) { return ShapeName(page_->Slot(slot)).Str(); }
    // Reads the icon's rows as (name, first cell) pairs straight from the host's shape, not
    // through the add-on. Rows given under "user" in the drawing turn up in section 242. A page
    // without the icon gives an empty list, the same as an icon without rows.
    std::vector<std::pair<std::string, std::string>> IconRows() {
        std::vector<std::pair<std::string, std::string>> out;
        vhost::Shape* icon = host_->Find("UlvoActivationIcon");
        if (!icon) return out;
        for (const auto& row : icon->sections[242].rows) {
            // A deleted row may still be in the list with its flag set, so it has to be passed
            // over here.
            if (!row->deleted) out.emplace_back(row->name, row->cols[0]);
        }
        return out;
    }

    // Declared before page_, because members are destroyed in reverse order and the page must go
    // first even without the explicit resets.
    std::unique_ptr<HostedPage> host_;
    std::unique_ptr<CMoxPage> page_;
};

TEST_F(PageObjectsTest, PassingPageBindsEverySlot) {
    DemoDrawing d = PassingPage();
    // A row of another name is planted so that the last check can tell replacing the rows from
    // merely adding one.
    d.Set("UlvoActivationIcon", "user", Json::array({{{"name", "Other"}, {"value", "1"}}}));
    ASSERT_EQ(Discover(d), 0);
    EXPECT_TRUE(host_->boxes.empty());
    // The slot table: each slot holds the shape of its name (slot 3 is not discovered).
    const char* expected[kPageSlotCount] = {"UlvoActivationIcon",
                                            "UlvoVersionNumberHopefulyUni",
                                            "Time",
                                            "",
                                            "InterestingTimeStab",
                                            "RealElapsedTime",
                                            "StepNumb",
                                            "ChangeList",
                                            "ActivityList",
                                            "QuenbyPortProbe",
                                            "ProbeOutput",
                                            "ZorvInfo",
                                            "PatColBoth",
                                            "LineEndSize",
                                            "CheckpointEvery",
                                            "ActListHeight",
                                            "ActListWidth",
                                            "ShowPortIDs",
                                            "ShowBridgeIDs",
                                            "ShowRootBridgePathCost",
                                            "ShowLanIDs",
                                            "BackstopSecs",
                                            "DefaultPathCost",
                                            "RandomSeed",
                                            "TxHoldCount",
                                            "MaxAge",
                                            "HelloTime",
                                            "FwdDelay",
                                            "ButtMillisecsFwd",
                                            "CpMillisecsPause",
                                            "CpWhichFwdButton",
                                            "CpAtEndBeginAgain",
                                            "StabilitySecs",
                                            "AutoEdge",
                                            "ScenarioTitle",
                                            "MakeResultsFile",
                                            "ResultsPath"};
    // The table is indexed by slot number, so its order must follow PageSlot. A slot added to the
    // enumeration needs a name here as well, since a missing entry at the end would be a null
    // pointer.
    for (std::int32_t slot = 0; slot < kPageSlotCount; ++slot) {
        EXPECT_EQ(BoundName(static_cast<PageSlot>(slot)), expected[slot]) << "slot " << slot;
    }
    EXPECT_EQ(host_->Find("UlvoVersionNumberHopefulyUni")->text, kVersionText);
    // Equality of the whole list shows both that "Pavlen" was written and that "Other" is gone.
    EXPECT_EQ(IconRows(),
              (std::vector<std::pair<std::string, std::string>>{{"Pavlen", kIconFormula}}));
}

// Each case spoils a fresh passing page in one way and expects one box with the exact message, the
// matching code, and a page left without a scenario.
TEST_F(PageObjectsTest, RefusedPages) {
    using Edit = std::function<void(DemoDrawing&)>;
    struct Case {
        const char* what;
        Edit edit;
        // Kept unsigned because the codes have their top bit set; the comparison casts them to the
        // signed type that FindPageObjects returns, where they are negative.
        std::uint32_t code;
        const char* message;
    } cases[] = {
        {"no TIME", [](DemoDrawing& d) { d.Remove("Time"); }, 0xB0007701u,
         "An Ulvo page must have a  'TIME'  object"},
        {"two TIME", [](DemoDrawing& d) { InsertCopyAfter(d, "Time", "Time.2"); }, 0xB0007702u,
         "An Ulvo page must have ONLY one  'TIME'  object"},
        {"no version, no TIME",
         [](DemoDrawing& d) {
             // Both objects go, yet the expected code is the version's: a missing version is
             // reported ahead of a missing TIME.
             d.Remove("Time");
             d.Remove("UlvoVersionNumberHopefulyUni");
         },
         0xB0007703u, "An Ulvo page must have a  '.Vsl version number'  object"},
        {"two versions",
         [](DemoDrawing& d) {
             d.Duplicate("UlvoVersionNumberHopefulyUni", "UlvoVersionNumberHopefulyUni.2");
         },
         0xB0007704u, "An Ulvo page must have ONLY one  '.Vsl version Number'  object"},
        {"no step counter", [](DemoDrawing& d) { d.Remove("StepNumb"); }, 0xB0007705u,
         "An Ulvo page must have a  'Step of N'  object"},
        {"two step counters", [](DemoDrawing& d) { d.Duplicate("StepNumb", "StepNumb.9"); },
         0xB0007706u, "An Ulvo page must have ONLY one  'Step of N'  object"},
        {"no Change List", [](DemoDrawing& d) { d.Remove("ChangeList"); }, 0xB0007707u,
         "An Ulvo page must have a  'Change List'  object"},
        {"two Change Lists", [](DemoDrawing& d) { d.Duplicate("ChangeList", "ChangeList.2"); },
         0xB0007708u, "An Ulvo page must have ONLY one  'Change List'  object"},
        {"no Activity List", [](DemoDrawing& d) { d.Remove("ActivityList"); }, 0xB0007709u,
         "An Ulvo page must have an  'Activity List'  object"},
        {"two Activity Lists",
         [](DemoDrawing& d) { d.Duplicate("ActivityList", "ActivityList.2"); }, 0xB000770Au,
         "An Ulvo page must have ONLY one  'Activity List'  object"},
        {"two probes", [](DemoDrawing& d) { d.Duplicate("QuenbyPortProbe", "ObjectProbe"); },
         0xB000770Bu, "An Ulvo page must have ONLY one  'Port Probe'  object"},
        {"no bridge", [](DemoDrawing& d) { d.Remove("Bridge.1"); }, 0xB000770Cu,
         "An Ulvo page must have at least one  'Bridge'  object"},
        {"no icon", [](DemoDrawing& d) { d.Remove("UlvoActivationIcon"); }, 0xB000770Du,
         "An Ulvo page must have an  'Activation Icon'  object"},
    };
    for (const Case& c : cases) {
        DemoDrawing d = PassingPage();
        // Set before the edit runs, since the edit of the last case removes the icon that this
        // line needs.
        d.Set("UlvoActivationIcon", "user", Json::array({{{"name", "Other"}, {"value", "1"}}}));
        c.edit(d);
        EXPECT_EQ(Discover(d), static_cast<std::int32_t>(c.code)) << c.what;
        // Stops the test when there is no box, because the next lines index the first one.
        ASSERT_EQ(host_->boxes.size(), 1u) << c.what;
        EXPECT_EQ(host_->boxes[0].caption, "Quorin") << c.what;
        EXPECT_EQ(host_->boxes[0].text, c.message) << c.what;
        EXPECT_EQ(page_->scenario, nullptr) << c.what;
        EXPECT_EQ(page_->state, S0_NoScenario) << c.what;
        // In the "no icon" case there is no row to compare.
        if (host_->Find("UlvoActivationIcon")) {  // its User row is not rewritten
            EXPECT_EQ(IconRows(),
                      (std::vector<std::pair<std::string, std::string>>{{"Other", "1"}}))
                << c.what;
        }
    }
}

// Shows that a doubled object is refused as soon as the walk meets the second one, not after the
// whole page has been read.
TEST_F(PageObjectsTest, DuplicateStopsTheWalkAtOnce) {
    DemoDrawing d = PassingPage();
    // Serves as a tracer: had the walk reached this shape, its -3 would have been rewritten to 0,
    // as the random seed test below shows.
    d.Text("RandomSeed", "Rand Seed,  32767 - 0  (0=none)   =   -3");
    // Placed directly after the first TIME, so that the walk meets it before the step counter and
    // the seed.
    InsertCopyAfter(d, "Time", "Time.2");
    ASSERT_EQ(Discover(d), static_cast<std::int32_t>(0xB0007702u));
    // Done before the stop stays done; the shapes after it are neither bound nor touched.
    EXPECT_EQ(host_->Find("UlvoVersionNumberHopefulyUni")->text, kVersionText);
    // The slot keeps the first TIME; the copy that caused the refusal does not take its place.
    EXPECT_EQ(BoundName(SlotTime), "Time");
    EXPECT_FALSE(page_->Slot(SlotStepNumb).IsSet());
    EXPECT_FALSE(page_->Slot(SlotRandomSeed).IsSet());
    EXPECT_EQ(host_->Find("RandomSeed")->text, "Rand Seed,  32767 - 0  (0=none)   =   -3");
}

// The rows pin the limits from both sides: a PinX of 7 in passes and 7.01 in does not, a PinY of
// 0.5 in passes and 0.49 does not, and a Height of 0.5 in passes where 0.4 in is refused. A
// refused icon keeps its old User row.
TEST_F(PageObjectsTest, ActivationIconChecks) {
    const char* kSize = "Please re-adjust the size of the 'Activation Icon'";
    const char* kMove = "Please move the  'Activation Icon'  on to the page";
    struct Case {
        const char* cell;
        const char* formula;
        const char* message;  // null: passes
    } cases[] = {
        {"Height", "0.4 in", kSize},   {"Height", "Width*0.5", kSize}, {"Width", "0.99 in", kSize},
        {"Height", "0.5 in", nullptr}, {"PinX", "7.01 in", kMove},     {"PinX", "0.9 in", kMove},
        {"PinX", "7 in", nullptr},     {"PinY", "0.5 in", nullptr},    {"PinY", "10.51 in", kMove},
        {"PinY", "0.49", kMove},
    };
    for (const Case& c : cases) {
        DemoDrawing d = PassingPage();
        d.Set("UlvoActivationIcon", "user", Json::array({{{"name", "Other"}, {"value", "1"}}}));
        // Only this one cell differs from the passing page, so the outcome can be put down to it.
        d.Cell("UlvoActivationIcon", c.cell, c.formula);
        std::int32_t result = Discover(d);
        if (!c.message) {
            EXPECT_EQ(result, 0) << c.cell << " " << c.formula;
            EXPECT_TRUE(host_->boxes.empty());
            EXPECT_EQ(IconRows(),
                      (std::vector<std::pair<std::string, std::string>>{{"Pavlen", kIconFormula}}));
            continue;
        }
        // These refusals return plain -1, unlike the missing and doubled objects, which each have
        // a code of their own.
        EXPECT_EQ(result, -1) << c.cell << " " << c.formula;
        ASSERT_EQ(host_->boxes.size(), 1u);
        EXPECT_EQ(host_->boxes[0].caption, "Quorin");
        EXPECT_EQ(host_->boxes[0].text, c.message) << c.cell << " " << c.formula;
        EXPECT_EQ(IconRows(), (std::vector<std::pair<std::string, std::string>>{{"Other", "1"}}));
    }
}

// A second icon is not refused as a second TIME is. Both names count as an activation icon, and
// the slot ends up with the later shape.
TEST_F(PageObjectsTest, TwoIconsTheLaterWins) {
    DemoDrawing d = PassingPage();
    d.Duplicate("UlvoActivationIcon", "QuenbyActivationIcon");
    // The copy starts without rows, so the single row counted at the end must have come from
    // discovery.
    d.Set("QuenbyActivationIcon", "user", Json::array());
    ASSERT_EQ(Discover(d), 0);
    EXPECT_EQ(BoundName(SlotActivationIcon), "QuenbyActivationIcon");
    EXPECT_EQ(host_->Find("QuenbyActivationIcon")->sections[242].rows.size(), 1u);
}

// The generator as documented: state = state * 214013 + 2531011, numbers are bits 16 to 30.
std::int32_t NthRand(std::uint32_t seed, int n) {
    std::uint32_t state = seed;
    std::int32_t value = 0;
    for (int i = 0; i < n; ++i) {
        // Unsigned arithmetic is needed, as the product is meant to wrap at 32 bits and overflow
        // of a signed value would be undefined.
        state = state * 214013u + 2531011u;
        // The mask drops bit 31. For the third number of seed 0 the shift gives 54006, and the
        // mask brings it down to 21238.
        value = static_cast<std::int32_t>((state >> 16) & 0x7FFF);
    }
    return value;
}

// Several seed boxes are allowed: each is clamped to 0 to 32767 and its text rewritten, and the
// last one met decides the slot, the setting and the generator.
TEST_F(PageObjectsTest, RandomSeedIsClampedRewrittenAndSeeds) {
    DemoDrawing d = PassingPage();
    d.Text("RandomSeed", "Rand Seed,  32767 - 0  (0=none)   =   7");
    InsertCopyAfter(d, "RandomSeed", "RandomSeed.2");
    // The copy is the last shape only because RandomSeed itself ends the passing page. A shape
    // added behind it there would receive this text instead.
    d.Shapes().back()["text"] = "Rand Seed,  32767 - 0  (0=none)   =   40000";
    ASSERT_EQ(Discover(d), 0);
    EXPECT_EQ(host_->Find("RandomSeed")->text, "Rand Seed,  32767 - 0  (0=none)   =   7");
    EXPECT_EQ(host_->Find("RandomSeed.2")->text, "Rand Seed,  32767 - 0  (0=none)   =   32767");
    EXPECT_EQ(BoundName(SlotRandomSeed), "RandomSeed.2");
    EXPECT_EQ(page_->settings.randomSeed, 32767);
    // Seeded last with 32767, two numbers thrown away: the next is the third of that seed.
    EXPECT_EQ(crt_rand(), NthRand(32767, 3));

    DemoDrawing negative = PassingPage();
    negative.Text("RandomSeed", "Rand Seed,  32767 - 0  (0=none)   =   -3");
    ASSERT_EQ(Discover(negative), 0);
    EXPECT_EQ(host_->Find("RandomSeed")->text, "Rand Seed,  32767 - 0  (0=none)   =   0");
    // Although the box calls 0 "none", the generator is expected to be seeded with it, so the next
    // number is 21238. The number drawn above does not matter, because discovery seeds anew.
    EXPECT_EQ(crt_rand(), NthRand(0, 3));
}

// Sets up host and page by hand instead of calling Discover, since the slot has to be filled
// between building the page and running discovery.
TEST_F(PageObjectsTest, RememberedInterestingTimeSurvivesDiscovery) {
    DemoDrawing d = PassingPage();
    host_ = std::make_unique<HostedPage>(d);
    page_ = std::make_unique<CMoxPage>(nullptr, host_->page);
    page_->Slot(SlotInterestingTime) = host_->Wrap("InterestingTime");
    ASSERT_EQ(page_->FindPageObjects(), 0);
    EXPECT_EQ(BoundName(SlotInterestingTime), "InterestingTime");
    // The similar name does not confuse the two: this shape still goes to its own slot.
    EXPECT_EQ(BoundName(SlotInterestingTimeStab), "InterestingTimeStab");
}

TEST_F(PageObjectsTest, UnreadablePageShowsTheStatus) {
    DemoDrawing d = PassingPage();
    host_ = std::make_unique<HostedPage>(d);
    // The page wraps no Visio page at all; the host is needed only to collect the message box.
    page_ = std::make_unique<CMoxPage>(nullptr, CVisioPage());
    EXPECT_EQ(page_->FindPageObjects(), static_cast<std::int32_t>(0x86A54001u));
    ASSERT_EQ(host_->boxes.size(), 1u);
    // The box shows the same status twice, as a signed decimal and in hex: 0x86A54001 is
    // 2258976769 unsigned, which less 2 to the 32nd is -2035990527.
    EXPECT_EQ(host_->boxes[0].text, "Ulvo Error - code unknown,   -2035990527   86a54001");
}

}  // namespace
