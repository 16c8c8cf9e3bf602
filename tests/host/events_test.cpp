// Event delivery: an automation call's own events reach the sinks inside the
// call; a user action's events come after it, selection first; advises may
// change while events are delivered; undo raises its events with the flag set.
#include <gtest/gtest.h>

#include <sstream>

#include "host/session.h"
#include "host_test_util.h"

using vhost_test::RecordingSink;
using vhost_test::Ref;

namespace {

class EventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        doc_ = vhost_test::OpenSmall(host_);
        ASSERT_NE(doc_, nullptr);
        page_ = doc_->pages[0].get();
        for (int16_t code :
             {VIS_EVT_SELECTION_CHANGED, VIS_EVT_CONNECTS_ADDED, VIS_EVT_CONNECTS_DELETED,
              VIS_EVT_SHAPE_ADDED, VIS_EVT_SHAPE_DELETING, VIS_EVT_WIN_PAGE_TURNED, VIS_EVT_MARKER,
              VIS_EVT_PAGE_DELETING, VIS_EVT_DOC_CLOSING})
            Advise(code);
    }

    void Advise(int16_t code) {
        Ref<IVEventList> list;
        ASSERT_EQ(host_.AppObject()->get_EventList(list.Out()), S_OK);
        Ref<IVEvent> ev;
        ASSERT_EQ(
            list->AddAdvise(code, VVariant::MakeUnknown(&sink_), VBstr(u""), VBstr(u""), ev.Out()),
            S_OK);
        events_.push_back(ev.get());
        ev.get()->AddRef();
    }

    void TearDown() override {
        for (IVEvent* e : events_) e->Release();
        host_.DropAllAdvises();  // the sink goes before the host
    }

    IVShape* Shape(const char* path) { return host_.ShapeObject(page_->FindPath(path)); }

    Ref<IVCell> Cell(const char* path, const char16_t* name) {
        Ref<IVCell> c;
        EXPECT_EQ(Shape(path)->get_Cells(VBstr(name), c.Out()), S_OK);
        return c;
    }

    void Run(const std::string& line) {
        std::string error;
        ASSERT_TRUE(session_.Execute(line, &error)) << line << ": " << error;
    }

    vhost::Host host_;
    RecordingSink sink_{host_};
    std::vector<IVEvent*> events_;
    vhost::Document* doc_ = nullptr;
    vhost::Page* page_ = nullptr;
    std::ostringstream out_;
    vhost::AddonLoader addons_{host_, [](const std::string&) {}};
    vhost::Session session_{host_, addons_, out_};
};

using Codes = std::vector<int16_t>;

TEST_F(EventsTest, GlueToRaisesItsEventsInsideTheCall) {
    Ref<IVCell> end = Cell("Seg.A", u"EndX");
    Ref<IVCell> point = Cell("Bridge.2/IBridge", u"Connections.X3");
    sink_.depth = 1;  // inside the add-on's call
    ASSERT_EQ(end->GlueTo(point.get()), S_OK);
    sink_.depth = 0;
    ASSERT_EQ(sink_.Codes(), (Codes{VIS_EVT_CONNECTS_DELETED, VIS_EVT_CONNECTS_ADDED}));
    for (const auto& s : sink_.seen) EXPECT_EQ(s.depth, 1);
    // The subject is a Connects collection holding the connection concerned.
    EXPECT_TRUE(host_.app.events.Empty());
    const vhost::Connect* c = page_->GlueOf(page_->FindTop("Seg.A"), "EndX");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->to->Path(), "Bridge.2/IBridge");
    EXPECT_EQ(c->toCell, "Connections.X3");

    // Glued again to the same point: nothing changes, nothing is raised.
    sink_.seen.clear();
    ASSERT_EQ(end->GlueTo(point.get()), S_OK);
    EXPECT_TRUE(sink_.seen.empty());
    // Gluing to a cell that is not a connection point is refused.
    Ref<IVCell> text = Cell("Hub.3", u"LineColor");
    EXPECT_EQ(end->GlueTo(text.get()), E_INVALIDARG);
    Ref<IVCell> notEnd = Cell("Seg.A", u"LinePattern");
    EXPECT_EQ(notEnd->GlueTo(point.get()), E_INVALIDARG);
    EXPECT_TRUE(sink_.seen.empty());
}

