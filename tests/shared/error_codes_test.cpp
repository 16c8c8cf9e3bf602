/*
 * Checks the table that turns error codes into messages, the fallback text for codes it does not
 * hold, and the box that shows the result. Codes are written as unsigned hex and cast to the
 * signed type the functions take, which makes the table's codes negative. The box test swaps in a
 * recording handler and an active window, and puts both back at its end.
 */
#include "shared/error_codes.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "platform/win/win_msgbox.h"

namespace {

CString Text(std::int32_t code) {
    // Starts with old content, so a match shows that the text was replaced and not added to.
    CString text("stale");
    return ErrorCodeToText(code, text);
}

TEST(ErrorCodes, EveryCodeHasItsMessage) {
    struct Case {
        // Unsigned, because values such as 0xB0007701 do not fit a signed 32-bit number; the cast
        // below turns that one into -1342146815.
        std::uint32_t code;
        const char* text;
    };
    // Texts are compared letter for letter, double blanks and odd spellings included, so a change
    // to a message in the table needs the same change here.
    const Case cases[] = {
        {0xB0007701u, "An Ulvo page must have a  'TIME'  object"},
        {0xB0007702u, "An Ulvo page must have ONLY one  'TIME'  object"},
        {0xB0007703u, "An Ulvo page must have a  '.Vsl version number'  object"},
        {0xB0007704u, "An Ulvo page must have ONLY one  '.Vsl version Number'  object"},
        {0xB0007705u, "An Ulvo page must have a  'Step of N'  object"},
        {0xB0007706u, "An Ulvo page must have ONLY one  'Step of N'  object"},
        {0xB0007707u, "An Ulvo page must have a  'Change List'  object"},
        {0xB0007708u, "An Ulvo page must have ONLY one  'Change List'  object"},
        {0xB0007709u, "An Ulvo page must have an  'Activity List'  object"},
        {0xB000770Au, "An Ulvo page must have ONLY one  'Activity List'  object"},
        {0xB000770Bu, "An Ulvo page must have ONLY one  'Port Probe'  object"},
        {0xB000770Cu, "An Ulvo page must have at least one  'Bridge'  object"},
        {0xB000770Du, "An Ulvo page must have an  'Activation Icon'  object"},
        {0xB000770Eu, "There is a port with TWO!!!! LAN segments plugged into it"},
        {0xB0007801u, "Sys err, Bridge shape is damaged - a 'PortNumb' is missing"},
        {0xB0007802u, "Sys err, LAN Number is not allocted by time needed"},
        {0xB0007803u, "Sys err, Bridge Number is not allocted by time needed"},
        {0xB0007804u, "Sys err, Bridge Number not in data3 on subsequent walk"},
        {0xB0007805u, "Sys err, Bridge shape is invalid, no internal IBridge found"},
        {0xB0007806u, "Sys err, the RstBridge was not created!"},
        {0xB0007807u, "Sys err found an out of range PortNumb object"},
        {0xB0007808u, "ys err found an out of range Connection Point object"},
        {0xB0007809u, "Sys err PortNumb object missing or damaged"},
        {0xB000770Fu, "This page has 32,767 shapes or more, too many to be read"},
        {0xB000780Au, "No free Bridge Number left: a page holds at most 4096 Bridges"},
        {0xB000780Bu, "A segment is glued to an IBridge that is not in a Bridge group"},
        {0xB0007901u, "A bridge or port was added or removed since the build"},
        {0xB0007902u, "Not enough memory to build the scenario"},
        {0xB0007903u, "The calculation stopped for want of memory; steps so far shown"},
        {0xB0007904u, "The calculation stopped at its memory limit; steps so far shown"},
        {0xB0007905u, "Stopped: other scenarios hold the memory; Reset one to free it"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(static_cast<std::int32_t>(c.code)), c.text) << std::hex << c.code;
    }
}

TEST(ErrorCodes, TableHoldsItsNegativeCodesInOrderThenTheEndMark) {
    // The expected order is not numeric: 0xB0007703 and 0xB0007704 come first, and 0xB000770F
    // follows 0xB0007809. An entry added to the table needs its place in this list too.
    const std::uint32_t order[] = {
        0xB0007703u, 0xB0007704u, 0xB0007701u, 0xB0007702u, 0xB0007705u, 0xB0007706u, 0xB0007707u,
        0xB0007708u, 0xB0007709u, 0xB000770Au, 0xB000770Bu, 0xB000770Cu, 0xB000770Du, 0xB000770Eu,
        0xB0007801u, 0xB0007802u, 0xB0007803u, 0xB0007804u, 0xB0007805u, 0xB0007806u, 0xB0007807u,
        0xB0007808u, 0xB0007809u, 0xB000770Fu, 0xB000780Au, 0xB000780Bu, 0xB0007901u, 0xB0007902u,
        0xB0007903u, 0xB0007904u, 0xB0007905u};
    // Stops the test on a mismatch, since the loop below uses the table's count to index this
    // list.
    ASSERT_EQ(kErrorRecordCount, static_cast<std::int32_t>(std::size(order)));
    for (std::int32_t i = 0; i < kErrorRecordCount; ++i) {
        EXPECT_EQ(kErrorTable[i].code, static_cast<std::int32_t>(order[i])) << i;
        EXPECT_LT(kErrorTable[i].code, 0);
        // With its closing zero, a text of this length takes 64 bytes.
        EXPECT_LE(std::string(kErrorTable[i].text).size(), 63u);
    }
    // The end mark sits one past the counted entries, so the array holds one entry more than
    // kErrorRecordCount.
    EXPECT_EQ(kErrorTable[kErrorRecordCount].code, 0);
    EXPECT_STREQ(kErrorTable[kErrorRecordCount].text, "");
}

TEST(ErrorCodes, UnknownCodesGiveTheDefaultText) {
    EXPECT_EQ(Text(0), "Ulvo Error - code unknown,   0   00000000");  // the end mark never matches
    // The fallback shows the code twice, as a signed decimal and as eight lower-case hex digits
    // padded with zeros: -5 is fffffffb, while 5 is 00000005.
    EXPECT_EQ(Text(-5), "Ulvo Error - code unknown,   -5   fffffffb");
    EXPECT_EQ(Text(5), "Ulvo Error - code unknown,   5   00000005");
    // A host status, as the drawing reader passes it on.
    EXPECT_EQ(Text(static_cast<std::int32_t>(0x86DB0B02u)),
              "Ulvo Error - code unknown,   -2032465150   86db0b02");
    // One below 0xB0007701: a code close to the table's range still gets the fallback.
    EXPECT_EQ(Text(static_cast<std::int32_t>(0xB0007700u)),
              "Ulvo Error - code unknown,   -1342146816   b0007700");
}

TEST(ErrorCodes, ResultIsTheCallersText) {
    CString text;
    // The addresses are compared, so the function must return a reference to the caller's own
    // object and not to a copy.
    EXPECT_EQ(&ErrorCodeToText(ERR_PAGE_NO_TIME, text), &text);
}

// Keeps copies of the texts, so they can be checked after the box call has returned.
struct Box {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};

std::int32_t Record(void* user, HWND owner, const char* text, const char* caption, UINT type) {
    // The user pointer is the vector handed over together with the handler.
    static_cast<std::vector<Box>*>(user)->push_back({owner, text, caption, type});
    return IDOK;
}

TEST(ErrorCodes, BoxShowsTheMessageOwnedByTheActiveWindow) {
    std::vector<Box> boxes;
    winos_set_messagebox_handler(&Record, &boxes);
    // The number is never used as an address; it only has to come back as the box's owner.
    HWND window = reinterpret_cast<HWND>(0x42);
    winos_set_active_window(window);
    ShowErrorCodeBox(ERR_PAGE_NO_BRIDGE, CString("Quorin"));
    // This code is negative like the table's own but is not in it, so the box shows the fallback
    // text.
    ShowErrorCodeBox(-1, CString("Quorin"));
    // The handler holds a pointer to the local vector. It is removed before the first ASSERT,
    // because a failed one leaves the test at once and would skip the cleanup.
    winos_set_messagebox_handler(nullptr, nullptr);
    winos_set_active_window(nullptr);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].owner, window);
    EXPECT_EQ(boxes[0].caption, "Quorin");
    EXPECT_EQ(boxes[0].text, "An Ulvo page must have at least one  'Bridge'  object");
    EXPECT_EQ(boxes[0].type, MB_OK);
    EXPECT_EQ(boxes[1].text, "Ulvo Error - code unknown,   -1   ffffffff");
}

}  // namespace
