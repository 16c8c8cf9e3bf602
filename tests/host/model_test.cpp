// The object model through its interfaces: look-ups, identity, cells,
// sections and rows, unique ids, parents, deleted shapes, injected failures.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "host/com_objects.h"
#include "host/geometry.h"
#include "host_test_util.h"

using vhost_test::Ref;

namespace {

class ModelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        doc_ = vhost_test::OpenSmall(host_);
        ASSERT_NE(doc_, nullptr);
        ASSERT_EQ(host_.AppObject()->get_ActivePage(page_.Out()), S_OK);
        ASSERT_EQ(page_->get_Shapes(shapes_.Out()), S_OK);
    }

    IVShape* Item(const VVariant& v, HRESULT* hr = nullptr) {
        IVShape* s = nullptr;
        HRESULT r = shapes_->get_Item(v, &s);
        if (hr) *hr = r;
        if (s) s->Release();  // identity objects live as long as the host
        return s;
    }
    IVShape* ByText(const char16_t* text, HRESULT* hr = nullptr) {
        return Item(VVariant::MakeBstr(VBstr(text)), hr);
    }
    std::string Name(IVShape* s) {
        VBstr n;
        s->get_Name(&n);
        return n.ToUtf8();
    }

    vhost::Host host_;
    vhost::Document* doc_ = nullptr;
    Ref<IVPage> page_;
    Ref<IVShapes> shapes_;
};

TEST_F(ModelTest, ItemLookUpForms) {
    int16_t count = 0;
    ASSERT_EQ(shapes_->get_Count(&count), S_OK);
    EXPECT_EQ(count, 6);
    // 1-based index as a 2- or 4-byte integer; out of range is a failure with no object.
    EXPECT_EQ(Name(Item(VVariant::MakeI2(1))), "Bridge.1");
    EXPECT_EQ(Name(Item(VVariant::MakeI4(6))), "UlvoActivationIcon");
    HRESULT hr = S_OK;
    EXPECT_EQ(Item(VVariant::MakeI4(0), &hr), nullptr);
    EXPECT_EQ(hr, DISP_E_BADINDEX);
    EXPECT_EQ(Item(VVariant::MakeI4(7), &hr), nullptr);
    EXPECT_EQ(hr, DISP_E_BADINDEX);

    struct Case {
        const char16_t* text;
        const char* found;  // null: not found
    } cases[] = {
        {u"Hub.3", "Hub.3"},
        {u"{00000000-0000-4000-8000-00000000BBBB}", "Seg.B"},
        {u"*{00000000-0000-4000-8000-00000000BBBB}", "Seg.B"},
        {u"*{00000000-0000-4000-8000-00000000bbbb}", "Seg.B"},    // hex digits in any case
        {u"*{00000000-0000-4000-8000-00000000AAAA}", "IBridge"},  // a sub-shape, found by id
        {u"IBridge", nullptr},  // names find top-level shapes only
        {u"*", nullptr},
        {u"", nullptr},
        {u"{00000000-0000-4000-8000-000000000000}", nullptr},
    };
    for (const auto& c : cases) {
        IVShape* s = ByText(c.text, &hr);
        if (c.found) {
            ASSERT_NE(s, nullptr) << VBstr(c.text).ToUtf8();
            EXPECT_EQ(Name(s), c.found);
        } else {
            EXPECT_EQ(s, nullptr) << VBstr(c.text).ToUtf8();
            EXPECT_EQ(hr, DISP_E_BADINDEX);
        }
    }
}

TEST_F(ModelTest, EveryAccessorGivesTheSameObject) {
    IVShape* bridge = Item(VVariant::MakeI4(2));
    IVShape* body = ByText(u"*{00000000-0000-4000-8000-00000000AAAA}");
    Ref<IVShape> parent;
    ASSERT_EQ(body->get_Parent(parent.Out()), S_OK);
    EXPECT_EQ(parent.get(), bridge);
    Ref<IVShapes> members;
    ASSERT_EQ(bridge->get_Shapes(members.Out()), S_OK);
    IVShape* first = nullptr;
    ASSERT_EQ(members->get_Item(VVariant::MakeI4(1), &first), S_OK);
    EXPECT_EQ(first, body);
    first->Release();
    Ref<IVDocument> d1, d2;
    host_.AppObject()->get_ActiveDocument(d1.Out());
    host_.AppObject()->get_ActiveDocument(d2.Out());
    EXPECT_EQ(d1.get(), d2.get());
    Ref<IVPage> p2;
    host_.AppObject()->get_ActivePage(p2.Out());
    EXPECT_EQ(p2.get(), page_.get());
    // Sub-shape collections: members by name, ids below the group, nothing else.
    IVShape* byName = nullptr;
    EXPECT_EQ(members->get_Item(VVariant::MakeBstr(VBstr(u"PortNumb10")), &byName), S_OK);
    ASSERT_NE(byName, nullptr);
    byName->Release();
    IVShape* other = nullptr;
    EXPECT_EQ(members->get_Item(
                  VVariant::MakeBstr(VBstr(u"*{00000000-0000-4000-8000-00000000BBBB}")), &other),
              DISP_E_BADINDEX);
    Ref<IVShape> none;
    EXPECT_EQ(bridge->get_Parent(none.Out()), VIS_E_NOPARENT);
    EXPECT_FALSE(none);
}

