// Toolbars: built-in sets are fresh copies, a document shows what was last
// published (SetCustomToolbars, UpdateUI), and a click honours that state.
#include <gtest/gtest.h>

#include <sstream>

#include "host/com_objects.h"
#include "host/session.h"
#include "host_test_util.h"

using vhost_test::Ref;

namespace {

class ToolbarTest : public ::testing::Test {
  protected:
    // Each test starts with a fresh host and an open document. The add-on hook only records its
    // call and answers true, so no add-on has to be loaded and a click that gets through shows up
    // as one string in runs_.
    void SetUp() override {
        doc_ = vhost_test::OpenSmall(host_);
        ASSERT_NE(doc_, nullptr);
        host_.runAddon = [this](const std::string& name, const std::string& args) {
            runs_.push_back(name + " " + args);
            return true;
        };
    }

    // Builds a toolbar "Quorin" with two buttons and a separator, as an add-on does.
    void Build(Ref<IVUIObject>* ui) {
        IVApplication* app = host_.AppObject();
        ASSERT_EQ(app->get_BuiltInToolbars(0, ui->Out()), S_OK);
        Ref<IVToolbarSets> sets;
        ASSERT_EQ((*ui)->get_ToolbarSets(sets.Out()), S_OK);
        Ref<IVToolbarSet> set;
        // The new bar goes into the drawing window's set of this copy. Nothing reaches the
        // document until the caller passes the copy to SetCustomToolbars.
        ASSERT_EQ(sets->ItemAtID(VIS_UI_OBJ_SET_DRAWING, set.Out()), S_OK);
        Ref<IVToolbars> bars;
        ASSERT_EQ(set->get_Toolbars(bars.Out()), S_OK);
        Ref<IVToolbar> bar;
        ASSERT_EQ(bars->Add(bar.Out()), S_OK);
        bar->put_Name(VBstr(u"Quorin"));
        bar->put_Visible(1);
        Ref<IVToolbarItems> items;
        ASSERT_EQ(bar->get_ToolbarItems(items.Out()), S_OK);
        const char16_t* words[] = {u"CmdPlay_GotoStart", nullptr, u"CmdRec_OnOff"};
        for (const char16_t* w : words) {
            Ref<IVToolbarItem> item;
            ASSERT_EQ(items->Add(item.Out()), S_OK);
            // A null word stands for the separator. The loop goes on before items_ is filled, so
            // items_[0] and items_[1] are the two buttons although the second is the third item on
            // the bar.
            if (!w) {
                item->put_CntrlType(VIS_CTRL_TYPE_SEPARATOR);
                continue;
            }
            item->put_AddOnName(VBstr(u"Quorin"));
            item->put_AddOnArgs(VBstr(w));
            item->put_CntrlType(VIS_CTRL_TYPE_BUTTON);
            item->put_Enabled(1);
            items_.emplace_back();
            // The vector's holder is filled with a raw pointer through Out(), which counts
            // nothing, so the reference for this second holder is added by hand. Without it both
            // holders would release the same single reference.
            item.get()->AddRef();
            *items_.back().Out() = item.get();
        }
    }

    // What the click printed, or the refusal that failed its line.
    std::string Click(const std::string& what) {
        // Emptied first, so the result holds what this click printed and nothing from an earlier
        // command. A click that succeeds gives an empty string.
        out_.str("");
        std::string error;
        if (!session_.Execute("click " + what, &error)) return "failed: " + error;
        return out_.str();
    }

