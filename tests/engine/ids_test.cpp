/*
 * Pins the exact results of the identifier, priority vector and time types against tables of
 * hand-worked values. Bridge numbers become six-character addresses, those fill the vectors, and
 * the tests change one component at a time so that a wrong verdict points at the component that
 * caused it. The time tests check the conversions between milliseconds and 8.8 fixed-point
 * seconds, then the ageing that works on such values. Each test builds its own values, so they
 * share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/rst_ids.h"

namespace {

std::string AddressText(uint32_t number) {
    RstBridgeUnique u;
    u.SetFromNumber(number);
    // Takes the whole array by its bounds, so no terminating zero is needed and the padding stays
    // visible in a failure.
    return std::string(u.address.begin(), u.address.end());
}

RstPriVect BridgeVector(uint32_t number) {
    RstPriVect v;
    v.SetBridgeVector(number);
    return v;
}

TEST(RstBridgeUnique, AddressFromTheLowTwelveBits) {
    struct Case {
        uint32_t number;
        const char* text;
    };
    // The address is three spaces and three lower-case hex digits. Digits above the low twelve
    // bits are dropped: 0x1234 gives 234, the same text as 0x234, so numbers must stay within
    // 0xfff to remain distinct.
    const Case cases[] = {{0x1e4, "   1e4"}, {0xa, "   00a"},    {0x0, "   000"},
                          {0xfff, "   fff"}, {0x1234, "   234"}, {0xABC, "   abc"}};
    for (const Case& c : cases) EXPECT_EQ(AddressText(c.number), c.text) << std::hex << c.number;
}

TEST(RstBridgeUnique, AddressesOrderAsTheirNumbers) {
    // Stops at 0xffe because the pair then reaches 0xfff; one step more would compare fff with
    // 0x1000, which wraps to 000. Text order matches number order because the width is fixed and
    // '9' precedes 'a' in ASCII.
    for (uint32_t n = 0; n < 0xfff; ++n) {
        RstBridgeUnique lower, higher;
        lower.SetFromNumber(n);
        higher.SetFromNumber(n + 1);
        ASSERT_LT(lower.Compare(higher), 0) << std::hex << n;
        ASSERT_GT(higher.Compare(lower), 0) << std::hex << n;
    }
}

TEST(RstBridgeId, EqualityNeedsPriorityAndAddress) {
    RstBridgeId a{0x8000, {}};
    a.address.SetFromNumber(0x111);
    RstBridgeId b = a;
    EXPECT_TRUE(a == b);
    b.priority = 0x7000;
    EXPECT_FALSE(a == b);
    b = a;
    // Flips the low bit of the last character, turning '1' (0x31) into '0' (0x30): address 111
    // becomes 110 while the priority stays equal.
    b.address.address[5] ^= 1;
    EXPECT_FALSE(a == b);
}

// The comparison relations for one pair, left operand first.
struct Relations {
    bool eq, lt, gt, le, ge;
};
Relations Compare(const RstPriVect& l, const RstPriVect& r) {
    // Calls every operator by itself instead of deriving one from another, since a pair can be
    // equal and less at the same time.
    return {l == r, l<r, l> r, l <= r, l >= r};
}

TEST(RstPriVect, Comparisons) {
    const RstPriVect base = BridgeVector(0x111);
    struct Case {
        const char* name;
        RstPriVect left;
        RstPriVect right;
        Relations expected;  // eq, lt, gt, le, ge
    };
    RstPriVect port2 = base, port3 = base;
    // Equality leaves bridgePortId out, but the ordering uses it as the last tie-break. Port 2
    // against port 3 is therefore both == and <, and >= is false although == is true, so >= must
    // not be read as "greater or equal".
    port2.bridgePortId = {0x80, 2};
    port3.bridgePortId = {0x80, 3};
    RstPriVect cost0ffff = base, cost10000 = base;
    // A comparison of the low 16 bits alone would see 0xFFFF against 0 and reverse the result.
    cost0ffff.rootPathCost = 0xFFFF;
    cost10000.rootPathCost = 0x10000;
    RstPriVect worst;
    worst.SetWorst();
    RstPriVect betterRootWorseCost = BridgeVector(0x100), worseRootCost0 = base;
    // Root 100 at cost 500 must beat root 111 at cost 0: cost counts only between vectors with the
    // same root.
    betterRootWorseCost.rootPathCost = 500;
    RstPriVect dportPrio = base, dportNumber = base;
    dportPrio.designatedPortId = {0x70, 9};  // lower priority wins over a higher number
    dportNumber.designatedPortId = {0x80, 1};
    RstPriVect desigLower = base, desigHigher = base;
    desigLower.designatedBridgeId.address.SetFromNumber(0x222);
    desigHigher.designatedBridgeId.address.SetFromNumber(0x333);
    RstPriVect rootPrio = base;
    // Priority 0x7000 with address 111 beats 0x8000 with address 001, so the address matters only
    // when priorities tie.
    rootPrio.rootId.priority = 0x7000;

    const Case cases[] = {
        {"itself", base, base, {true, false, false, true, true}},
        {"only bridgePortId differs", port2, port3, {true, true, false, true, false}},
        {"only bridgePortId differs, reversed", port3, port2, {true, false, true, false, true}},
        {"cost compared as unsigned 32 bits",
         cost0ffff,
         cost10000,
         {false, true, false, true, false}},
        {"worst against bridge fff: root priority decides",
         worst,
         BridgeVector(0xfff),
         {false, false, true, false, true}},
        {"root address before cost",
         betterRootWorseCost,
         worseRootCost0,
         {false, true, false, true, false}},
        {"designated port priority before number",
         dportPrio,
         dportNumber,
         {false, true, false, true, false}},
        {"designated bridge address", desigLower, desigHigher, {false, true, false, true, false}},
        {"root priority first", rootPrio, BridgeVector(0x001), {false, true, false, true, false}},
        {"bridge 9 better than bridge a",
         BridgeVector(0x9),
         BridgeVector(0xa),
         {false, true, false, true, false}},
        {"bridge 100 worse than bridge ff",
         BridgeVector(0x100),
         BridgeVector(0xff),
         {false, false, true, false, true}},
    };
    for (const Case& c : cases) {
        const Relations got = Compare(c.left, c.right);
        EXPECT_EQ(got.eq, c.expected.eq) << c.name << " ==";
        EXPECT_EQ(got.lt, c.expected.lt) << c.name << " <";
        EXPECT_EQ(got.gt, c.expected.gt) << c.name << " >";
        EXPECT_EQ(got.le, c.expected.le) << c.name << " <=";
        EXPECT_EQ(got.ge, c.expected.ge) << c.name << " >=";
    }
}

TEST(RstPriVect, BridgeAndWorstVectors) {
    // A bridge's own vector names itself as both root and designated bridge, at cost 0 and with
    // zero port identifiers.
    const RstPriVect b = BridgeVector(0x1e4);
    EXPECT_EQ(b.rootId.priority, 0x8000);
    EXPECT_EQ(b.rootId.address, b.designatedBridgeId.address);
    EXPECT_EQ(std::string(b.rootId.address.address.begin(), b.rootId.address.address.end()),
              "   1e4");
    EXPECT_EQ(b.rootPathCost, 0u);
    // The outer parentheses keep the preprocessor from splitting the macro arguments at the comma
    // inside the braces.
    EXPECT_EQ(b.designatedPortId, (RstPortId{0, 0}));
    EXPECT_EQ(b.bridgePortId, (RstPortId{0, 0}));

    RstPriVect w;
    w.SetWorst();
    EXPECT_EQ(w.rootId.priority, 0xFFFF);
    EXPECT_EQ(w.designatedBridgeId.priority, 0xFFFF);
    EXPECT_EQ(w.rootId.address, BridgeVector(0xfff).rootId.address);
    // The worst cost is 0xFFFF, not the 32-bit maximum. Against an ordinary bridge vector it is
    // the root priority, 0xFFFF over 0x8000, that makes this one lose.
    EXPECT_EQ(w.rootPathCost, 0xFFFFu);
    EXPECT_EQ(w.designatedPortId, (RstPortId{0xFF, 0xFF}));
    EXPECT_EQ(w.bridgePortId, (RstPortId{0xFF, 0xFF}));
}

TEST(RstPriVect, AssignCopiesAllFiveComponents) {
    RstPriVect from = BridgeVector(0x222);
    from.rootPathCost = 77;
    from.bridgePortId = {0x80, 4};
    RstPriVect to;
    // Starting from the worst vector makes all five components differ from the source, so one that
    // Assign skipped would keep its old value.
    to.SetWorst();
    to.Assign(from);
    EXPECT_TRUE(to.SameAs(from));
}

TEST(RstTimes, MillisecondConversions) {
    struct Case {
        int64_t ms;
        uint16_t time;
    };
    // Time units are 1/256 s and fractions are cut off: 3 ms is 0.768 units and gives 0, 4 ms is
    // 1.024 and gives 1. Negative input gives 0, and 256000 ms, which would need 0x10000, is held
    // at 0xFFFF.
    const Case toFixed[] = {{2000, 0x0200},  {1500, 0x0180},   {99000, 0x6300}, {20000, 0x1400},
                            {15000, 0x0F00}, {0, 0x0000},      {3, 0x0000},     {4, 0x0001},
                            {-5, 0x0000},    {255999, 0xFFFF}, {256000, 0xFFFF}};
    for (const Case& c : toFixed) EXPECT_EQ(RstTimes::FromMs(c.ms), c.time) << c.ms << " ms";
    struct Back {
        uint16_t time;
        int32_t ms;
    };
    // This direction cuts off too, so a round trip can lose time: 4 ms becomes one unit, which
    // reads back as 3 ms.
    const Back toMs[] = {{0x0200, 2000}, {0x0180, 1500}, {0x6300, 99000},
                         {0x0001, 3},    {0x00FF, 996},  {0xFFFF, 255996}};
    for (const Back& c : toMs) EXPECT_EQ(RstTimes::ToMs(c.time), c.ms) << std::hex << c.time;
}

TEST(RstTimes, IncrementMessageAge) {
    struct Case {
        uint16_t maxAge;
        uint16_t ageBefore;
        uint16_t ageAfter;
    };
    // The step is a sixteenth of MaxAge rounded to a whole second, halves upward, and never under
    // one second. In the last row 0xFF00 + 0x0100 would wrap to 0 in 16 bits and make the oldest
    // information look new.
    const Case cases[] = {
        {0x1400, 0x0000, 0x0100},  // 20 s: 1 s
        {0x1800, 0x0000, 0x0200},  // 24 s: 1.5 s rounds up to 2 s
        {0x0300, 0x0000, 0x0100},  // 3 s: at least 1 s
        {0x1700, 0x0000, 0x0100},  // 23 s: 1.4375 s rounds to 1 s
        {0x2700, 0x0100, 0x0300},  // 39 s: 2 s
        {0x2800, 0x0000, 0x0300},  // 40 s: 2.5 s rounds up to 3 s
        {0x1400, 0x0180, 0x0280},  // fractions survive: 1.5 s + 1 s
        {0x1400, 0xFF00, 0xFFFF},  // held at the largest 8.8 value
    };
    for (const Case& c : cases) {
        RstTimes t{c.ageBefore, c.maxAge, 0x0200, 0x0F00};
        t.IncrementMessageAge();
        EXPECT_EQ(t.MessageAge, c.ageAfter) << std::hex << c.maxAge << " " << c.ageBefore;
        EXPECT_EQ(t.MaxAge, c.maxAge);
        EXPECT_EQ(t.HelloTime, 0x0200);
        EXPECT_EQ(t.ForwardDelay, 0x0F00);
    }
}

TEST(RstTimes, SameTimesIgnoresMessageAge) {
    RstTimes a{0x0100, 0x1400, 0x0200, 0x0F00};
    RstTimes b{0x0500, 0x1400, 0x0200, 0x0F00};
    EXPECT_TRUE(a.SameTimes(b));
    EXPECT_FALSE(a == b);
    // The message ages still differ here, but the check above showed they do not count, so the
    // changed HelloTime alone decides.
    b.HelloTime = 0x0100;
    EXPECT_FALSE(a.SameTimes(b));
}

}  // namespace