TEST_F(ModelTest, CellsByNameAndTheirFormulas) {
    IVShape* seg = ByText(u"Seg.A");
    IVShape* hub = ByText(u"Hub.3");
    struct Case {
        IVShape* shape;
        const char16_t* cell;
        HRESULT hr;
        const char* formula;
    } cases[] = {
        {hub, u"PinX", S_OK, "4 in"},
        {hub, u"LinePattern", S_OK, "1"},  // default
        {hub, u"LineWeight", S_OK, "0.72 pt"},
        {hub, u"BeginX", VIS_E_NOCELL, ""},  // 2-D shapes have no ends
        {hub, u"Connections.X8", S_OK, "1.4 in"},
        {hub, u"Connections.X9", VIS_E_NOCELL, ""},
        {hub, u"Nonsense", VIS_E_NOCELL, ""},
        // A glued end's position refers to the point it is glued to.
        {seg, u"BeginX", S_OK, "PAR(PNT(IBridge!Connections.X2,IBridge!Connections.Y2))"},
        {seg, u"EndY", S_OK, "PAR(PNT(Hub.3!Connections.X1,Hub.3!Connections.Y1))"},
    };
    for (const auto& c : cases) {
        Ref<IVCell> cell;
        EXPECT_EQ(c.shape->get_Cells(VBstr(c.cell), cell.Out()), c.hr) << VBstr(c.cell).ToUtf8();
        if (c.hr != S_OK) {
            EXPECT_FALSE(cell);
            continue;
        }
        VBstr f;
        ASSERT_EQ(cell->get_Formula(&f), S_OK);
        EXPECT_EQ(f.ToUtf8(), c.formula);
        VBstr n;
        cell->get_Name(&n);
        EXPECT_EQ(n.ToUtf8(), VBstr(c.cell).ToUtf8());
    }
    // A point's two coordinates are cells of their own.
    Ref<IVCell> y;
    ASSERT_EQ(hub->get_Cells(VBstr(u"Connections.Y8"), y.Out()), S_OK);
    ASSERT_EQ(y->put_Formula(VBstr(u"0.25 in")), S_OK);
    for (const auto& [cellName, formula] :
         {std::pair{u"Connections.Y8", "0.25 in"}, std::pair{u"Connections.X8", "1.4 in"}}) {
        Ref<IVCell> cell;
        ASSERT_EQ(hub->get_Cells(VBstr(cellName), cell.Out()), S_OK);
        VBstr f;
        ASSERT_EQ(cell->get_Formula(&f), S_OK);
        EXPECT_EQ(f.ToUtf8(), formula);
    }
}