TEST_F(EventsTest, WritingAGluedEndUnglues) {
    Ref<IVCell> y = Cell("Seg.A", u"BeginY");
    sink_.depth = 1;
    ASSERT_EQ(y->put_Formula(VBstr(u"5 in")), S_OK);
    sink_.depth = 0;
    ASSERT_EQ(sink_.Codes(), (Codes{VIS_EVT_CONNECTS_DELETED}));
    EXPECT_EQ(sink_.seen[0].depth, 1);
    EXPECT_EQ(page_->GlueOf(page_->FindTop("Seg.A"), "BeginX"), nullptr);
    VBstr f;
    Cell("Seg.A", u"BeginY")->get_Formula(&f);
    EXPECT_EQ(f.ToUtf8(), "5 in");
    // A free end written again raises nothing; other cells never do.
    sink_.seen.clear();
    y->put_Formula(VBstr(u"6 in"));
    Cell("Seg.A", u"LinePattern")->put_Formula(VBstr(u"2"));
    EXPECT_TRUE(sink_.seen.empty());
}

TEST_F(EventsTest, DragEndRaisesSelectionFirstThenOneMove) {
    // Moving the glued begin of an unselected segment from point 2 to point 3.
    Run("drag-end Seg.A begin to Bridge.1/IBridge 3");
    ASSERT_EQ(sink_.Codes(),
              (Codes{VIS_EVT_SELECTION_CHANGED, VIS_EVT_CONNECTS_DELETED, VIS_EVT_CONNECTS_ADDED}));
    // The selection event is handled before the edit: the end is still at point 2.
    sink_.seen.clear();
    std::string whenSelected;
    Run("select Bridge.1");
    sink_.hook = [&](int16_t code, IUnknown*) {
        if (code == VIS_EVT_SELECTION_CHANGED)
            whenSelected = page_->GlueOf(page_->FindTop("Seg.A"), "BeginX")->toCell;
    };
    Run("drag-end Seg.A begin to Bridge.1/IBridge 4");
    EXPECT_EQ(whenSelected, "Connections.X3");
    // Already the sole selection: no selection event.
    sink_.seen.clear();
    Run("drag-end Seg.A begin to Bridge.1/IBridge 5");
    EXPECT_EQ(sink_.Codes(), (Codes{VIS_EVT_CONNECTS_DELETED, VIS_EVT_CONNECTS_ADDED}));
    // A free end dragged to a point: only an added connection; dragged off: only deleted.
    sink_.seen.clear();
    Run("drag-end Seg.B end to Hub.3 2");
    EXPECT_EQ(sink_.Codes(), (Codes{VIS_EVT_SELECTION_CHANGED, VIS_EVT_CONNECTS_ADDED}));
    sink_.seen.clear();
    Run("drag-end Seg.B end at 7 1.5");
    EXPECT_EQ(sink_.Codes(), (Codes{VIS_EVT_CONNECTS_DELETED}));
    EXPECT_EQ(page_->FindTop("Seg.B")->cells.at("EndX"), "7 in");
}

