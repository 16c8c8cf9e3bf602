// The owning wrappers: empty-holder calls, reference counting, out-holder rules.
#include <gtest/gtest.h>

#include <functional>

#include "platform/visio/visiwrap.h"
#include "tests/platform/visio_fake_model.h"

namespace {

// Every wrapper method, called through an empty holder, must do nothing and
// return the empty-wrapper status. Out-holders are pre-filled to see that they
// are left alone.
TEST(VisioWrapper, EmptyHolderCallsReturnEmptyStatusAndTouchNothing) {
    fake::Application* model = new fake::Application();
    model->AddShape("Probe", {"PinX"});
    // The holder takes its own reference, so the creator's can be released and `live` alone keeps
    // the model alive.
    CVisioApplication live(model);
    model->Release();
    // The live chain from application to shape supplies real objects to put in the out-holders;
    // the calls under test go through other, empty holders.
    CVisioPage livePage;
    ASSERT_EQ(live.getActivePage(livePage), S_OK);
    CVisioShapes liveShapes;
    ASSERT_EQ(livePage.getShapes(liveShapes), S_OK);
    CVisioShape liveShape;
    ASSERT_EQ(liveShapes.getItem(VVariant::MakeI4(1), liveShape), S_OK);

    // Known values for the outputs: after each call `text` must still equal the marker and both
    // numbers must still be 42.
    const VBstr marker(u"keep");
    VBstr text = marker;
    std::int16_t num = 42;
    std::int32_t num32 = 42;
    CVisioShape shapeOut = liveShape;
    CVisioCell cellOut;
    // Filled with a real cell because the loop only asks whether `cellOut` is still set; an empty
    // one could not show that a call had cleared it.
    ASSERT_EQ(liveShape.getCells(VBstr(u"PinX"), cellOut), S_OK);

    // These holders stay empty for the whole test. Some serve twice: `events`, `ui` and `connects`
    // are out-arguments in some rows and the called object in later ones, so a call that filled
    // one would spoil the rows after it.
    CVisioApplication app;
    CVisioDocument doc;
    CVisioPage page;
    CVisioShapes shapes;
    CVisioShape shape;
    CVisioCell cell;
    CVisioConnects connects;
    CVisioConnect connect;
    CVisioWindow window;
    CVisioSelection selection;
    CVisioEventList events;
    CVisioEvent event;
    CVisioUIObject ui;
    CVisioToolbarSets sets;
    CVisioToolbarSet set;
    CVisioToolbars bars;
    CVisioToolbar bar;
    CVisioToolbarItems items;
    CVisioToolbarItem item;
    CVisioDocument docOut;
    CVisioPage pageOut;
    CVisioShapes shapesOut;
    CVisioWindow windowOut;

    // Each row pairs a label for failure messages with a call that captures the holders by
    // reference, so the rows share one set of outputs. A new wrapper method is covered only once
    // it gets a row here.
    const std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
        {"App.getActiveDocument", [&] { return app.getActiveDocument(docOut); }},
        {"App.getActivePage", [&] { return app.getActivePage(pageOut); }},
        {"App.getActiveWindow", [&] { return app.getActiveWindow(windowOut); }},
        {"App.getVersion", [&] { return app.getVersion(text); }},
        {"App.getEventList", [&] { return app.getEventList(events); }},
        {"App.getIsUndoingOrRedoing", [&] { return app.getIsUndoingOrRedoing(num); }},
        {"App.getCustomToolbars", [&] { return app.getCustomToolbars(ui); }},
        {"App.getBuiltInToolbars", [&] { return app.getBuiltInToolbars(0, ui); }},
        {"Doc.getName", [&] { return doc.getName(text); }},
        {"Doc.SetCustomToolbars", [&] { return doc.SetCustomToolbars(ui); }},
        {"Page.getShapes", [&] { return page.getShapes(shapesOut); }},
        {"Shapes.getCount", [&] { return shapes.getCount(num); }},
        {"Shapes.getItem", [&] { return shapes.getItem(VVariant::MakeI4(1), shapeOut); }},
        {"Shape.getName", [&] { return shape.getName(text); }},
        {"Shape.getText", [&] { return shape.getText(text); }},
        {"Shape.putText", [&] { return shape.putText(marker); }},
        {"Shape.getData1", [&] { return shape.getData1(text); }},
        {"Shape.putData1", [&] { return shape.putData1(marker); }},
        {"Shape.getData2", [&] { return shape.getData2(text); }},
        {"Shape.putData2", [&] { return shape.putData2(marker); }},
        {"Shape.getData3", [&] { return shape.getData3(text); }},
        {"Shape.putData3", [&] { return shape.putData3(marker); }},
        {"Shape.getCells", [&] { return shape.getCells(marker, cellOut); }},
        {"Shape.getCellsSRC", [&] { return shape.getCellsSRC(242, 0, 0, cellOut); }},
        {"Shape.getCellsSRCExists", [&] { return shape.getCellsSRCExists(242, 0, 0, 0, num); }},
        {"Shape.getShapes", [&] { return shape.getShapes(shapesOut); }},
        {"Shape.getParent", [&] { return shape.getParent(shapeOut); }},
        {"Shape.getConnects", [&] { return shape.getConnects(connects); }},
        {"Shape.getFromConnects", [&] { return shape.getFromConnects(connects); }},
        {"Shape.getUniqueID", [&] { return shape.getUniqueID(VIS_GET_OR_MAKE_GUID, text); }},
        {"Shape.DeleteSection", [&] { return shape.DeleteSection(240); }},
        {"Shape.AddRow", [&] { return shape.AddRow(242, VIS_ROW_LAST, 0, &num); }},
        {"Shape.AddNamedRow", [&] { return shape.AddNamedRow(242, marker, 0, &num); }},
        {"Cell.getFormula", [&] { return cell.getFormula(text); }},
        {"Cell.putFormula", [&] { return cell.putFormula(marker); }},
        {"Cell.getName", [&] { return cell.getName(text); }},
        {"Cell.GlueTo", [&] { return cell.GlueTo(cellOut); }},
        {"Cell.GlueToAt", [&] { return cell.GlueToAt(cellOut, 1); }},
        {"Cell.Trigger", [&] { return cell.Trigger(); }},
        {"Connects.getCount", [&] { return connects.getCount(num); }},
        {"Connects.getItem", [&] { return connects.getItem(1, connect); }},
        {"Connect.getFromSheet", [&] { return connect.getFromSheet(shapeOut); }},
        {"Connect.getToSheet", [&] { return connect.getToSheet(shapeOut); }},
        {"Connect.getFromCell", [&] { return connect.getFromCell(cellOut); }},
        {"Connect.getToCell", [&] { return connect.getToCell(cellOut); }},
        {"Connect.getIndex", [&] { return connect.getIndex(num32); }},
        {"Window.getSelection", [&] { return window.getSelection(selection); }},
        {"Selection.getCount", [&] { return selection.getCount(num); }},
        {"Selection.getItem", [&] { return selection.getItem(1, shapeOut); }},
        {"EventList.AddAdvise",
         [&] { return events.AddAdvise(VIS_EVT_MARKER, VVariant(), VBstr(), VBstr(), event); }},
        {"Event.Delete", [&] { return event.Delete(); }},
        {"UI.getToolbarSets", [&] { return ui.getToolbarSets(sets); }},
        {"UI.UpdateUI", [&] { return ui.UpdateUI(); }},
        {"Sets.ItemAtID", [&] { return sets.ItemAtID(2, set); }},
        {"Set.getToolbars", [&] { return set.getToolbars(bars); }},
        {"Toolbars.Add", [&] { return bars.Add(bar); }},
        {"Toolbar.putName", [&] { return bar.putName(marker); }},
        {"Toolbar.putVisible", [&] { return bar.putVisible(1); }},
        {"Toolbar.putPosition", [&] { return bar.putPosition(1); }},
        {"Toolbar.getToolbarItems", [&] { return bar.getToolbarItems(items); }},
        {"Items.Add", [&] { return items.Add(item); }},
        {"Item.putTooltipText", [&] { return item.putTooltipText(marker); }},
        {"Item.putAddOnName", [&] { return item.putAddOnName(marker); }},
        {"Item.putAddOnArgs", [&] { return item.putAddOnArgs(marker); }},
        {"Item.putCntrlType", [&] { return item.putCntrlType(2); }},
        {"Item.putPriority", [&] { return item.putPriority(1); }},
        {"Item.putFaceID", [&] { return item.putFaceID(165); }},
        {"Item.putEnabled", [&] { return item.putEnabled(1); }},
        {"Item.putState", [&] { return item.putState(-1); }},
    };
    // The outputs are not reset between rows. If one call changes a value, the rows after it fail
    // as well, so the first name reported is the one to look at.
    for (const auto& [name, call] : calls) {
        EXPECT_EQ(call(), VIS_E_EMPTY_WRAPPER) << name;
        EXPECT_EQ(text, marker) << name;
        EXPECT_EQ(num, 42) << name;
        EXPECT_EQ(num32, 42) << name;
        EXPECT_EQ(shapeOut, liveShape) << name;
        EXPECT_TRUE(cellOut.IsSet()) << name;
    }
    // Pins the number itself, so changing the constant fails here. Its top bit is set, which makes
    // it negative as a signed HRESULT and therefore a failure code.
    EXPECT_EQ(static_cast<std::uint32_t>(VIS_E_EMPTY_WRAPPER), 0x86A54001u);
}