// The cells every shape has, by exact name: a name that looks like one of them (the same size
// and the same first and last letters) or differs only in case is no cell. The ends are cells
// of 1-D shapes only.
TEST_F(ModelTest, TheDefaultCellsAreFoundByTheirExactNames) {
    IVShape* hub = ByText(u"Hub.3");  // 2-D
    IVShape* seg = ByText(u"Seg.B");  // 1-D
    struct Case {
        const char16_t* cell;
        bool onTwoD;
        bool onOneD;
    } cases[] = {
        {u"PinX", true, true},         {u"PinY", true, true},
        {u"Width", true, true},        {u"Height", true, true},
        {u"LinePattern", true, true},  {u"LineColor", true, true},
        {u"LineWeight", true, true},   {u"BeginArrow", true, true},
        {u"EndArrow", true, true},     {u"BeginArrowSize", true, true},
        {u"EndArrowSize", true, true}, {u"BeginX", false, true},
        {u"BeginY", false, true},      {u"EndX", false, true},
        {u"EndY", false, true},        {u"PonX", false, false},
        {u"EnfY", false, false},       {u"Wrath", false, false},
        {u"Hxxxxt", false, false},     {u"LineColoR", false, false},
        {u"LxxxColor", false, false},  {u"BeginArrowsize", false, false},
        {u"EndArrOw", false, false},   {u"pinx", false, false},
        {u"PINX", false, false},       {u"PinXX", false, false},
        {u"Pin", false, false},        {u"P", false, false},
        {u"", false, false},           {u"LinePatterns", false, false},
        {u"Begin", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(VBstr(c.cell).ToUtf8());
        for (auto [shape, exists] : {std::pair{hub, c.onTwoD}, std::pair{seg, c.onOneD}}) {
            Ref<IVCell> cell;
            EXPECT_EQ(shape->get_Cells(VBstr(c.cell), cell.Out()), exists ? S_OK : VIS_E_NOCELL);
            EXPECT_EQ(static_cast<bool>(cell), exists);
        }
    }
}

// A cell written again and again keeps the last formula, whether it grows or shrinks, and a
// cell first written gets its own formula without changing any other; the drawing saves its
// written cells in the order of their names.
TEST_F(ModelTest, RewrittenCellsKeepTheLastFormula) {
    IVShape* seg = ByText(u"Seg.B");
    const char16_t* cells[] = {u"LineWeight", u"BeginArrow", u"LineColor", u"EndArrowSize"};
    const char16_t* formulas[] = {u"1", u"THEMEGUARD(RGB(255,128,0))+0*LineWeight", u"2", u"",
                                  u"0.5 pt"};
    for (const char16_t* formula : formulas) {
        for (const char16_t* name : cells) {
            Ref<IVCell> cell;
            ASSERT_EQ(seg->get_Cells(VBstr(name), cell.Out()), S_OK);
            ASSERT_EQ(cell->put_Formula(VBstr(formula)), S_OK);
        }
        for (const char16_t* name : cells) {
            SCOPED_TRACE(VBstr(name).ToUtf8());
            Ref<IVCell> cell;
            ASSERT_EQ(seg->get_Cells(VBstr(name), cell.Out()), S_OK);
            VBstr f;
            ASSERT_EQ(cell->get_Formula(&f), S_OK);
            EXPECT_EQ(f, VBstr(formula));
        }
    }
    std::string order;
    for (const auto& [name, formula] : host_.ShapeOf(seg)->cells)
        order += name + "=" + formula + " ";
    EXPECT_EQ(order.find("BeginArrow=0.5 pt "), 0u) << order;
    EXPECT_LT(order.find("EndArrowSize="), order.find("LineColor="));
    EXPECT_LT(order.find("LineColor="), order.find("LineWeight="));
}

// However a cell is written (through a cell object kept or fresh, by the model's own write, or
// straight into the shape's formulas as the drawing's edits do), the last write is the cell's
// one formula, in the drawing and through the interfaces.
TEST_F(ModelTest, EveryWayOfWritingACellReachesItsOneFormula) {
    IVShape* hub = ByText(u"Hub.3");
    vhost::Shape* s = host_.ShapeOf(hub);
    Ref<IVCell> kept;
    ASSERT_EQ(hub->get_Cells(VBstr(u"LineWeight"), kept.Out()), S_OK);
    auto throughCell = [&](IVCell* cell, const char* formula) {
        ASSERT_EQ(cell->put_Formula(VBstr::FromUtf8(formula)), S_OK);
    };
    auto throughFresh = [&](const char* formula) {
        Ref<IVCell> cell;
        ASSERT_EQ(hub->get_Cells(VBstr(u"LineWeight"), cell.Out()), S_OK);
        throughCell(cell.get(), formula);
    };
    const std::pair<const char*, std::function<void(const char*)>> writes[] = {
        {"1 pt", [&](const char* f) { throughCell(kept.get(), f); }},
        {"2 pt",
         [&](const char* f) {
             ASSERT_EQ(host_.app.PutFormula(s, "LineWeight", f), vhost::Status::Ok);
         }},
        {"3 pt", [&](const char* f) { s->cells["LineWeight"] = f; }},
        {"4 pt", throughFresh},
        {"5 pt", [&](const char* f) { throughCell(kept.get(), f); }},
        {"6 pt", [&](const char* f) { s->cells["LineWeight"] = f; }},
        {"7 pt", [&](const char* f) { throughCell(kept.get(), f); }},
    };
    for (const auto& [formula, write] : writes) {
        SCOPED_TRACE(formula);
        write(formula);
        int entries = 0;
        for (const auto& [name, stored] : s->cells) entries += name == "LineWeight";
        EXPECT_EQ(entries, 1);
        EXPECT_EQ(s->cells.at("LineWeight"), formula);
        Ref<IVCell> read;
        ASSERT_EQ(hub->get_Cells(VBstr(u"LineWeight"), read.Out()), S_OK);
        VBstr f;
        ASSERT_EQ(read->get_Formula(&f), S_OK);
        EXPECT_EQ(f.ToUtf8(), formula);
    }
}

// Text crosses the interfaces wide and is kept as UTF-8: whatever the text, the host keeps what
// the general conversion makes of it and gives back what that makes of the kept text. The
// cases put a character above 0x7F at the start, inside the first eight bytes, after them and
// in the last units, and a character with only high bits in its upper byte.
TEST_F(ModelTest, TextsKeepTheirCharactersBothWays) {
    const std::u16string texts[] = {
        u"",
        u"a",
        u"\u00e9",
        u"\u0100",
        u"a\u0100",
        u"\u0100ab",
        u"ab\u0100",
        u"ab\u00e9",
        u"abcd\u00e9",
        u"abcdefgh\u00e9",
        u"abcdef\u00e9",
        u"1234567",
        u"Bridge.1",
        u"Bridge.12",
        u"{51554F52-0000-4000-8000-000000000001}",
        u"\u00e9tude",
        u"caf\u00e9",
        u"abcdefg\u00e9",
        u"abcdefghijklmnop\u00e9",
        u"abc\u0100",
        u"abcd\u0100",
        u"abcdefghijk\u0100xyz",
        u"abcdefghij\u0100",
        u"abcdefghijklmno\u00e9",
        u"\u4e2d\u6587",
        u"x\U0001F600y",
        std::u16string(u"x") + char16_t(0xD800) + u"y",  // a lone surrogate
        std::u16string(u"abcdefgh") + char16_t(0xDC00),
    };
    IVShape* seg = ByText(u"Seg.B");
    vhost::Shape* model = host_.ShapeOf(seg);
    using Put = HRESULT (IVShape::*)(const VBstr&);
    using Get = HRESULT (IVShape::*)(VBstr*);
    struct Field {
        Put put;
        Get get;
        const std::string* kept;
    } fields[] = {
        {&IVShape::put_Text, &IVShape::get_Text, &model->text},
        {&IVShape::put_Data1, &IVShape::get_Data1, &model->data[0]},
        {&IVShape::put_Data2, &IVShape::get_Data2, &model->data[1]},
        {&IVShape::put_Data3, &IVShape::get_Data3, &model->data[2]},
    };
    for (const Field& field : fields) {
        // A long text first, so that each shorter one is written into storage already there.
        ASSERT_EQ((seg->*field.put)(VBstr(std::u16string(64, u'w'))), S_OK);
        for (const std::u16string& text : texts) {
            SCOPED_TRACE(VBstr(text).ToUtf8());
            ASSERT_EQ((seg->*field.put)(VBstr(text)), S_OK);
            EXPECT_EQ(*field.kept, VBstr(text).ToUtf8());
            VBstr back;
            ASSERT_EQ((seg->*field.get)(&back), S_OK);
            EXPECT_EQ(back, VBstr::FromUtf8(*field.kept));
            EXPECT_FALSE(back.IsNull());
        }
    }
    // Formulas too, and the names of shapes and cells read from a drawing.
    Ref<IVCell> cell;
    ASSERT_EQ(seg->get_Cells(VBstr(u"LineColor"), cell.Out()), S_OK);
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(VBstr(text).ToUtf8());
        const std::u16string formula = u"\"" + text + u"\"";
        ASSERT_EQ(cell->put_Formula(VBstr(formula)), S_OK);
        EXPECT_EQ(model->cells.at("LineColor"), VBstr(formula).ToUtf8());
        VBstr back;
        ASSERT_EQ(cell->get_Formula(&back), S_OK);
        EXPECT_EQ(back, VBstr::FromUtf8(model->cells.at("LineColor")));
    }
}

