// Drawing files: load and save round trip, masters, and the refusals of a
// malformed file (each naming the place).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/docio.h"
#include "host/stencil.h"
#include "host_test_util.h"

namespace {

// Two saves are compared as text: what loading loses or changes after the first save shows up as a
// difference in the second.
TEST(DrawingFile, SaveThenLoadGivesTheSameDrawing) {
    std::string error;
    auto doc = vhost::LoadDrawing(std::string(HOST_TEST_EXAMPLES) + "/quorin-demo.json", &error);
    ASSERT_NE(doc, nullptr) << error;
    EXPECT_EQ(doc->name, "quorin-demo.vsd");
    const std::string saved = vhost::SaveDrawingText(*doc);
    auto again = vhost::ParseDrawing(saved, "again.json", &error);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_EQ(vhost::SaveDrawingText(*again), saved);
    // The masters were expanded: the bridge group holds its body and boxes.
    vhost::Page& p = *again->pages[0];
    // A path names the group first and then the shape inside it.
    vhost::Shape* body = p.FindPath("Bridge.2/IBridge");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->points.size(), 10u);
    EXPECT_EQ(p.FindPath("Bridge.2/IdOfBridge")->data[0], "2");
    EXPECT_NE(p.FindPath("Bridge.2/PortNumb10"), nullptr);
    EXPECT_NE(p.FindPath("Bridge.2/RootId_PathCost"), nullptr);
    EXPECT_EQ(p.connects.size(), 12u);
}

// Puts values that are easily damaged into one shape: a line break, straight and curly quotes, a
// cell, a formula that carries its own quotes, and rows both with and without a given name.
TEST(DrawingFile, TextsCellsRowsAndSelectionSurviveARoundTrip) {
    vhost::Host host;
    vhost::Document* d = vhost_test::OpenSmall(host);
    ASSERT_NE(d, nullptr);
    vhost::Page& p = *d->pages[0];
    vhost::Shape* hub = p.FindTop("Hub.3");
    hub->text = "line 1\nline \"2\" \u2018x\u2019";
    hub->data[2] = "0f1e2d3c-0000-4000-8000-0123456789ab";
    hub->cells["LineColor"] = "2";
    // The value is a formula, so the inner quotes are part of it and have to come back unchanged.
    hub->AddRow(vhost::kSectionUser, vhost::kRowLast)->cols[0] = "\"2 1 4000 {A} 1 3\"";
    hub->AddNamedRow(vhost::kSectionUser, "Named", nullptr);
    // One selected shape lies inside a group and the other at the top, with the inner one first,
    // so the file must keep full paths as well as the order.
    d->window.selection = {p.FindPath("Bridge.1/IBridge"), hub};
    const std::string saved = vhost::SaveDrawingText(*d);
    std::string error;
    auto again = vhost::ParseDrawing(saved, "x.json", &error);
    ASSERT_NE(again, nullptr) << error;
    vhost::Shape* hub2 = again->pages[0]->FindTop("Hub.3");
    EXPECT_EQ(hub2->text, hub->text);
    EXPECT_EQ(hub2->data[2], hub->data[2]);
    EXPECT_EQ(hub2->cells.at("LineColor"), "2");
    // Rows keep their positions: the appended row is still at index 0 and the named one at index
    // 1.
    ASSERT_EQ(hub2->sections[vhost::kSectionUser].rows.size(), 2u);
    EXPECT_EQ(hub2->sections[vhost::kSectionUser].rows[0]->cols[0], "\"2 1 4000 {A} 1 3\"");
    EXPECT_EQ(hub2->sections[vhost::kSectionUser].rows[1]->name, "Named");
    ASSERT_EQ(again->window.selection.size(), 2u);
    EXPECT_EQ(again->window.selection[0]->Path(), "Bridge.1/IBridge");
    // Catches what the single checks above do not look at.
    EXPECT_EQ(vhost::SaveDrawingText(*again), saved);
}

