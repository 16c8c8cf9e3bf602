/*
 * Checks the shared name constants: that they are built before ordinary globals, that the numbered
 * list gives the expected texts, and that the list and the named constants are the same objects.
 * Lookup is by a number from 1 to 93, and a number outside that range gives null.
 */
#include "shared/names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// A global of another translation unit, built with the default priority: the constants must
// already exist when it is built, whatever the link order.
struct ReadsAtStart {
    // Runs while globals are being built, before main; the test later only compares what was
    // captured then.
    std::string seen = names::Seg.Str() + "|" + names::PavlenExe.Str();
};
const ReadsAtStart g_readsAtStart;

TEST(Names, ConstantsExistBeforeOtherGlobals) { EXPECT_EQ(g_readsAtStart.seen, "Seg|Pavlen.exe"); }

TEST(Names, ListHoldsNinetyThreeInOrder) {
    struct Case {
        std::int32_t number;
        const char* text;
    };
    // A sample that includes both ends, so an entry inserted or dropped in between shifts a later
    // number and shows up.
    const Case cases[] = {
        {1, "quorin"},
        {4, "results"},
        {5, ""},
        {6, "4"},
        {7, "Pavlen.exe"},
        {8, "User."},
        {9, "Pavlen"},
        {10, "CmdDoc_Open"},
        {13, "CmdPlay_GotoStart"},
        {27, "CmdRec_OnOff"},
        {28, "CmdAction_TickFired"},
        {36, "CmdChgL_MenuHelp"},
        {37, "Seg"},
        {42, "Hublet"},
        {49, "Connections.X"},
        {52, "UlvoVersionNumberHopefulyUni"},
        {53, "UlvoActivationIcon"},
        {54, "QuenbyActivationIcon"},
        {66, "ResultsPath"},
        {67, "ListTxBpdus"},
        {78, "QuenbyPortProbe"},
        {86, "ButtMillisecsFwd"},
        {91, "AutoEdge"},
        {93, "AdminPointToPointMAC"},
    };
    for (const Case& c : cases) {
        const CString* constant = NameConstant(c.number);
        ASSERT_NE(constant, nullptr) << c.number;
        EXPECT_EQ(*constant, c.text) << c.number;
    }
    EXPECT_EQ(kNameConstantCount, 93);
    // Numbering starts at 1, so 0 is as invalid as 94.
    EXPECT_EQ(NameConstant(0), nullptr);
    EXPECT_EQ(NameConstant(94), nullptr);
    EXPECT_EQ(NameConstant(-1), nullptr);
}

TEST(Names, BlanksAndAboutLine) {
    EXPECT_EQ(names::Blanks38, CString(' ', 38));
    EXPECT_FALSE(names::AboutLine.IsEmpty());
    // Find gives -1 when the text is absent.
    EXPECT_NE(names::AboutLine.Find("www."), -1);
}

TEST(Names, NamedConstantsAreTheListEntries) {
    // Addresses are compared: the list must refer to the named constants themselves, and equal
    // copies would fail.
    EXPECT_EQ(NameConstant(8), &names::UserDot);
    EXPECT_EQ(NameConstant(9), &names::Pavlen);
    EXPECT_EQ(NameConstant(53), &names::UlvoActivationIcon);
    EXPECT_EQ(NameConstant(54), &names::QuenbyActivationIcon);
    EXPECT_EQ(NameConstant(49), &names::ConnectionsX);
    EXPECT_EQ(names::UserDot + names::Pavlen, "User.Pavlen");
}

TEST(Names, EveryTextIsDistinct) {
    std::set<std::string> seen;
    for (std::int32_t n = 1; n <= kNameConstantCount; ++n) {
        // The second member of the insert result is false when the text is already in the set, so
        // the failure names the later of two equal entries.
        EXPECT_TRUE(seen.insert(NameConstant(n)->Str()).second) << n;
    }
}

}  // namespace