TEST(ModelNames, NamesOfShapesAndCellsKeepTheirCharacters) {
    vhost::Host host;
    ASSERT_NE(vhost_test::OpenSmall(host, R"({
      "format": "vhost-drawing", "version": 1, "name": "n.vsd",
      "pages": [ { "name": "Page-1", "shapes": [
        { "name": "Hub.\u00e9", "master": "Hub", "cells": {"Gr\u00f6\u00dfe": "1"} },
        { "name": "Br\u00fccke.1", "master": "Hub" },
        { "name": "Plain", "master": "Hub", "cells": {"Abcdefgh\u0100": "2"} } ] } ]
    })"),
              nullptr);
    Ref<IVPage> page;
    ASSERT_EQ(host.AppObject()->get_ActivePage(page.Out()), S_OK);
    Ref<IVShapes> shapes;
    ASSERT_EQ(page->get_Shapes(shapes.Out()), S_OK);
    struct Case {
        const char16_t* shape;
        const char16_t* cell;  // a cell the drawing gives it
    } cases[] = {
        {u"Hub.\u00e9", u"Gr\u00f6\u00dfe"},
        {u"Br\u00fccke.1", u"PinX"},
        {u"Plain", u"Abcdefgh\u0100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(VBstr(c.shape).ToUtf8());
        Ref<IVShape> shape;
        ASSERT_EQ(shapes->get_Item(VVariant::MakeBstr(VBstr(c.shape)), shape.Out()), S_OK);
        VBstr name;
        ASSERT_EQ(shape->get_Name(&name), S_OK);
        EXPECT_EQ(name, VBstr(c.shape));
        Ref<IVCell> cell;
        ASSERT_EQ(shape->get_Cells(VBstr(c.cell), cell.Out()), S_OK);
        ASSERT_EQ(cell->get_Name(&name), S_OK);
        EXPECT_EQ(name, VBstr(c.cell));
        // The same letters in another character are another name.
        const std::u16string other = std::u16string(c.cell) + u"\u00e9";
        Ref<IVCell> none;
        EXPECT_EQ(shape->get_Cells(VBstr(other), none.Out()), VIS_E_NOCELL);
    }
    Ref<IVShape> none;
    EXPECT_EQ(shapes->get_Item(VVariant::MakeBstr(VBstr(u"Hub.e")), none.Out()), DISP_E_BADINDEX);
}

TEST_F(ModelTest, SectionsRowsAndNamedRows) {
    IVShape* icon = ByText(u"UlvoActivationIcon");
    Ref<IVCell> cell;
    ASSERT_EQ(icon->get_Cells(VBstr(u"User.Pavlen"), cell.Out()), S_OK);
    ASSERT_EQ(icon->DeleteSection(VIS_SECTION_USER), S_OK);
    EXPECT_EQ(icon->DeleteSection(VIS_SECTION_USER), S_OK);  // missing section is harmless
    VBstr f;
    EXPECT_EQ(cell->get_Formula(&f), VIS_E_NOCELL);  // the cell's row went with the section
    EXPECT_EQ(cell->put_Formula(VBstr(u"1")), VIS_E_NOCELL);
    Ref<IVCell> gone;
    EXPECT_EQ(icon->get_Cells(VBstr(u"User.Pavlen"), gone.Out()), VIS_E_NOCELL);

    // A named row recreates the section; its value cell is "User.<name>" and the last row.
    int16_t row = -1;
    ASSERT_EQ(icon->AddNamedRow(VIS_SECTION_USER, VBstr(u"Pavlen"), VIS_TAG_DEFAULT, &row), S_OK);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(icon->AddNamedRow(VIS_SECTION_USER, VBstr(u"Pavlen"), VIS_TAG_DEFAULT, &row),
              E_INVALIDARG);
    Ref<IVCell> last;
    ASSERT_EQ(icon->get_CellsSRC(VIS_SECTION_USER, VIS_ROW_LAST, VIS_USER_VALUE, last.Out()), S_OK);
    ASSERT_EQ(last->put_Formula(VBstr(u"RUNADDONWARGS( \"Quorin\",\"CmdAction_TickFired\" )")),
              S_OK);
    Ref<IVCell> byName;
    ASSERT_EQ(icon->get_Cells(VBstr(u"User.Pavlen"), byName.Out()), S_OK);
    ASSERT_EQ(byName->get_Formula(&f), S_OK);
    EXPECT_EQ(f.ToUtf8(), "RUNADDONWARGS( \"Quorin\",\"CmdAction_TickFired\" )");
    // The cell taken by name before the section went names the new row as well.
    ASSERT_EQ(cell->get_Formula(&f), S_OK);
    EXPECT_EQ(f.ToUtf8(), "RUNADDONWARGS( \"Quorin\",\"CmdAction_TickFired\" )");
    EXPECT_EQ(last->put_Formula(VBstr(u"\"unclosed")), VIS_E_BADFORMULA);
    // The row's prompt is a cell of its own beside the value.
    Ref<IVCell> prompt;
    ASSERT_EQ(icon->get_Cells(VBstr(u"User.Pavlen.Prompt"), prompt.Out()), S_OK);
    ASSERT_EQ(prompt->put_Formula(VBstr(u"\"tick\"")), S_OK);
    ASSERT_EQ(prompt->get_Formula(&f), S_OK);
    EXPECT_EQ(f.ToUtf8(), "\"tick\"");
    ASSERT_EQ(byName->get_Formula(&f), S_OK);
    EXPECT_EQ(f.ToUtf8(), "RUNADDONWARGS( \"Quorin\",\"CmdAction_TickFired\" )");

    // Rows added at 0 go on top and push the others down; -2 appends.
    IVShape* hub = ByText(u"Hub.3");
    auto add = [&](int16_t at, const char16_t* menu) {
        int16_t r = -1;
        ASSERT_EQ(hub->AddRow(VIS_SECTION_ACTION, at, VIS_TAG_DEFAULT, &r), S_OK);
        Ref<IVCell> c;
        ASSERT_EQ(hub->get_CellsSRC(VIS_SECTION_ACTION, r, VIS_ACTION_MENU, c.Out()), S_OK);
        c->put_Formula(VBstr(menu));
    };
    add(0, u"\"b\"");
    add(0, u"\"a\"");
    add(VIS_ROW_LAST, u"\"c\"");
    const char* expect[] = {"\"a\"", "\"b\"", "\"c\""};
    for (int16_t r = 0; r < 3; ++r) {
        Ref<IVCell> c;
        ASSERT_EQ(hub->get_CellsSRC(VIS_SECTION_ACTION, r, VIS_ACTION_MENU, c.Out()), S_OK);
        c->get_Formula(&f);
        EXPECT_EQ(f.ToUtf8(), expect[r]);
    }
    int16_t exists = 0;
    EXPECT_EQ(hub->get_CellsSRCExists(VIS_SECTION_ACTION, 2, VIS_ACTION_ACTION, 0, &exists), S_OK);
    EXPECT_NE(exists, 0);
    EXPECT_EQ(hub->get_CellsSRCExists(VIS_SECTION_ACTION, 3, VIS_ACTION_MENU, 0, &exists), S_OK);
    EXPECT_EQ(exists, 0);
    EXPECT_EQ(hub->get_CellsSRCExists(VIS_SECTION_USER, 0, VIS_USER_VALUE, 0, &exists), S_OK);
    EXPECT_EQ(exists, 0);
    Ref<IVCell> none;
    EXPECT_EQ(hub->get_CellsSRC(VIS_SECTION_ACTION, 3, VIS_ACTION_MENU, none.Out()), VIS_E_NOCELL);
    EXPECT_EQ(hub->get_CellsSRC(VIS_SECTION_USER, VIS_ROW_LAST, VIS_USER_VALUE, none.Out()),
              VIS_E_NOCELL);
}