// The saved text is written as it is made, without a tree of the drawing; its layout is the
// JSON library's own pretty dump of the same content: strings with quotes, control and
// non-ASCII characters and a byte that is no UTF-8, connection points, empty and nested
// lists, a document's own masters, and the selection.
TEST(DrawingFile, SavedTextIsLaidOutAsTheJsonLibraryDumpsIt) {
    const std::string drawings[] = {
        R"json({"format":"vhost-drawing","version":1,"name":"m.vsd","masters":{
             "Box":{"name":"B","text":"in a master","cells":{"Width":"2.5"},
                    "connectionPoints":[["0.125","Width*0.5"],["3","4"]],"shapes":[]}},
           "pages":[{"name":"P","shapes":[{"name":"X","master":"Box"},
             {"name":"T","text":"quote \" back \\ tab \t nl \n \u00e9 \u2018x\u2019",
              "data1":"1","data3":"{00000000-0000-4000-8000-000000000001}",
              "user":[{"name":"Row_1","value":"\"2 1 4000\"","prompt":""}],
              "actions":[{"menu":"M","action":"RUNADDON(\"Q\")"}]}],
             "connects":[],"selection":["T","X"]},
             {"name":"Empty","shapes":[],"connects":[]}]})json",
    };
    for (const std::string& text : drawings) {
        std::string error;
        auto doc = vhost::ParseDrawing(text, "laid-out.json", &error);
        ASSERT_NE(doc, nullptr) << error;
        // Appended after parsing, so the bad byte reaches the writer without having to pass
        // through the parser.
        doc->pages[0]->FindTop("T")->text += "\xff";  // not UTF-8: saved as U+FFFD
        const std::string saved = vhost::SaveDrawingText(*doc);
        // The expected text is made from the saved text itself, with an indent of two and
        // non-ASCII characters left unescaped. This checks layout and escaping, not whether the
        // content is right; the final line break is added because the dump has none.
        EXPECT_EQ(saved, vhost::Json::parse(saved).dump(2, ' ', false) + "\n");
        // The drawing's own master is written out under its key, even though the shape that uses
        // it was expanded on loading.
        EXPECT_NE(saved.find("\"masters\": {\n    \"Box\": {"), std::string::npos);
        // These three bytes are U+FFFD in UTF-8.
        EXPECT_NE(saved.find("\xef\xbf\xbd"), std::string::npos);
    }
    std::string error;
    // The same comparison on a larger drawing, one with expanded groups and connects.
    auto demo = vhost::LoadDrawing(std::string(HOST_TEST_EXAMPLES) + "/quorin-demo.json", &error);
    ASSERT_NE(demo, nullptr) << error;
    const std::string saved = vhost::SaveDrawingText(*demo);
    EXPECT_EQ(saved, vhost::Json::parse(saved).dump(2, ' ', false) + "\n");
}