    // The order of these members matters: addons_ and session_ are built from host_, and session_
    // also from out_, so those must be constructed earlier and destroyed later.
    vhost::Host host_;
    vhost::Document* doc_ = nullptr;
    std::vector<Ref<IVToolbarItem>> items_;
    std::vector<std::string> runs_;
    std::ostringstream out_;
    vhost::AddonLoader addons_{host_, [](const std::string&) {}};
    vhost::Session session_{host_, addons_, out_};
};

TEST_F(ToolbarTest, BuiltInToolbarsAreFreshCopies) {
    Ref<IVUIObject> a, b, custom;
    Build(&a);
    ASSERT_EQ(host_.AppObject()->get_BuiltInToolbars(0, b.Out()), S_OK);
    EXPECT_NE(a.get(), b.get());
    // The first copy's new toolbar is not in the second one.
    auto ui = vhost::UIObjectOf(b.get());
    // Different pointers alone would not prove separate contents, so the second copy is also
    // searched for the bar that Build added to the first.
    ASSERT_NE(ui, nullptr);
    EXPECT_EQ(ui->FindToolbar("Quorin"), nullptr);
    EXPECT_EQ(host_.AppObject()->get_CustomToolbars(custom.Out()), S_OK);
    EXPECT_FALSE(custom);  // none until one is set
}

TEST_F(ToolbarTest, ClicksFollowThePublishedState) {
    Ref<IVUIObject> ui;
    Build(&ui);
    EXPECT_NE(Click("CmdPlay_GotoStart").find("refused"), std::string::npos);  // not shown yet
    Ref<IVDocument> d;
    host_.AppObject()->get_ActiveDocument(d.Out());
    ASSERT_EQ(d->SetCustomToolbars(ui.get()), S_OK);
    EXPECT_EQ(Click("CmdPlay_GotoStart"), "");
    // The bar holds button, separator, button, so #2 means the third item, CmdRec_OnOff.
    EXPECT_EQ(Click("#2"), "");  // separators are not counted
    EXPECT_EQ(runs_, (std::vector<std::string>{"Quorin CmdPlay_GotoStart", "Quorin CmdRec_OnOff"}));

    // Disabled, but not yet published: the user still sees it enabled.
    items_[0]->put_Enabled(0);
    EXPECT_EQ(Click("CmdPlay_GotoStart"), "");
    EXPECT_EQ(runs_.size(), 3u);
    // Publishing goes through the same object that was given to SetCustomToolbars. From here on
    // the click sees the disabled state.
    ASSERT_EQ(ui->UpdateUI(), S_OK);
    EXPECT_NE(Click("CmdPlay_GotoStart").find("refused: button CmdPlay_GotoStart is disabled"),
              std::string::npos);
    EXPECT_NE(Click("#9").find("refused: no button #9"), std::string::npos);
    EXPECT_NE(Click("CmdNoSuch").find("refused"), std::string::npos);
    // Still three: none of the refused clicks reached the add-on hook.
    EXPECT_EQ(runs_.size(), 3u);

    items_[1]->put_State(VIS_TRUE);
    ui->UpdateUI();
    out_.str("");
    std::string error;
    ASSERT_TRUE(session_.Execute("dump toolbar", &error));
    EXPECT_NE(out_.str().find("button 1 Quorin CmdPlay_GotoStart type 2 face 0 enabled 0 state 0"),
              std::string::npos)
        << out_.str();
    // Buttons are numbered among themselves, so this one is button 2, while the separator's own 2
    // is its place among all the items. VIS_TRUE is printed as -1.
    EXPECT_NE(out_.str().find("button 2 Quorin CmdRec_OnOff type 2 face 0 enabled 1 state -1"),
              std::string::npos);
    EXPECT_NE(out_.str().find("2: separator"), std::string::npos);
}

TEST_F(ToolbarTest, RightClickSelectsThenRunsTheRow) {
    std::vector<std::string> order;
    // Replaces the fixture's hook with one that reads the selection at the moment of the run. This
    // proves that the shape is selected before its row runs, which a check afterwards could not
    // show.
    host_.runAddon = [&](const std::string& name, const std::string& args) {
        order.push_back("run " + name + " " + args + " selected " +
                        doc_->window.selection[0]->name);
        return true;
    };
    std::string error;
    ASSERT_TRUE(session_.Execute("rclick Bridge.2 1", &error)) << error;
    ASSERT_TRUE(session_.Execute("rclick Bridge.2 \"Toggle 'force\"", &error)) << error;
    ASSERT_TRUE(session_.Execute("rclick Bridge.2 \"How do I\"", &error))
        << error;  // the "_" is not typed
    // Fails without calling the hook, so order keeps three entries. The error text it leaves is
    // checked last.
    EXPECT_FALSE(session_.Execute("rclick Bridge.2 7", &error));
    EXPECT_EQ(order, (std::vector<std::string>{"run Quorin CmdBridge_TogPower selected Bridge.2",
                                               "run Quorin CmdBridge_TogRstRstp selected Bridge.2",
                                               "run Quorin CmdBridge_MenuHelp selected Bridge.2"}));
    EXPECT_NE(error.find("no menu row"), std::string::npos) << error;
}

}  // namespace