TEST_F(ModelTest, UniqueIdsAreMadeOnDemandAndFindTheShape) {
    IVShape* hub = ByText(u"Hub.3");
    VBstr id;
    ASSERT_EQ(hub->get_UniqueID(VIS_GET_GUID, &id), S_OK);
    EXPECT_TRUE(id.IsEmpty());
    ASSERT_EQ(hub->get_UniqueID(VIS_GET_OR_MAKE_GUID, &id), S_OK);
    const std::string made = id.ToUtf8();
    EXPECT_EQ(made.size(), 38u);
    EXPECT_EQ(made.find(' '), std::string::npos);
    VBstr again;
    hub->get_UniqueID(VIS_GET_OR_MAKE_GUID, &again);
    EXPECT_EQ(again.ToUtf8(), made);
    IVShape* seg = ByText(u"Seg.A");
    VBstr other;
    seg->get_UniqueID(VIS_GET_OR_MAKE_GUID, &other);
    EXPECT_NE(other.ToUtf8(), made);
    EXPECT_EQ(Item(VVariant::MakeBstr(VBstr::FromUtf8("*" + made))), hub);
    EXPECT_EQ(Item(VVariant::MakeBstr(id)), hub);
    // An id the serial would give next but that the drawing already holds is skipped.
    const uint64_t serial = doc_->uniqueIdSerial;
    const std::string next = doc_->MakeUniqueId();
    doc_->uniqueIdSerial = serial;
    doc_->pages[0]->FindTop("Bridge.1")->uniqueId = next;
    EXPECT_NE(doc_->MakeUniqueId(), next);
}

// A deleted shape answers deleted, and so do the cells taken from it before, whatever they
// name; put back (as undo does), the same shape and its kept cells work again.
TEST_F(ModelTest, DeletedShapeAnswersDeleted) {
    IVShape* hub = ByText(u"Hub.3");
    const char16_t* names[] = {u"PinX", u"LineColor", u"Connections.X8"};
    std::vector<Ref<IVCell>> kept(std::size(names));
    for (size_t i = 0; i < kept.size(); ++i)
        ASSERT_EQ(hub->get_Cells(VBstr(names[i]), kept[i].Out()), S_OK);
    vhost::Shape* s = host_.ShapeOf(hub);
    ASSERT_NE(s, nullptr);
    using Formulas = std::map<std::string, std::string>;
    const Formulas cellsBefore(s->cells.begin(), s->cells.end());
    const std::string pointBefore = s->points[7].x;
    size_t place = 0;
    host_.app.Bury(host_.app.RemoveShape(s, nullptr, &place));
    VBstr name;
    EXPECT_EQ(hub->get_Name(&name), VIS_E_DELETED);
    EXPECT_TRUE(name.IsNull());
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(VBstr(names[i]).ToUtf8());
        VBstr f;
        EXPECT_EQ(kept[i]->get_Formula(&f), VIS_E_DELETED);
        EXPECT_EQ(kept[i]->put_Formula(VBstr(u"2 in")), VIS_E_DELETED);
        Ref<IVCell> again;
        EXPECT_EQ(hub->get_Cells(VBstr(names[i]), again.Out()), VIS_E_DELETED);
        EXPECT_FALSE(again);
    }
    // The writes refused changed nothing.
    EXPECT_EQ(Formulas(s->cells.begin(), s->cells.end()), cellsBefore);
    EXPECT_EQ(s->points[7].x, pointBefore);
    int16_t count = 0;
    shapes_->get_Count(&count);
    EXPECT_EQ(count, 5);
    // The segment glued to the hub lost that glue and keeps its end in place.
    EXPECT_EQ(doc_->pages[0]->connects.size(), 1u);

    host_.app.AddShape(doc_->pages[0].get(), host_.app.Unbury(s), place);
    host_.Deliver();
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(VBstr(names[i]).ToUtf8());
        ASSERT_EQ(kept[i]->put_Formula(VBstr(u"2 in")), S_OK);
        VBstr f;
        ASSERT_EQ(kept[i]->get_Formula(&f), S_OK);
        EXPECT_EQ(f, VBstr(u"2 in"));
    }
}