TEST_F(EventsTest, UndoRaisesTheInverseWithTheFlagSet) {
    Run("drag-end Seg.A begin to Bridge.1/IBridge 3");
    sink_.seen.clear();
    Run("undo");
    ASSERT_EQ(sink_.Codes(), (Codes{VIS_EVT_CONNECTS_DELETED, VIS_EVT_CONNECTS_ADDED}));
    for (const auto& s : sink_.seen) EXPECT_TRUE(s.undoing);
    EXPECT_FALSE(host_.app.undoing);
    EXPECT_EQ(page_->GlueOf(page_->FindTop("Seg.A"), "BeginX")->toCell, "Connections.X2");
    // The connection is back in its place: the order of connections is part of the drawing.
    EXPECT_EQ(page_->connects[0].fromCell, "BeginX");
    EXPECT_EQ(page_->connects[1].fromCell, "EndX");

    // Drop, then undo: the shape goes again.
    sink_.seen.clear();
    Run("drop Hublet at 1 1");
    EXPECT_EQ(sink_.Codes(), (Codes{VIS_EVT_SHAPE_ADDED, VIS_EVT_SELECTION_CHANGED}));
    ASSERT_NE(page_->FindTop("Hublet"), nullptr);
    sink_.seen.clear();
    Run("undo");
    EXPECT_EQ(sink_.Codes(), (Codes{VIS_EVT_SHAPE_DELETING, VIS_EVT_SELECTION_CHANGED}));
    for (const auto& s : sink_.seen) EXPECT_TRUE(s.undoing);
    EXPECT_EQ(page_->FindTop("Hublet"), nullptr);
}

TEST_F(EventsTest, DeleteTellsWhileTheShapeIsWholeAndUndoBringsItBack) {
    Run("drag-end Seg.B begin to Bridge.2/IBridge 1");  // a third connection, after the hub's
    Run("select Hub.3");
    sink_.seen.clear();
    IVShape* hub = Shape("Hub.3");
    std::string nameDuringEvent;
    sink_.hook = [&](int16_t code, IUnknown* subject) {
        if (code != VIS_EVT_SHAPE_DELETING) return;
        EXPECT_EQ(subject, static_cast<IUnknown*>(hub));
        VBstr n;
        EXPECT_EQ(hub->get_Name(&n), S_OK);
        nameDuringEvent = n.ToUtf8();
    };
    Run("delete Hub.3");
    EXPECT_EQ(nameDuringEvent, "Hub.3");
    EXPECT_EQ(sink_.Codes(),
              (Codes{VIS_EVT_SHAPE_DELETING, VIS_EVT_CONNECTS_DELETED, VIS_EVT_SELECTION_CHANGED}));
    VBstr n;
    EXPECT_EQ(hub->get_Name(&n), VIS_E_DELETED);
    EXPECT_EQ(page_->connects.size(), 2u);
    sink_.hook = nullptr;
    sink_.seen.clear();
    Run("undo");
    EXPECT_EQ(sink_.Codes(), (Codes{VIS_EVT_SHAPE_ADDED, VIS_EVT_CONNECTS_ADDED}));
    EXPECT_EQ(hub->get_Name(&n), S_OK);  // the same object again
    EXPECT_EQ(page_->shapes[2].get(), page_->FindTop("Hub.3"));
    EXPECT_EQ(page_->connects.size(), 3u);
    EXPECT_EQ(page_->GlueOf(page_->FindTop("Seg.A"), "EndX")->to, page_->FindTop("Hub.3"));
    EXPECT_EQ(page_->connects[1].to, page_->FindTop("Hub.3"));  // in its old place
}

TEST_F(EventsTest, AdviseDeletedByAHandlerIsNotCalledAgain) {
    // The first selection handler deletes every advise: the later ones (and
    // the queued events) must not reach the sink any more.
    sink_.hook = [&](int16_t code, IUnknown*) {
        if (code == VIS_EVT_SELECTION_CHANGED)
            for (IVEvent* e : events_) e->Delete();
    };
    Advise(VIS_EVT_SELECTION_CHANGED);  // a second advise for the same code
    Run("drag-end Seg.B end to Hub.3 2");
    EXPECT_EQ(sink_.Codes(), (Codes{VIS_EVT_SELECTION_CHANGED}));
    EXPECT_TRUE(host_.Advises().empty());
}

