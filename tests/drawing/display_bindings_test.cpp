#include "drawing/display_bindings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/rst_bridge.h"
#include "engine/rst_port.h"
#include "engine/sim_world.h"
#include "tests/platform/visio_fake_model.h"

namespace {

RstBridge* AddBridge(SimWorld* world, uint32_t number) {
    return new RstBridge(world, number, 6, 20000, 2000, 15000);
}

RstPort* AddPort(RstBridge* bridge) {
    return new RstPort(bridge, ++bridge->portCount, nullptr, 0, 0, Auto);
}

// A shape of its own model; the test holds the first reference.
fake::Shape* NewShape(const std::string& name) {
    return new fake::Shape(std::make_shared<fake::World>(), name, {});
}

fake::Cell* NewCell(const std::string& name) {
    return new fake::Cell(std::make_shared<fake::World>(), "segment", name);
}

constexpr const char* kWritten = "written";

// The caches of one kind of display object and what each becomes after each operation: a
// shape text's copy or a formula's view (the other member is null).
template <class D>
struct CacheRow {
    const char* name;
    std::string D::*text;
    std::string_view D::*formula;
    const char* afterInvalidateDisplay;
    const char* afterInvalidatePortMarks;

    std::string_view In(const D& d) const { return text != nullptr ? d.*text : d.*formula; }
    void Write(D& d) const {
        if (text != nullptr)
            d.*text = kWritten;
        else
            d.*formula = kWritten;
    }
};

const std::vector<CacheRow<RstBridgeDisplay>> kBridgeCaches = {
    {"shownId", &RstBridgeDisplay::shownId, nullptr, "?", kWritten},
    {"shownRoot", &RstBridgeDisplay::shownRoot, nullptr, "?", kWritten},
    {"shownWeight", nullptr, &RstBridgeDisplay::shownWeight, "", kWritten},
};

const std::vector<CacheRow<RstPortDisplay>> kPortCaches = {
    {"shownNumber", &RstPortDisplay::shownNumber, nullptr, "?", kWritten},
    {"shownNearArrow", nullptr, &RstPortDisplay::shownNearArrow, "", kWritten},
    {"shownNearArrowSize", nullptr, &RstPortDisplay::shownNearArrowSize, "", kWritten},
    {"shownFarArrow", nullptr, &RstPortDisplay::shownFarArrow, "", kWritten},
    {"shownFarArrowSize", nullptr, &RstPortDisplay::shownFarArrowSize, "", kWritten},
};

const std::vector<CacheRow<PortSegmentDisplay>> kSegmentCaches = {
    {"shownText", &PortSegmentDisplay::shownText, nullptr, "?", "?"},
    {"shownPattern", nullptr, &PortSegmentDisplay::shownPattern, "", kWritten},
    {"shownColor", nullptr, &PortSegmentDisplay::shownColor, "", kWritten},
    {"shownWeight", nullptr, &PortSegmentDisplay::shownWeight, "", kWritten},
};

// Two bridges with displays and two ports each, a bridge without a display whose first
// port has one, and a port without a display on the first bridge. The first ports of the
// two bridges share their segment, as the ends of a segment between two bridges do; every
// other port with a display has a segment of its own.
struct DisplayWorld {
    DisplayWorld() {
        auto shared = std::make_shared<PortSegmentDisplay>();
        for (uint32_t number : {0x111u, 0x222u}) {
            RstBridge* b = AddBridge(&world, number);
            b->display = new RstBridgeDisplay;
            for (int i = 0; i < 2; ++i) {
                auto* d = new RstPortDisplay;
                d->segment = i == 0 ? shared : std::make_shared<PortSegmentDisplay>();
                AddPort(b)->display = d;
            }
        }
        AddPort(world.FindBridge(0x111));  // no display
        RstBridge* bare = AddBridge(&world, 0x333);
        auto* d = new RstPortDisplay;
        d->segment = std::make_shared<PortSegmentDisplay>();
        AddPort(bare)->display = d;
        AddPort(bare);
    }
    void WriteAll() {
        for (RstBridge* b : world.Bridges()) {
            if (b->display != nullptr)
                for (const auto& row : kBridgeCaches) row.Write(*BridgeDisplay(*b));
            for (RstPort* p : b->Ports()) {
                if (p->display == nullptr) continue;
                for (const auto& row : kPortCaches) row.Write(*PortDisplay(*p));
                for (const auto& row : kSegmentCaches) row.Write(*PortDisplay(*p)->segment);
            }
        }
    }
    SimWorld world;
};

// That the first display after a build writes every box and cell is the add-on's test
// (FirstDisplayAfterABuild): here only that a port with no segment glued is invalidated.
TEST(WorldDisplay, APortWithoutASegmentIsInvalidatedAllTheSame) {
    RstPortDisplay p;
    p.shownNumber = kWritten;
    p.InvalidateDisplay();
    p.InvalidatePortMarks();
    EXPECT_EQ(p.shownNumber, kDisplayUnknownText);
    EXPECT_EQ(p.segment, nullptr);
}

TEST(WorldDisplay, InvalidationResetsTheCaches) {
    struct Case {
        const char* name;
        void (SimWorld::*operation)();
        bool portMarksOnly;
    };
    const Case cases[] = {
        {"InvalidateDisplay", &SimWorld::InvalidateDisplay, false},
        {"InvalidatePortMarks", &SimWorld::InvalidatePortMarks, true},
    };
    for (const Case& c : cases) {
        DisplayWorld w;
        w.WriteAll();
        (w.world.*c.operation)();
        int32_t bridgesSeen = 0;
        int32_t portsSeen = 0;
        for (RstBridge* b : w.world.Bridges()) {
            if (b->display != nullptr) {
                ++bridgesSeen;
                for (const auto& row : kBridgeCaches) {
                    const char* want =
                        c.portMarksOnly ? row.afterInvalidatePortMarks : row.afterInvalidateDisplay;
                    EXPECT_EQ(row.In(*BridgeDisplay(*b)), want)
                        << c.name << " bridge " << b->number << " " << row.name;
                }
            }
            for (RstPort* p : b->Ports()) {
                if (p->display == nullptr) continue;
                ++portsSeen;
                for (const auto& row : kPortCaches) {
                    const char* want =
                        c.portMarksOnly ? row.afterInvalidatePortMarks : row.afterInvalidateDisplay;
                    EXPECT_EQ(row.In(*PortDisplay(*p)), want)
                        << c.name << " bridge " << b->number << " port " << int{p->number} << " "
                        << row.name;
                }
                for (const auto& row : kSegmentCaches) {
                    const char* want =
                        c.portMarksOnly ? row.afterInvalidatePortMarks : row.afterInvalidateDisplay;
                    EXPECT_EQ(row.In(*PortDisplay(*p)->segment), want)
                        << c.name << " bridge " << b->number << " port " << int{p->number}
                        << " segment " << row.name;
                }
            }
        }
        EXPECT_EQ(bridgesSeen, 2) << c.name;
        EXPECT_EQ(portsSeen, 5) << c.name;  // including the port of the bridge without one
    }
}

TEST(WorldDisplay, FindBridgeByShapeComparesTheWrappedObject) {
    fake::Shape* s1 = NewShape("Bridge.1");
    fake::Shape* s2 = NewShape("Bridge.2");
    fake::Shape* twin = NewShape("Bridge.1");  // same name, another object
    {
        SimWorld world;
        EXPECT_EQ(FindBridgeByShape(world, CVisioShape(s1)), nullptr);  // no bridges

        RstBridge* unbound = AddBridge(&world, 0x111);  // no display at all
        RstBridge* empty = AddBridge(&world, 0x222);    // display, no group shape
        auto* emptyDisplay = new RstBridgeDisplay;
        empty->display = emptyDisplay;
        EXPECT_EQ(FindBridgeByShape(world, CVisioShape(s1)), nullptr);
        EXPECT_EQ(FindBridgeByShape(world, CVisioShape()), nullptr);

        RstBridge* b2 = AddBridge(&world, 0x444);
        auto* d2 = new RstBridgeDisplay;
        b2->display = d2;
        d2->group = CVisioShape(s2);
        RstBridge* b1 = AddBridge(&world, 0x333);  // sorts before b2
        auto* d1 = new RstBridgeDisplay;
        b1->display = d1;
        d1->group = CVisioShape(s1);
        RstBridge* again = AddBridge(&world, 0x555);  // a later bridge on the same shape
        auto* dAgain = new RstBridgeDisplay;
        again->display = dAgain;
        dAgain->group = CVisioShape(s1);
        // The body shape does not count.
        emptyDisplay->body = CVisioShape(s2);

        struct Case {
            const char* name;
            IVShape* shape;
            RstBridge* expected;
        };
        const Case cases[] = {
            {"first shape", s1, b1},
            {"second shape", s2, b2},
            {"same name, other object", twin, nullptr},
            {"empty", nullptr, nullptr},
        };
        for (const Case& c : cases) {
            // A wrapper of its own, as an event or a selection would hand over.
            CVisioShape probe(c.shape);
            EXPECT_EQ(FindBridgeByShape(world, probe), c.expected) << c.name;
        }
        (void)unbound;
    }
    // The world released every reference it took.
    EXPECT_EQ(s1->refs.load(), 1u);
    EXPECT_EQ(s2->refs.load(), 1u);
    EXPECT_EQ(twin->refs.load(), 1u);
    s1->Release();
    s2->Release();
    twin->Release();
}

TEST(WorldDisplay, CopiesCarryNoDisplay) {
    fake::Shape* group = NewShape("Bridge.1");
    {
        DisplayWorld w;
        RstBridge* b = w.world.FindBridge(0x111);
        BridgeDisplay(*b)->group = CVisioShape(group);
        ASSERT_EQ(FindBridgeByShape(w.world, CVisioShape(group)), b);

        SimWorld step(w.world, nullptr);
        std::unique_ptr<SimWorld> checkpoint(w.world.Clone());
        struct Case {
            const char* name;
            SimWorld* world;
        };
        const Case cases[] = {{"step copy", &step}, {"checkpoint copy", checkpoint.get()}};
        for (const Case& c : cases) {
            EXPECT_EQ(c.world->BridgeCount(), 3) << c.name;
            for (RstBridge* copy : c.world->Bridges()) {
                EXPECT_EQ(copy->display, nullptr) << c.name << " " << copy->number;
                for (RstPort* p : copy->Ports())
                    EXPECT_EQ(p->display, nullptr) << c.name << " " << copy->number;
            }
            EXPECT_EQ(FindBridgeByShape(*c.world, CVisioShape(group)), nullptr) << c.name;
            EXPECT_NE(c.world->FindBridge(0x111), nullptr) << c.name;
            c.world->InvalidateDisplay();
            c.world->InvalidatePortMarks();
        }
        EXPECT_EQ(group->refs.load(), 2u);  // only the world as built holds it
    }
    EXPECT_EQ(group->refs.load(), 1u);
    group->Release();
}

TEST(WorldDisplay, BridgesAndPortsReleaseTheirBindings) {
    fake::Shape* shape = NewShape("shape");
    fake::Cell* cell = NewCell("cell");
    {
        SimWorld world;
        RstBridge* b = AddBridge(&world, 0x111);
        auto* bridgeDisplay = new RstBridgeDisplay;
        b->display = bridgeDisplay;
        RstBridgeDisplay& bd = *bridgeDisplay;
        for (CVisioShape* s : {&bd.group, &bd.body, &bd.rootIdBox, &bd.idBox})
            *s = CVisioShape(shape);
        for (CVisioCell* k : {&bd.linePattern, &bd.lineColor, &bd.lineWeight})
            *k = CVisioCell(cell);
        // Two ports on one segment, which they share.
        auto segment = std::make_shared<PortSegmentDisplay>();
        segment->shape = CVisioShape(shape);
        for (CVisioCell* k : {&segment->linePattern, &segment->lineColor, &segment->lineWeight})
            *k = CVisioCell(cell);
        for (int i = 0; i < 2; ++i) {
            RstPort* p = AddPort(b);
            auto* portDisplay = new RstPortDisplay;
            p->display = portDisplay;
            RstPortDisplay& pd = *portDisplay;
            pd.numberBox = CVisioShape(shape);
            pd.segment = segment;
            for (CVisioCell* k : {&pd.nearArrow, &pd.nearArrowSize, &pd.farArrow, &pd.farArrowSize})
                *k = CVisioCell(cell);
        }
        segment.reset();
        EXPECT_EQ(shape->refs.load(), 1u + 4u + 2u * 1u + 1u);
        EXPECT_EQ(cell->refs.load(), 1u + 3u + 2u * 4u + 3u);

        // A port deleted on its own gives its references back at once; those of the segment
        // stay with the other port.
        RstPort* last = b->sentinelPort->next->next;
        b->RemovePort(last);
        delete last;
        EXPECT_EQ(shape->refs.load(), 1u + 4u + 1u + 1u);
        EXPECT_EQ(cell->refs.load(), 1u + 3u + 4u + 3u);
    }
    EXPECT_EQ(shape->refs.load(), 1u);
    EXPECT_EQ(cell->refs.load(), 1u);
    shape->Release();
    cell->Release();
}

}  // namespace