// A connection's place in the page's list, and gluing an end at a place: GlueTo puts the new
// connection last, GlueToAt at the place asked for, or last for a place outside the list.
TEST_F(ModelTest, ConnectionPlacesAndGluingAtAPlace) {
    auto order = [this] {
        std::string out;
        for (const vhost::Connect& c : doc_->pages[0]->connects)
            out += c.from->name + "." + c.fromCell + " ";
        return out;
    };
    auto cell = [this](const char16_t* shape, const char16_t* name) {
        Ref<IVCell> c;
        EXPECT_EQ(ByText(shape)->get_Cells(VBstr(name), c.Out()), S_OK);
        return c;
    };
    struct Case {
        int32_t index;
        const char* order;
    } cases[] = {
        {1, "Seg.B.BeginX Seg.A.BeginX Seg.A.EndX "}, {2, "Seg.A.BeginX Seg.B.BeginX Seg.A.EndX "},
        {3, "Seg.A.BeginX Seg.A.EndX Seg.B.BeginX "}, {0, "Seg.A.BeginX Seg.A.EndX Seg.B.BeginX "},
        {9, "Seg.A.BeginX Seg.A.EndX Seg.B.BeginX "},
    };
    Ref<IVCell> begin = cell(u"Seg.B", u"BeginX");
    Ref<IVCell> hubPoint = cell(u"Hub.3", u"Connections.X2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        host_.app.Unglue(host_.ShapeOf(ByText(u"Seg.B")), "BeginX");  // free at each start
        ASSERT_EQ(begin->GlueToAt(hubPoint.get(), c.index), S_OK);
        EXPECT_EQ(order(), c.order);
        // Each connection reads its own place.
        Ref<IVConnects> list;
        ASSERT_EQ(ByText(u"Seg.B")->get_Connects(list.Out()), S_OK);
        Ref<IVConnect> glued;
        ASSERT_EQ(list->get_Item(1, glued.Out()), S_OK);
        int32_t place = 0;
        ASSERT_EQ(glued->get_Index(&place), S_OK);
        EXPECT_EQ(place, c.index >= 1 && c.index <= 3 ? c.index : 3);
    }
    // A connection taken off the page has no place.
    Ref<IVConnects> list;
    ASSERT_EQ(ByText(u"Seg.B")->get_Connects(list.Out()), S_OK);
    Ref<IVConnect> glued;
    ASSERT_EQ(list->get_Item(1, glued.Out()), S_OK);
    host_.app.Unglue(host_.ShapeOf(ByText(u"Seg.B")), "BeginX");
    int32_t place = 7;
    EXPECT_EQ(glued->get_Index(&place), VIS_E_DELETED);
    EXPECT_EQ(place, 0);
}

// A connection collection shows the connections as they were when it was taken, and so do the
// connections taken from it, even after the page's list changed and the collection was released.
TEST_F(ModelTest, ConnectionCollectionsKeepTheListTheyWereTakenFrom) {
    auto names = [](IVConnects* list) {
        std::string out;
        int16_t count = 0;
        EXPECT_EQ(list->get_Count(&count), S_OK);
        for (int16_t i = 1; i <= count; ++i) {
            Ref<IVConnect> c;
            EXPECT_EQ(list->get_Item(i, c.Out()), S_OK);
            Ref<IVCell> from, to;
            Ref<IVShape> sheet;
            EXPECT_EQ(c->get_FromCell(from.Out()), S_OK);
            EXPECT_EQ(c->get_ToCell(to.Out()), S_OK);
            EXPECT_EQ(c->get_ToSheet(sheet.Out()), S_OK);
            VBstr f, t, n;
            from->get_Name(&f);
            to->get_Name(&t);
            sheet->get_Name(&n);
            out += f.ToUtf8() + ">" + n.ToUtf8() + "!" + t.ToUtf8() + " ";
        }
        return out;
    };
    IVShape* segA = ByText(u"Seg.A");
    IVShape* hub = ByText(u"Hub.3");
    Ref<IVConnects> fromA, toHub;
    ASSERT_EQ(segA->get_Connects(fromA.Out()), S_OK);
    ASSERT_EQ(hub->get_FromConnects(toHub.Out()), S_OK);
    Ref<IVConnect> kept;
    ASSERT_EQ(toHub->get_Item(1, kept.Out()), S_OK);
    const std::string before = "BeginX>IBridge!Connections.X2 EndX>Hub.3!Connections.X1 ";
    EXPECT_EQ(names(fromA.get()), before);
    EXPECT_EQ(names(toHub.get()), "EndX>Hub.3!Connections.X1 ");

    // Seg.A's end leaves the hub for its other point; Seg.B is glued to the hub.
    Ref<IVCell> endA, beginB, hubPoint2, hubPoint1;
    ASSERT_EQ(segA->get_Cells(VBstr(u"EndX"), endA.Out()), S_OK);
    ASSERT_EQ(ByText(u"Seg.B")->get_Cells(VBstr(u"BeginX"), beginB.Out()), S_OK);
    ASSERT_EQ(hub->get_Cells(VBstr(u"Connections.X2"), hubPoint2.Out()), S_OK);
    ASSERT_EQ(hub->get_Cells(VBstr(u"Connections.X1"), hubPoint1.Out()), S_OK);
    ASSERT_EQ(endA->GlueTo(hubPoint2.get()), S_OK);
    ASSERT_EQ(beginB->GlueTo(hubPoint1.get()), S_OK);

    EXPECT_EQ(names(fromA.get()), before);
    EXPECT_EQ(names(toHub.get()), "EndX>Hub.3!Connections.X1 ");
    Ref<IVConnects> fromANow, toHubNow;
    ASSERT_EQ(segA->get_Connects(fromANow.Out()), S_OK);
    ASSERT_EQ(hub->get_FromConnects(toHubNow.Out()), S_OK);
    EXPECT_EQ(names(fromANow.get()), "BeginX>IBridge!Connections.X2 EndX>Hub.3!Connections.X2 ");
    EXPECT_EQ(names(toHubNow.get()), "EndX>Hub.3!Connections.X2 BeginX>Hub.3!Connections.X1 ");

    // A connection outlives its collection and the list it came from.
    fromA.Reset();
    toHub.Reset();
    fromANow.Reset();
    Ref<IVCell> keptFrom;
    ASSERT_EQ(kept->get_FromCell(keptFrom.Out()), S_OK);
    VBstr name;
    ASSERT_EQ(keptFrom->get_Name(&name), S_OK);
    EXPECT_EQ(name.ToUtf8(), "EndX");
    Ref<IVShape> keptSheet;
    ASSERT_EQ(kept->get_FromSheet(keptSheet.Out()), S_OK);
    EXPECT_EQ(keptSheet.get(), segA);
}