TEST_F(EventsTest, AdviseAddedByAHandlerHearsLaterEventsOnly) {
    for (IVEvent* e : events_) e->Delete();
    Advise(VIS_EVT_SELECTION_CHANGED);
    bool added = false;
    sink_.hook = [&](int16_t code, IUnknown*) {
        if (code == VIS_EVT_SELECTION_CHANGED && !added) {
            added = true;
            Advise(VIS_EVT_CONNECTS_ADDED);
        }
    };
    Run("drag-end Seg.B end to Hub.3 2");
    EXPECT_EQ(sink_.Codes(), (Codes{VIS_EVT_SELECTION_CHANGED, VIS_EVT_CONNECTS_ADDED}));
}

TEST_F(EventsTest, PagesAndDocuments) {
    Run("add-page Page-2");
    Run("page Page-2");
    Run("marker");
    ASSERT_EQ(sink_.Codes(), (Codes{VIS_EVT_WIN_PAGE_TURNED, VIS_EVT_MARKER}));
    EXPECT_EQ(sink_.seen[0].subject, static_cast<IUnknown*>(host_.WindowObject(&doc_->window)));
    EXPECT_EQ(sink_.seen[1].subject, static_cast<IUnknown*>(host_.AppObject()));
    sink_.seen.clear();
    IVPage* p2 = host_.PageObject(doc_->FindPage("Page-2"));
    Run("delete-page Page-2");
    ASSERT_EQ(sink_.Codes(), (Codes{VIS_EVT_PAGE_DELETING, VIS_EVT_WIN_PAGE_TURNED}));
    EXPECT_EQ(sink_.seen[0].subject, static_cast<IUnknown*>(p2));
    EXPECT_EQ(doc_->window.page, page_);
    sink_.seen.clear();
    IVDocument* d = host_.DocObject(doc_);
    Run("close");
    ASSERT_EQ(sink_.Codes(), (Codes{VIS_EVT_DOC_CLOSING}));
    EXPECT_EQ(sink_.seen[0].subject, static_cast<IUnknown*>(d));
    EXPECT_EQ(host_.app.activeDoc, nullptr);
    VBstr n;
    EXPECT_EQ(d->get_Name(&n), VIS_E_DELETED);
}

TEST_F(EventsTest, TextAndDataEditsRaiseNothing) {
    Run("set-text Hub.3 \"a\\nb\"");
    Run("edit-line Hub.3 2 c");
    Run("set-data Hub.3 2 xyz");
    Run("set-formula Hub.3 LineColor 3");
    EXPECT_TRUE(sink_.seen.empty());
    vhost::Shape* hub = page_->FindTop("Hub.3");
    EXPECT_EQ(hub->text, "a\nc");
    EXPECT_EQ(hub->data[1], "xyz");
    Run("set-formula Seg.A EndX \"3 in\"");
    EXPECT_EQ(sink_.Codes(), (Codes{VIS_EVT_CONNECTS_DELETED}));
}

TEST_F(EventsTest, BrokenLinesAreRefusedWithAMessage) {
    const char* lines[] = {
        "frobnicate",
        "select NoSuch",
        "page NoSuch",
        "delete-page NoSuch",
        "drag-end Seg.A middle to Hub.3 1",
        "drag-end Hub.3 begin at 1 1",
        "drag-end Seg.A begin to Hub.3 99",
        "set-data Hub.3 4 x",
        "set-formula Hub.3 Nope 1",
        "drop NoMaster",
        "echo \"unclosed",
        "inject-fail Shapes.Item 0",
        "inject-fail Shapes.Item 1000001",
        "inject-fail Shapes.Item 1 4294967296",
        "wait abc",
        "delete Bridge.1/IBridge",
    };
    for (const char* line : lines) {
        std::string error;
        EXPECT_FALSE(session_.Execute(line, &error)) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
    EXPECT_TRUE(sink_.seen.empty());
}

}  // namespace