// A shape's cells are kept, and saved, in the order of their names as strings order them:
// bytes compared unsigned, a name before the longer names it begins.
TEST(DrawingFile, CellsAreSavedInTheOrderOfTheirNames) {
    // Chosen so that other orders would fail: upper and lower case, names that begin other names,
    // punctuation, and non-ASCII letters. "Al" comes before "Alpha", "Zeta" before "_x" and
    // "alpha", and "~y" before the accented names, whose first byte is above 0x7F.
    const std::vector<std::string> names = {"Zeta", "\u00c4pfel", "alpha",       "Alpha",   "Al",
                                            "A",    "B",          "\u00e9",      "\u00e9a", "Width",
                                            "PinX", "PinY",       "Char.Font",   "_x",      "~y",
                                            "0",    "LineColor",  "LinePattern", "Line"};
    std::string cells;
    for (const std::string& name : names)
        cells += (cells.empty() ? "" : ",") + ("\"" + name + "\":\"1\"");
    const std::string text = R"({"format":"vhost-drawing","version":1,"name":"o.vsd","pages":[
        {"name":"P","shapes":[{"name":"S","cells":{)" +
                             cells + R"(}}],"connects":[]}]})";
    std::string error;
    auto doc = vhost::ParseDrawing(text, "order.json", &error);
    ASSERT_NE(doc, nullptr) << error;
    std::vector<std::string> expected = names;
    // Sorting strings compares their bytes as unsigned values, which is the order wanted here.
    std::sort(expected.begin(), expected.end());
    // The order is checked twice, first in the loaded shape and then in the saved text, so a
    // failure shows which side broke it.
    std::vector<std::string> kept;
    for (const auto& [name, formula] : doc->pages[0]->FindTop("S")->cells) kept.push_back(name);
    EXPECT_EQ(kept, expected);
    std::vector<std::string> saved;
    const vhost::Json j = vhost::Json::parse(vhost::SaveDrawingText(*doc));
    for (const auto& [name, formula] : j["pages"][0]["shapes"][0]["cells"].items())
        saved.push_back(name);
    EXPECT_EQ(saved, expected);
}

// The document is empty and has no masters of its own, so each name has to be resolved from the
// stencil.
TEST(DrawingFile, EveryStencilMasterLoads) {
    vhost::Document d;
    for (const auto& name : vhost::StencilMasterNames()) {
        std::string error;
        // With no name given in the JSON, the shape takes that of its master.
        auto s = vhost::ShapeFromJson(vhost::Json{{"master", name}}, d, &error);
        ASSERT_NE(s, nullptr) << name << ": " << error;
        EXPECT_EQ(s->name, name);
    }
    // The settings boxes carry their label lines with the default values.
    std::string error;
    auto fwd = vhost::ShapeFromJson(vhost::Json{{"master", "FwdDelay"}}, d, &error);
    EXPECT_EQ(fwd->text, "FwdDelay (for all ports)    =   15");
    auto play = vhost::ShapeFromJson(vhost::Json{{"master", "ButtMillisecsFwd"}}, d, &error);
    // The label has curly quotes around the x. Converted to ANSI they are the single bytes 0x91
    // and 0x92, as in Windows-1252.
    EXPECT_EQ(VBstr::FromUtf8(play->text).ToAnsi(),
              "Play - Fwd \x91x\x92 msecs button (msecs)  =   1000");
    auto icon = vhost::ShapeFromJson(vhost::Json{{"master", "UlvoActivationIcon"}}, d, &error);
    // The formula is compared to the letter, including the blanks inside its parentheses.
    EXPECT_EQ(*icon->Formula("User.Pavlen"), "RUNADDONWARGS( \"Quorin\",\"CmdAction_TickFired\" )");
}

TEST(DrawingFile, MalformedFilesAreRefusedNamingThePlace) {
    // Ends inside the shape list of the first page. Each case that uses it must add its shapes and
    // then close the list, the page, the page list and the object.
    const std::string head =
        R"({"format":"vhost-drawing","version":1,"pages":[{"name":"P","shapes":[)";
    // One 1-D shape S and one hub H, the least a connect needs; the cases built on it vary a
    // single end or cell at a time.
    const std::string seg = R"({"name":"S","kind":"1d"},{"name":"H","master":"Hub"})";
    struct Case {
        // In most cases one thing is wrong in otherwise acceptable text, so the message can be
        // tied to that place. The last case has a master that contains itself; expanding it must
        // end in a refusal and not run on without limit.
        std::string text;
        const char* message;  // a part of the refusal
    } cases[] = {
        {"", "not valid JSON"},
        {"[]", "expected an object"},
        {R"({"format":"other","version":1,"pages":[]})", "format: expected \"vhost-drawing\""},
        {R"({"format":"vhost-drawing","version":2,"pages":[]})", "version: expected 1"},
        {R"({"format":"vhost-drawing","version":1,"pages":[]})",
         "pages: expected a non-empty list"},
        {R"({"format":"vhost-drawing","version":1,"pages":[{"name":"P"}],"colour":1})",
         "unknown key \"colour\""},
        {head + R"({"name":"A","colour":"red"}]}]})",
         "pages[0] (\"P\").shapes[0] (\"A\"): unknown key \"colour\""},
        {head + R"({"text":"no name"}]}]})",
         "pages[0] (\"P\").shapes[0]: a shape needs a \"name\""},
        {head + R"({"name":"A"},{"name":"A"}]}]})", "shapes[1]: duplicate shape name \"A\""},
        {head + R"({"name":"A","kind":"3d"}]}]})",
         "(\"A\").kind: expected \"2d\", \"1d\" or \"group\""},
        {head + R"({"name":"A","text":5}]}]})", "(\"A\").text: expected a string"},
        {head + R"({"name":"A","cells":{"PinX":2}}]}]})",
         "(\"A\").cells.PinX: expected a formula string"},
        {head + R"({"name":"A","cells":{"BeginX":"1 in"}}]}]})",
         "cells.BeginX: only a 1-D shape has this cell"},
        {head + R"({"name":"A","cells":{"PinX":"\"x"}}]}]})", "formula has an unclosed string"},
        {head + R"({"name":"A","connectionPoints":[["1 in"]]}]}]})",
         "connectionPoints[0]: expected [x, y]"},
        {head + R"({"name":"A","user":[{"name":"R"},{"name":"R"}]}]}]})",
         "user[1].name: duplicate row name \"R\""},
        {head + R"({"name":"A","shapes":[{"name":"B"},{"name":"B"}]}]}]})",
         "shapes[1]: duplicate sibling name \"B\""},
        {head + R"({"name":"A","master":"NoSuch"}]}]})", "master: no master named \"NoSuch\""},
        {head + R"({"name":"A","master":"Bridge","override":{"Nope":{}}}]}]})",
         "has no sub-shape \"Nope\""},
        {head + R"({"name":"A","uniqueId":"{1}"},{"name":"B","uniqueId":"{1}"}]}]})",
         "unique id {1} used twice"},
        {head + seg +
             R"(],"connects":[{"from":"S","fromCell":"BeginX","to":"X","toCell":"Connections.X1"}]}]})",
         "connects[0].to: no shape \"X\" on this page"},
        {head + seg +
             R"(],"connects":[{"from":"H","fromCell":"BeginX","to":"S","toCell":"PinX"}]}]})",
         "connects[0].from: \"H\" is not a 1-D shape"},
        {head + seg +
             R"(],"connects":[{"from":"S","fromCell":"BeginY","to":"H","toCell":"Connections.X1"}]}]})",
         "connects[0].fromCell: expected \"BeginX\" or \"EndX\""},
        {head + seg +
             R"(],"connects":[{"from":"S","fromCell":"BeginX","to":"H","toCell":"Connections.X9"}]}]})",
         "connects[0].toCell: \"H\" has no cell \"Connections.X9\""},
        {head + seg +
             R"(],"connects":[{"from":"S","fromCell":"EndX","to":"H","toCell":"Connections.X1"},)"
             R"({"from":"S","fromCell":"EndX","to":"H","toCell":"Connections.X2"}]}]})",
         "connects[1]: that end is already glued"},
        {head + seg + R"(],"selection":["Z"]}]})", "selection[0]: no shape \"Z\""},
        {head + R"(]}],"activePage":"Q"})", "activePage: no page named \"Q\""},
        {R"({"format":"vhost-drawing","version":1,"masters":{"Loop":{"name":"L","shapes":[{"name":"C","master":"Loop"}]}},)"
         R"("pages":[{"name":"P","shapes":[{"name":"X","master":"Loop"}]}]})",
         "shapes nested too deeply"},
    };
    for (const auto& c : cases) {
        std::string error;
        // The file name is only a label for messages; the text comes from the case.
        auto d = vhost::ParseDrawing(c.text, "bad.json", &error);
        EXPECT_EQ(d, nullptr) << c.text;
        // The message has to begin with the file name, and the place and reason follow it.
        EXPECT_EQ(error.rfind("bad.json: ", 0), 0u) << error;
        // Only a part is compared, so a case can leave out the leading path where it adds nothing.
        EXPECT_NE(error.find(c.message), std::string::npos)
            << "wanted: " << c.message << "\n got: " << error;
    }
}

// A file that cannot be opened gives null and a message like any other refusal. Here the whole
// message is compared, with the path exactly as it was passed in.
TEST(DrawingFile, MissingFileIsReported) {
    std::string error;
    EXPECT_EQ(vhost::LoadDrawing("/nonexistent/x.json", &error), nullptr);
    EXPECT_EQ(error, "/nonexistent/x.json: cannot open the file");
}

}  // namespace
