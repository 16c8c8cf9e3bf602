// The assistant's search on the host's active page, in this process: which shapes count as the
// activation icon, which icon's cell is triggered, and what ends the search.
#include "assistant/pavlen_app.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "host/docio.h"
#include "host/host.h"
#include <nlohmann/json.hpp>

namespace {

using Json = nlohmann::json;

// Shapes as drawing JSON. The stencil's icon carries the assistant row whose formula runs
// "Quorin" with the tick command.
Json Icon(const std::string& name) { return {{"name", name}, {"master", "UlvoActivationIcon"}}; }
// Setting "user" on the shape replaces the row that Icon leaves to the master, so the cell passes
// `args` instead of the tick command: "first" gives RUNADDONWARGS("Quorin","first"). The text goes
// into the formula unescaped, so it must hold no double quote.
Json IconRunning(const std::string& name, const std::string& args) {
    Json icon = Icon(name);
    icon["user"] = Json::array(
        {{{"name", "Pavlen"}, {"value", "RUNADDONWARGS(\"Quorin\",\"" + args + "\")"}}});
    return icon;
}
Json IconWithoutCell(const std::string& name) {
    Json icon = Icon(name);
    // The empty array matters: with the key absent, as in Icon, the shape would still have the
    // master's row and would run the tick command.
    icon["user"] = Json::array();
    return icon;
}
Json Plain(const std::string& name) { return {{"name", name}}; }

// A document whose active page (the second) holds `shapes`; the first page holds an icon whose
// cell would run "wrong page".
std::string Drawing(const std::vector<Json>& shapes) {
    Json other{{"name", "Other"},
               {"shapes", Json::array({IconRunning("UlvoActivationIcon", "wrong page")})}};
    Json active{{"name", "Active"}, {"shapes", Json(shapes)}};
    // The active page is chosen by name and not by position, so a search that took the first page
    // would record "wrong page" and fail the comparison.
    Json doc{{"format", "vhost-drawing"},
             {"version", 1},
             {"name", "quorin-cp.vsd"},
             {"activePage", "Active"},
             {"pages", {other, active}}};
    return doc.dump();
}

// What an icon without a "user" entry of its own passes to the add-on.
const char* const kTick = "CmdAction_TickFired";

struct SearchCase {
    const char* what;
    std::vector<Json> shapes;
    // In order; empty means that nothing may be triggered.
    std::vector<std::string> runs;        // argument texts the add-on "Quorin" is run with
    const char* failingMethod = nullptr;  // fails once when set
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SearchCase.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.what; }

class PavlenSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(PavlenSearch, TriggersTheFirstIconCellOnTheActivePage) {
    const SearchCase& c = GetParam();
    vhost::Host host;
    std::string error;
    auto doc = vhost::ParseDrawing(Drawing(c.shapes), "quorin-cp.json", &error);
    ASSERT_NE(doc, nullptr) << error;
    // The raw pointer is taken before the move below, which leaves `doc` null; the documents list
    // then owns the drawing.
    host.app.activeDoc = doc.get();
    host.app.documents.push_back(std::move(doc));
    std::vector<std::string> runs;
    host.runAddon = [&runs](const std::string& name, const std::string& args) {
        EXPECT_EQ(name, "Quorin");
        runs.push_back(args);
        return true;
    };
    // Only one call fails, so later calls of the same method work: with "Shape.Name" the first
    // icon is passed over and the second is still read, which gives {"second"}.
    if (c.failingMethod != nullptr) host.app.injections[c.failingMethod] = {1, E_FAIL};

    TriggerActivationIconCell(CVisioApplication(host.AppObject()));
    // Compares the whole list, so a second trigger or a wrong order fails as well as a missing
    // run.
    EXPECT_EQ(runs, c.runs);
}

// The failure cases differ in what follows. A missing cell or an unreadable name moves the search
// on to the next icon, while a failed fetch or a failed trigger ends it, even with a working icon
// still to come.
INSTANTIATE_TEST_SUITE_P(
    Cases, PavlenSearch,
    ::testing::Values(
        SearchCase{
            "the icon among other shapes", {Plain("Hub.1"), Icon("UlvoActivationIcon")}, {kTick}},
        SearchCase{"the second name of the icon", {Icon("QuenbyActivationIcon")}, {kTick}},
        SearchCase{
            "a copy's name with a dot and a number", {Icon("UlvoActivationIcon.12")}, {kTick}},
        SearchCase{"only the first letters of the name", {Icon("UlvoActivation")}, {}},
        SearchCase{"the name in other case",
                   {Icon("ulvoActivationIcon"), Icon("QUENBYACTIVATIONICON")},
                   {}},
        SearchCase{"two icons: the first by index, not by name order",
                   {IconRunning("QuenbyActivationIcon", "first"),
                    IconRunning("UlvoActivationIcon", "second")},
                   {"first"}},
        SearchCase{"an icon without the cell", {IconWithoutCell("UlvoActivationIcon")}, {}},
        SearchCase{"the first icon without the cell: the next icon's",
                   {IconWithoutCell("UlvoActivationIcon"), Plain("Hub.2"),
                    IconRunning("UlvoActivationIcon.7", "second")},
                   {"second"}},
        SearchCase{"no icon on the active page", {Plain("Bridge.1"), Plain("Seg.1")}, {}},
        SearchCase{"an empty active page", {}, {}},
        SearchCase{"a shape that cannot be fetched ends the search",
                   {Icon("UlvoActivationIcon")},
                   {},
                   "Shapes.Item"},
        SearchCase{"a name that cannot be read is no icon's",
                   {IconRunning("UlvoActivationIcon", "first"),
                    IconRunning("UlvoActivationIcon.2", "second")},
                   {"second"},
                   "Shape.Name"},
        SearchCase{"no active page", {Icon("UlvoActivationIcon")}, {}, "Application.ActivePage"},
        SearchCase{"a failed trigger is the end",
                   {Icon("UlvoActivationIcon"), IconRunning("UlvoActivationIcon.2", "second")},
                   {},
                   "Cell.Trigger"}),
    [](const ::testing::TestParamInfo<SearchCase>& info) {
        // Test names may hold only letters, digits and underscores, so "no active page" becomes
        // "noactivepage". Descriptions must still differ once spaces and punctuation are dropped,
        // because names within a suite must be unique.
        std::string name;
        for (const char* p = info.param.what; *p != '\0'; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

}  // namespace