TEST(VisioWrapper, CopiesCountReferencesAndReleaseOnDestruction) {
    auto* model = new fake::Application();
    // The count is now 2. Without this extra reference the model would be gone once the holders
    // are destroyed, and reading `refs` after the block would touch freed memory.
    model->AddRef();  // the test's own reference, to watch the count
    {
        CVisioApplication a(model);
        model->Release();  // the creator's reference now lives in `a`
        // One reference belongs to the test and one to `a`: construction raised the count to 3 and
        // the Release brought it back to 2.
        EXPECT_EQ(model->refs, 2u);
        CVisioApplication b = a;
        EXPECT_EQ(model->refs, 3u);
        EXPECT_TRUE(b == a);
        CVisioApplication c;
        c = b;
        // The test, `a`, `b` and `c` now hold one reference each.
        EXPECT_EQ(model->refs, 4u);
        c = c;  // self-assignment keeps the reference
        EXPECT_EQ(model->refs, 4u);
        // A move hands over the reference and empties the source, so the count stays at 4.
        CVisioApplication d = std::move(c);
        EXPECT_FALSE(c.IsSet());
        EXPECT_EQ(model->refs, 4u);
        d.Clear();
        EXPECT_EQ(model->refs, 3u);
        // Detach gives up the pointer without releasing it, so the count stays at 3 and `raw`
        // carries a reference that somebody has to take over.
        IVApplication* raw = b.Detach();
        EXPECT_FALSE(b.IsSet());
        d.Attach(raw);  // takes the detached reference, no AddRef
        EXPECT_EQ(model->refs, 3u);
        // The wrapper hands back the same object pointer it was given.
        EXPECT_EQ(d.GetUnknown(), static_cast<IUnknown*>(model));
    }
    // Leaving the block destroyed `a` and `d`, the two holders still set, taking the count from 3
    // to 1.
    EXPECT_EQ(model->refs, 1u);
    model->Release();
}

