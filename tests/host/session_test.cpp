// User commands that build the drawing: drop and duplicate name their shapes
// the way copies are named, so name prefixes keep matching.
#include <gtest/gtest.h>

#include <sstream>

#include "host/session.h"
#include "host_test_util.h"

namespace {

class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        doc_ = vhost_test::OpenSmall(host_);
        ASSERT_NE(doc_, nullptr);
        page_ = doc_->pages[0].get();
    }
    void Run(const std::string& line) {
        std::string error;
        ASSERT_TRUE(session_.Execute(line, &error)) << line << ": " << error;
    }

    vhost::Host host_;
    vhost::Document* doc_ = nullptr;
    vhost::Page* page_ = nullptr;
    std::ostringstream out_;
    vhost::AddonLoader addons_{host_, [](const std::string&) {}};
    vhost::Session session_{host_, addons_, out_};
};

TEST_F(SessionTest, DuplicateNamesTheCopyAndItsMembers) {
    Run("duplicate Bridge.2");
    vhost::Shape* copy = page_->shapes.back().get();
    EXPECT_EQ(copy->name, "Bridge." + std::to_string(copy->id));
    EXPECT_EQ(doc_->window.selection, std::vector<vhost::Shape*>{copy});
    ASSERT_EQ(copy->children.size(), 13u);
    const vhost::Shape* body = copy->children[0].get();
    EXPECT_EQ(body->name, "IBridge." + std::to_string(body->id));
    EXPECT_TRUE(body->uniqueId.empty());  // ids are not copied
    EXPECT_EQ(copy->FindChild("IdOfBridge." + std::to_string(copy->children[11]->id))->data[0],
              "2");
    EXPECT_EQ(copy->cells.at("PinX"), "6.25 in");
    EXPECT_EQ(copy->cells.at("PinY"), "5.75 in");
    // Its menu came along, and a copy of a copy takes the stem again.
    EXPECT_EQ(copy->sections.at(vhost::kSectionActions).rows.size(), 3u);
    Run("duplicate " + copy->name);
    EXPECT_EQ(page_->shapes.back()->name, "Bridge." + std::to_string(page_->shapes.back()->id));
}

TEST_F(SessionTest, DropPlacesAndNamesTheShape) {
    Run("drop Hub at 1 2");
    vhost::Shape* hub = page_->FindTop("Hub");
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->cells.at("PinX"), "1 in");
    Run("drop Hub");
    EXPECT_EQ(page_->shapes.back()->name, "Hub." + std::to_string(page_->shapes.back()->id));
    Run("drop Seg at 1 1 as Seg.C");
    vhost::Shape* seg = page_->FindTop("Seg.C");
    ASSERT_NE(seg, nullptr);
    EXPECT_EQ(seg->cells.at("BeginX"), "1 in");
    EXPECT_EQ(seg->cells.at("EndX"), "2 in");  // the whole segment moved
    Run("drop-json {\"name\":\"Box\",\"text\":\"hi\",\"cells\":{\"Width\":\"1 in\"}}");
    EXPECT_EQ(page_->FindTop("Box")->text, "hi");
    std::string error;
    EXPECT_FALSE(session_.Execute("drop-json {\"name\":\"Bad\",\"colour\":1}", &error));
    EXPECT_NE(error.find("unknown key \"colour\""), std::string::npos) << error;
    // Everything dropped survives a save and a load.
    const std::string saved = vhost::SaveDrawingText(*doc_);
    auto again = vhost::ParseDrawing(saved, "x.json", &error);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_EQ(vhost::SaveDrawingText(*again), saved);
}

// A page that goes, deleted or closed with its drawing, takes its shapes along: the objects the
// add-on holds for the page and its shapes, members too, answer as deleted, and what was done on
// the page is no longer there to undo.
TEST(SessionPages, APageThatGoesTakesItsShapesAndWhatThereWasToUndo) {
    const struct {
        const char* how;
        const char* line;
    } cases[] = {{"deleted", "delete-page Page-1"}, {"closed with its drawing", "close"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        vhost::Host host;
        vhost::Document* doc = vhost_test::OpenSmall(host);
        ASSERT_NE(doc, nullptr);
        std::ostringstream out;
        vhost::AddonLoader addons{host, [](const std::string&) {}};
        vhost::Session session{host, addons, out};
        for (const char* line : {"add-page Page-2", "drop Hub at 1 2"}) {
            std::string error;
            ASSERT_TRUE(session.Execute(line, &error)) << line << ": " << error;
        }
        vhost::Page* page = doc->FindPage("Page-1");
        IVPage* pageObject = host.PageObject(page);
        IVShape* dropped = host.ShapeObject(page->FindTop("Hub"));
        IVShape* member = host.ShapeObject(page->FindPath("Bridge.1/IBridge"));
        std::string error;
        ASSERT_TRUE(session.Execute(c.line, &error)) << error;
        vhost_test::Ref<IVShapes> shapes;
        EXPECT_EQ(pageObject->get_Shapes(shapes.Out()), VIS_E_DELETED);
        VBstr name;
        EXPECT_EQ(dropped->get_Name(&name), VIS_E_DELETED);
        EXPECT_EQ(member->get_Name(&name), VIS_E_DELETED);
        out.str("");
        ASSERT_TRUE(session.Execute("undo", &error)) << error;
        EXPECT_EQ(out.str(), "UNDO: nothing to undo\n");
    }
}

}  // namespace