TEST_F(ModelTest, InjectedFailuresCountDown) {
    host_.app.injections["Shapes.Item"] = {2, static_cast<int32_t>(0x80004005u)};
    HRESULT hr = S_OK;
    EXPECT_EQ(Item(VVariant::MakeI4(1), &hr), nullptr);
    EXPECT_EQ(hr, E_FAIL);
    EXPECT_EQ(Item(VVariant::MakeI4(1), &hr), nullptr);
    EXPECT_NE(Item(VVariant::MakeI4(1), &hr), nullptr);
    EXPECT_EQ(hr, S_OK);
    host_.app.injections["Shape.Name"] = {-1, VIS_E_INJECTED};
    VBstr n;
    EXPECT_EQ(Item(VVariant::MakeI4(1))->get_Name(&n), VIS_E_INJECTED);
    EXPECT_EQ(Item(VVariant::MakeI4(2))->get_Name(&n), VIS_E_INJECTED);
}

TEST_F(ModelTest, ApplicationState) {
    VBstr v;
    ASSERT_EQ(host_.AppObject()->get_Version(&v), S_OK);
    EXPECT_EQ(v.ToUtf8(), "11.0");
    int16_t undoing = 1;
    host_.AppObject()->get_IsUndoingOrRedoing(&undoing);
    EXPECT_EQ(undoing, VIS_FALSE);
    Ref<IVWindow> w;
    ASSERT_EQ(host_.AppObject()->get_ActiveWindow(w.Out()), S_OK);
    Ref<IVSelection> sel;
    ASSERT_EQ(w->get_Selection(sel.Out()), S_OK);
    int16_t n = -1;
    sel->get_Count(&n);
    EXPECT_EQ(n, 0);
    // No document: none is a success with no object.
    host_.app.activeDoc = nullptr;
    Ref<IVDocument> d;
    EXPECT_EQ(host_.AppObject()->get_ActiveDocument(d.Out()), S_OK);
    EXPECT_FALSE(d);
    Ref<IVPage> p;
    EXPECT_EQ(host_.AppObject()->get_ActivePage(p.Out()), S_OK);
    EXPECT_FALSE(p);
}

// The numbers a cell may hold (they must save as written): within 1e9 inches in any unit.
TEST(FormulaNumbers, FitWithinTheLimitInAnyUnit) {
    struct Case {
        const char* formula;
        bool fits;
    } cases[] = {
        {"3", true},
        {"0.72pt", true},
        {"-1.5 in", true},
        {"  12 mm", true},
        {".5pt", true},
        {"1.2.3", true},
        {"999999999", true},
        {"999999999 mm", true},
        {"-99999999.9", true},
        {"1000000000", true},
        {"1000000000.5 in", false},
        {"9999999999", false},
        {"9999999999 mm", true},  // 3.9e8 inches
        {"9999999999999 mm", false},
        {"1e300 in", false},
        {"1E10", false},
        {"1e5", true},
        {"0.5e3pt", true},
        {"-inf", false},
        {"nan", false},
        {"inf in", false},
        {"Width*2", true},
        {"RGB(1,2,3)", true},
        {"", true},
        {"-", true},
        {"1e400", false},
    };
    for (const Case& c : cases) EXPECT_EQ(vhost::FormulaNumberFits(c.formula), c.fits) << c.formula;
}

TEST(RunAddonWArgs, ParsesTheFormulaForms) {
    struct Case {
        const char* formula;
        bool ok;
        const char* name;
        const char* args;
    } cases[] = {
        {"RUNADDONWARGS( \"Quorin\",\"CmdAction_TickFired\" )", true, "Quorin",
         "CmdAction_TickFired"},
        {"RUNADDONWARGS( \"Quorin\",\"CmdBridge_TogPower\")", true, "Quorin", "CmdBridge_TogPower"},
        {"=runaddonwargs(\"A\" , \"say \"\"hi\"\"\")", true, "A", "say \"hi\""},
        {"RUNADDONWARGS(\"A\",\"\")", true, "A", ""},
        {"RUNADDONWARGS(\"A\")", false, "", ""},
        {"RUNADDONWARGS(\"A\",\"b\"", false, "", ""},
        {"RUNADDONWARGS(\"A\",\"b\") + 1", false, "", ""},
        {"RUNADDON(\"A\")", false, "", ""},
        {"\"text\"", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        std::string name, args;
        EXPECT_EQ(vhost::ParseRunAddonWArgs(c.formula, &name, &args), c.ok) << c.formula;
        if (c.ok) {
            EXPECT_EQ(name, c.name);
            EXPECT_EQ(args, c.args);
        }
    }
}

}  // namespace

