// Port numbers made unique within a bridge, and the numbers and option words read from a
// port box's data fields.
#include "drawing/port_boxes.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

namespace {

using Numbers = std::array<int32_t, 10>;

// Takes box numbers from 1 to 10, as in the boxes themselves, and returns the results shifted down
// by one, so box 10 lands in n[9]. A box missing from the requests keeps the requestedNumber a
// fresh VisPortInfoAy gives it.
Numbers Assign(const std::vector<std::pair<int32_t, int32_t>>& requests) {
    VisPortInfoAy boxes;
    for (const auto& [box, requested] : requests)
        boxes.entries[static_cast<size_t>(box)].requestedNumber = requested;
    boxes.MakeUniquePortNumbers();
    Numbers n{};
    for (int32_t i = 1; i <= 10; ++i)
        n[static_cast<size_t>(i - 1)] = boxes.entries[static_cast<size_t>(i)].assignedNumber;
    return n;
}

TEST(PortBoxes, UniqueNumbers) {
    struct Case {
        std::vector<std::pair<int32_t, int32_t>> requests;  // box, requested number
        Numbers expected;
    };
    // Requests are settled before the other boxes, the lower box first when two ask for the same
    // number. A box without a request starts at its own number and moves up to the next free one:
    // with box 10 holding 3, box 3 gets 4, which pushes box 4 to 5 and so on up to box 9 with 10.
    const Case cases[] = {
        {{}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {{{3, 1}}, {2, 3, 1, 4, 5, 6, 7, 8, 9, 10}},
        {{{2, 5}, {5, 5}}, {1, 5, 3, 4, 6, 7, 8, 9, 10, 11}},
        {{{10, 3}}, {1, 2, 4, 5, 6, 7, 8, 9, 10, 3}},
        // Two requests of ff: 255, then 256 (a port keeps its low 8 bits, so 0).
        {{{1, 0xFF}, {2, 0xFF}}, {255, 256, 3, 4, 5, 6, 7, 8, 9, 10}},
        // Three: after 256 comes 1.
        {{{1, 0xFF}, {2, 0xFF}, {3, 0xFF}}, {255, 256, 1, 4, 5, 6, 7, 8, 9, 10}},
        {{{1, 0xFF}, {2, 0xFF}, {3, 0xFF}, {4, 0x1}}, {255, 256, 1, 2, 5, 6, 7, 8, 9, 10}},
    };
    for (const Case& c : cases) EXPECT_EQ(Assign(c.requests), c.expected);
}

TEST(PortBoxes, OptionsFromDataFields) {
    struct Case {
        const char* data2;
        const char* data3;
        // Here -1 stands for an option the text leaves unset, and 128 is the priority when data3
        // gives none.
        PortBoxOptions expected;
    };
    // data3 is read as hex, so "10" gives 16. Text without digits, such as "x", gives 0, while an
    // empty field or "100" (256, too big for a byte) gives 128.
    const Case cases[] = {
        {"", "", {-1, -1, -1, -1, 128}},
        {"100 AdminEdge_TRUE", "", {100, 1, -1, -1, 128}},
        {"adminedge_true adminedge_false", "ff", {-1, 0, -1, -1, 255}},
        {"adminedge_false adminedge_true", "100", {-1, 0, -1, -1, 128}},  // table order wins
        {"autoedge_false", "x", {-1, -1, 0, -1, 0}},
        {"  +20 adminptpm_forcetrue", "10", {20, -1, -1, 1, 16}},
        {"adminptpm_auto adminptpm_forcefalse", "", {-1, -1, -1, 0, 128}},
        // Path costs outside 1..200000000 leave the default.
        {"-5", "", {-1, -1, -1, -1, 128}},
        {"0", "", {-1, -1, -1, -1, 128}},
        {"200000000", "", {200000000, -1, -1, -1, 128}},
        {"200000001", "", {-1, -1, -1, -1, 128}},
        {"99999999999999999999", "", {-1, -1, -1, -1, 128}},
    };
    for (const Case& c : cases) {
        const PortBoxOptions o = ReadPortBoxOptions(c.data2, c.data3);
        EXPECT_EQ(o.pathCost, c.expected.pathCost) << c.data2;
        EXPECT_EQ(o.adminEdge, c.expected.adminEdge) << c.data2;
        EXPECT_EQ(o.autoEdge, c.expected.autoEdge) << c.data2;
        EXPECT_EQ(o.adminPointToPointMAC, c.expected.adminPointToPointMAC) << c.data2;
        // Labelled with data3, as the priority is the one option expected to come from that field.
        EXPECT_EQ(o.priority, c.expected.priority) << c.data3;
    }
}

}  // namespace