// The counterpart of the empty-holder rule: when the holder is set and the call reaches the object
// but fails, the output is emptied, so a caller can't go on using an old value. Outputs are
// therefore filled first, then passed to a failing call.
TEST(VisioWrapper, FailedCallsEmptyTheOutHolder) {
    auto* model = new fake::Application();
    model->AddShape("Only", {"User.Pavlen"});
    CVisioApplication app(model);
    model->Release();
    CVisioPage page;
    ASSERT_EQ(app.getActivePage(page), S_OK);
    CVisioShapes shapes;
    ASSERT_EQ(page.getShapes(shapes), S_OK);
    CVisioShape shape;
    // The index is passed as an I2 here and as an I4 further down; both integer kinds are
    // accepted.
    ASSERT_EQ(shapes.getItem(VVariant::MakeI2(1), shape), S_OK);
    ASSERT_TRUE(shape.IsSet());

    // A failing look-up empties an out-holder that held another object.
    CVisioShape other = shape;
    // Only one shape exists, so index 2 is just past the end.
    EXPECT_EQ(shapes.getItem(VVariant::MakeI4(2), other), DISP_E_BADINDEX);
    EXPECT_FALSE(other.IsSet());
    CVisioCell cell;
    // The first look-up fills `cell`, so the failing one after it has something to clear.
    ASSERT_EQ(shape.getCells(VBstr(u"User.Pavlen"), cell), S_OK);
    EXPECT_EQ(shape.getCells(VBstr(u"User.Other"), cell), VIS_E_NOCELL);
    EXPECT_FALSE(cell.IsSet());
    // A failing read empties the text holder.
    VBstr text(u"stale");
    EXPECT_EQ(shape.getData1(text), E_NOTIMPL);
    // The text must be null and not merely empty, which keeps a failed read apart from a
    // successful read of an empty text.
    EXPECT_TRUE(text.IsNull());
    // "None" is a success with an empty holder.
    CVisioDocument doc;
    EXPECT_EQ(app.getActiveDocument(doc), E_NOTIMPL);
    EXPECT_FALSE(doc.IsSet());
    // Same object each time: identity compare through the wrappers.
    CVisioShape again;
    // A second look-up of item 1 gives a separate holder, and it compares equal because both refer
    // to the same shape.
    ASSERT_EQ(shapes.getItem(VVariant::MakeI4(1), again), S_OK);
    EXPECT_TRUE(again == shape);
    // New row numbers pass through; the pointer is optional.
    std::int16_t row = 0;
    EXPECT_EQ(shape.AddRow(VIS_SECTION_USER, VIS_ROW_LAST, VIS_TAG_DEFAULT, &row), S_OK);
    // `row` started at 0, so the 7 can only have come through the pointer from the fake model.
    EXPECT_EQ(row, 7);
    // Leaves out the row pointer, which must not turn the call into a failure.
    EXPECT_EQ(shape.AddNamedRow(VIS_SECTION_USER, VBstr(u"Pavlen"), VIS_TAG_DEFAULT), S_OK);
}

}  // namespace