namespace {

// The connections from a shape and to it, by the rule: those of the page's list that come
// from it (go to it), in the list's order.
std::vector<const vhost::Connect*> ScanFrom(const vhost::Page& page, const vhost::Shape* s) {
    std::vector<const vhost::Connect*> out;
    for (const vhost::Connect& c : page.connects)
        if (c.from == s) out.push_back(&c);
    return out;
}

std::vector<const vhost::Connect*> ScanTo(const vhost::Page& page, const vhost::Shape* s) {
    std::vector<const vhost::Connect*> out;
    for (const vhost::Connect& c : page.connects)
        if (c.to == s) out.push_back(&c);
    return out;
}

TEST(PageConnects, TheConnectionsFromAShapeFollowEveryChange) {
    vhost::Host host;
    vhost::Document* doc = vhost_test::OpenSmall(host);
    ASSERT_NE(doc, nullptr);
    vhost::Page& page = *doc->pages[0];
    vhost::Shape* a = page.FindPath("Seg.A");
    vhost::Shape* b = page.FindPath("Seg.B");
    vhost::Shape* bridge1 = page.FindPath("Bridge.1/IBridge");
    vhost::Shape* bridge2 = page.FindPath("Bridge.2/IBridge");
    vhost::Shape* hub = page.FindPath("Hub.3");
    ASSERT_TRUE(a && b && bridge1 && bridge2 && hub);
    auto expectBoth = [&](const char* after) {
        for (vhost::Shape* s : {a, b, hub, bridge1, bridge2}) {
            EXPECT_EQ(page.ConnectsFrom(s), ScanFrom(page, s)) << after << ", " << s->name;
            EXPECT_EQ(page.ConnectsTo(s), ScanTo(page, s)) << after << ", to " << s->name;
        }
    };
    expectBoth("opened");
    ASSERT_EQ(page.ConnectsFrom(a).size(), 2u);
    ASSERT_EQ(host.app.Glue(b, "BeginX", bridge2, "Connections.X1"), vhost::Status::Ok);
    expectBoth("a glue added");
    EXPECT_EQ(page.ConnectsFrom(b).size(), 1u);
    ASSERT_TRUE(host.app.Unglue(a, "BeginX"));
    expectBoth("an end unglued");
    EXPECT_EQ(page.ConnectsFrom(a).size(), 1u);
    page.connects.insert(page.connects.begin(), vhost::Connect{a, "BeginX", bridge1, "PinX"});
    expectBoth("a connection put first");
    page.connects.Change(0).from = b;
    expectBoth("a connection changed in place");
    page.connects.Change(0).to = bridge2;
    expectBoth("a connection led elsewhere in place");
    EXPECT_TRUE(page.ConnectsTo(bridge1).empty());  // its last connection was led away
    std::vector<vhost::Connect> removed;
    size_t index = 0;
    std::unique_ptr<vhost::Shape> gone = host.app.RemoveShape(hub, &removed, &index);
    expectBoth("a glued shape removed");
    EXPECT_EQ(page.ConnectsFrom(a).size(), 0u);
}

// Reading the connections of a page, also one the reader could change, keeps the snapshot that
// the look-ups and the collections share; a change lets it go.
TEST(PageConnects, ReadingKeepsTheSnapshotAndAChangeLetsItGo) {
    vhost::Host host;
    vhost::Document* doc = vhost_test::OpenSmall(host);
    ASSERT_NE(doc, nullptr);
    vhost::Page& page = *doc->pages[0];
    ASSERT_GE(page.connects.size(), 2u);
    const std::shared_ptr<const vhost::ConnectSnapshot> taken = page.connects.Snapshot();
    std::string read;
    for (const vhost::Connect& c : page.connects) read += c.fromCell;
    read += page.connects[1].toCell;
    read += page.connects.data()->toCell;
    EXPECT_FALSE(read.empty());
    EXPECT_EQ(page.connects.Snapshot(), taken);
    page.connects.Change(0).toCell = page.connects[0].toCell;
    EXPECT_NE(page.connects.Snapshot(), taken);
}

// Every connection of a shape's collection reads its place in the page's list, the list
// scanned by the rule.
TEST(PageConnects, EachConnectionReadsItsPlaceInThePagesList) {
    vhost::Host host;
    vhost::Document* doc = vhost_test::OpenSmall(host);
    ASSERT_NE(doc, nullptr);
    vhost::Page& page = *doc->pages[0];
    // Seg.B's begin goes first, so that the places and the order from one shape differ.
    ASSERT_EQ(host.app.Glue(page.FindPath("Seg.B"), "BeginX", page.FindPath("Hub.3"),
                            "Connections.X2", 0),
              vhost::Status::Ok);
    int32_t read = 0;
    for (const char* path : {"Seg.A", "Seg.B"}) {
        vhost::Shape* s = page.FindPath(path);
        const std::vector<const vhost::Connect*> from = ScanFrom(page, s);
        Ref<IVConnects> list;
        ASSERT_EQ(host.ShapeObject(s)->get_Connects(list.Out()), S_OK);
        int16_t count = 0;
        ASSERT_EQ(list->get_Count(&count), S_OK);
        ASSERT_EQ(static_cast<size_t>(count), from.size()) << path;
        for (int16_t k = 1; k <= count; ++k) {
            Ref<IVConnect> item;
            ASSERT_EQ(list->get_Item(k, item.Out()), S_OK);
            int32_t place = 0;
            ASSERT_EQ(item->get_Index(&place), S_OK);
            EXPECT_EQ(place, from[k - 1] - page.connects.data() + 1) << path << " " << k;
            ++read;
        }
    }
    EXPECT_EQ(read, static_cast<int32_t>(page.connects.size()));
}

}  // namespace
