/*
 * Compares the texts written for identifiers, priority vectors, times, BPDUs, port labels and
 * listing lines character by character with the expected ones. Small builders make the
 * identifiers, vectors and records, and each text goes into a string stream of its own, so no
 * format state passes from one case to the next. The cases also pin down what happens to values
 * too large for their column: some are capped, some cut to their last digits, and some widen the
 * text.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/pdu.h"
#include "engine/rst_ids.h"
#include "engine/rst_print.h"
#include "net_harness.h"

namespace {

// Goes through operator<<, so it covers the stream operators; the printers that are plain
// functions are called directly.
template <class T>
std::string Text(const T& value) {
    std::ostringstream os;
    os << value;
    return os.str();
}

RstBridgeId BridgeId(uint16_t priority, uint32_t number) {
    RstBridgeId id;
    id.priority = priority;
    id.address.SetFromNumber(number);
    return id;
}

RstPortId PortId(uint8_t priority, uint8_t number) {
    RstPortId id;
    id.priority = priority;
    id.number = number;
    return id;
}

// Bridge priorities are fixed at 0x8000 and port priorities at 0x80, so the cases differ in
// numbers and cost alone: Vector(0x111, 4, 0x222, 2) reads "8000.111   4  8000.222  80.02".
RstPriVect Vector(uint32_t root, uint32_t cost, uint32_t designated, uint8_t port) {
    RstPriVect v;
    v.rootId = BridgeId(0x8000, root);
    v.rootPathCost = cost;
    v.designatedBridgeId = BridgeId(0x8000, designated);
    v.designatedPortId = PortId(0x80, port);
    v.bridgePortId = PortId(0x80, 9);  // never printed
    return v;
}

std::string Bpdu(const Pdu& bpdu) {
    std::ostringstream os;
    PrintBpdu(os, bpdu);
    return os.str();
}

// An RST BPDU from root 0x111 at cost 0 on designated port 80.01, times 0, 20, 2, 15 s.
Pdu RstBpdu(uint8_t flags) {
    Pdu p;
    p.protocolVersion = 2;
    p.bpduType = 2;
    p.flags = flags;
    p.msgPriority = Vector(0x111, 0, 0x111, 1);
    p.msgTimes.MessageAge = 0;
    // Times count in 1/256 s, which puts the whole seconds in the high byte: 0x1400 is 20 s,
    // 0x0200 is 2 s and 0x0F00 is 15 s.
    p.msgTimes.MaxAge = 0x1400;
    p.msgTimes.HelloTime = 0x0200;
    p.msgTimes.ForwardDelay = 0x0F00;
    return p;
}

// The vector and the four times of RstBpdu as text, 46 characters, shared by the cases that change
// only version, type or flags.
const char* const kTail = "  8000.111   0  8000.111  80.01   0  20  2  15";

// A short address is the last three hex digits of the number, with blanks for leading zeros: 0x050
// gives " 50", and 0 keeps one digit. 0x1111 and 0x111 therefore read alike.
TEST(Print, ShortAddresses) {
    struct Case {
        uint32_t number;
        const char* text;
    } cases[] = {
        {0x111, "111"}, {0x050, " 50"}, {0x005, "  5"}, {0x100, "100"}, {0x000, "  0"},
        {0x0a0, " a0"}, {0xabc, "abc"}, {0x1e4, "1e4"}, {0x305, "305"}, {0x1111, "111"},
    };
    for (const Case& c : cases) {
        RstBridgeUnique u;
        u.SetFromNumber(c.number);
        EXPECT_EQ(GetShortText(u), c.text) << std::hex << c.number;
        EXPECT_EQ(Text(u), c.text) << std::hex << c.number;
    }
}

// Priorities and port numbers keep their leading zeros in hex, unlike the short address: port
// priority 128 and number 10 give "80.0a", while bridge 5 gives "8000.  5".
TEST(Print, IdentifiersAndVectors) {
    EXPECT_EQ(Text(BridgeId(0x8000, 0x111)), "8000.111");
    EXPECT_EQ(Text(BridgeId(0x8000, 0x5)), "8000.  5");
    EXPECT_EQ(Text(BridgeId(0x0010, 0xeee)), "0010.eee");
    EXPECT_EQ(Text(BridgeId(0xffff, 0xfff)), "ffff.fff");
    EXPECT_EQ(Text(PortId(128, 10)), "80.0a");
    EXPECT_EQ(Text(PortId(0, 0)), "00.00");
    EXPECT_EQ(Text(PortId(0xff, 0xff)), "ff.ff");

    // The cost is decimal, four wide and capped at 9999, so 10000 and 0xFFFFFFFF read the same. A
    // four-digit cost touches the address before it, with no blank between.
    struct Case {
        uint32_t cost;
        const char* text;
    } cases[] = {
        {4, "8000.111   4  8000.222  80.02"},           {0, "8000.111   0  8000.222  80.02"},
        {9999, "8000.1119999  8000.222  80.02"},        {10000, "8000.1119999  8000.222  80.02"},
        {0xFFFFFFFFu, "8000.1119999  8000.222  80.02"}, {123, "8000.111 123  8000.222  80.02"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text(Vector(0x111, c.cost, 0x222, 2)), c.text) << c.cost;
}

TEST(Print, ProtocolTimesShowWholeSeconds) {
    // The fraction is dropped, not rounded: 0x0f80 is 15.5 s and gives 15, and 0x00ff gives 0. Two
    // characters is the least width, so 0xff00 takes three.
    struct Case {
        uint16_t time;
        const char* text;
    } cases[] = {
        {0x1400, "20"}, {0x0200, " 2"}, {0x0000, " 0"},  {0x00ff, " 0"},
        {0x6300, "99"}, {0x0f80, "15"}, {0xff00, "255"},
    };
    for (const Case& c : cases) {
        std::ostringstream os;
        PrintBpduTime(os, c.time);
        EXPECT_EQ(os.str(), c.text) << std::hex << c.time;
    }
}

TEST(Print, BpduTexts) {
    Pdu tcn;
    tcn.protocolVersion = 0;
    tcn.bpduType = 0x80;
    // A Configuration BPDU shows these two flags alone; dots fill the places of the others.
    Pdu config = RstBpdu(0x81);  // Topology Change and its acknowledgment
    config.protocolVersion = 0;
    config.bpduType = 0;
    Pdu badVersion3 = RstBpdu(0);
    badVersion3.protocolVersion = 3;
    Pdu badVersion16 = RstBpdu(0);
    badVersion16.protocolVersion = 0x10;
    // Version 0 is accepted, so the text gets as far as the type, whereas a version of 3 or 0x10
    // ends it before the type is shown.
    Pdu unknownType = RstBpdu(0);
    unknownType.protocolVersion = 0;
    unknownType.bpduType = 1;
    Pdu rstBadType = RstBpdu(0);
    rstBadType.bpduType = 'Q';
    // The type alone makes it a TCN; the version changes just the first digit.
    Pdu tcnVersion2 = tcn;
    tcnVersion2.protocolVersion = 2;

    // The role is the two bits 0x0c of the flags. 0x0e is role 3, Designated, with the proposal
    // bit 0x02; 0x44 is role 1 with agreement, 0x40; 0x38 is role 2, Root, with learning 0x10 and
    // forwarding 0x20.
    struct Case {
        const char* name;
        Pdu bpdu;
        std::string text;
    } cases[] = {
        {"proposal", RstBpdu(0x0e), std::string("2r  -P Dsgn ----") + kTail},
        {"all flags", RstBpdu(0xff), std::string("2r  tP Dsgn LFAa") + kTail},
        {"alternate agreement", RstBpdu(0x44), std::string("2r  -- AltB --A-") + kTail},
        {"root forwarding", RstBpdu(0x38), std::string("2r  -- Root LF--") + kTail},
        {"unknown role", RstBpdu(0x00), std::string("2r  -- Unkn ----") + kTail},
        {"config tc tca", config, std::string("0c  t. .... ...a") + kTail},
        {"tcn", tcn, "0tcn" + std::string(41, ' ') + "."},
        {"tcn version 2", tcnVersion2, "2tcn" + std::string(41, ' ') + "."},
        {"version 3", badVersion3, "3invalid version!"},
        {"version 0x10", badVersion16, "10invalid version!"},
        {"type 1", unknownType, std::string("0 \x01 ??? Unknown type!")},
        {"type Q", rstBadType, "2 Q ??? Unknown type!"},
    };
    for (const Case& c : cases) EXPECT_EQ(Bpdu(c.bpdu), c.text) << c.name;
    // Four characters, 41 blanks and the closing dot: as long as kTail.
    EXPECT_EQ(Bpdu(tcn).size(), 46u);
}

// Every character a printer writes is one a text box shows: no control bytes, no bytes above
// the ASCII range.
bool Printable(const std::string& text) {
    for (char c : text) {
        // The cast gives the same result whether plain char is signed or not. The range also
        // leaves out 0x7F, a control character.
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            return false;
    }
    return true;
}

// A record whose every field holds the value given for each of its bytes.
Pdu Filled(uint8_t byte) {
    Pdu p;
    // This number and the path cost tell only zero from nonzero, so the helper keeps its promise
    // for the bytes 0 and 0xFF and not for those between.
    p.lanId = byte == 0 ? 0 : 0x7FFFFFFF;
    p.protocolVersion = byte;
    p.bpduType = byte;
    p.flags = byte;
    // Multiplying by 0x101 repeats the byte in both halves: 0xFF becomes 0xFFFF.
    p.msgPriority.rootId.priority = static_cast<uint16_t>(byte * 0x101);
    p.msgPriority.rootId.address.address.fill(byte);
    p.msgPriority.rootPathCost = byte == 0 ? 0 : 0xFFFFFFFFu;
    p.msgPriority.designatedBridgeId = p.msgPriority.rootId;
    p.msgPriority.designatedPortId = PortId(byte, byte);
    p.msgPriority.bridgePortId = PortId(byte, byte);
    const uint16_t time = static_cast<uint16_t>(byte * 0x101);
    p.msgTimes = RstTimes{time, time, time, time};
    return p;
}

// Zero bytes (a record never filled in: the vector of a TCN), all-ones bytes and the largest
// numbers give printable texts of the forms' fixed widths. A zero address reads as bridge
// number 0.
TEST(Print, EdgeValuesGivePrintableTextsOfTheirWidths) {
    RstBridgeUnique allOnes;
    allOnes.address.fill(0xFF);
    RstBridgeUnique largest;
    largest.SetFromNumber(0xFFFFFFFFu);
    struct AddressCase {
        const char* name;
        RstBridgeUnique address;
        const char* text;
    } addresses[] = {
        {"zero bytes", RstBridgeUnique{}, "  0"},
        {"all-ones bytes", allOnes, "???"},
        {"largest number", largest, "fff"},
    };
    for (const AddressCase& c : addresses) {
        EXPECT_EQ(GetShortText(c.address), c.text) << c.name;
        RstBridgeId id;
        id.priority = 0xFFFF;
        id.address = c.address;
        EXPECT_EQ(Text(id), std::string("ffff.") + c.text) << c.name;
    }

    // The texts of whole records: fixed widths, whatever the fields hold.
    Pdu zeroedRst = Filled(0);  // an RST BPDU whose vector and times were never set
    // Left at zero, version and type would make the record print as a Configuration BPDU, as the
    // first case below shows.
    zeroedRst.protocolVersion = Pdu::kVersionRst;
    zeroedRst.bpduType = Pdu::kTypeRst;
    Pdu largestRst = Filled(0xFF);  // every flag, every number at its largest
    largestRst.protocolVersion = Pdu::kVersionRst;
    largestRst.bpduType = Pdu::kTypeRst;
    largestRst.msgPriority.rootId = BridgeId(0xFFFF, 0xFFF);
    largestRst.msgPriority.designatedBridgeId = largestRst.msgPriority.rootId;
    largestRst.msgTimes = RstTimes{0x63FF, 0x63FF, 0x63FF, 0x63FF};  // 99 s, the widest in 2
    struct BpduCase {
        const char* name;
        Pdu bpdu;
        std::string text;
    } bpdus[] = {
        {"zeroed record", Filled(0),
         "0c  -. .... ...-  0000.  0   0  0000.  0  00.00   0   0  0   0"},
        {"zeroed RST", zeroedRst, "2r  -- Unkn ----  0000.  0   0  0000.  0  00.00   0   0  0   0"},
        {"largest RST", largestRst,
         "2r  tP Dsgn LFAa  ffff.fff9999  ffff.fff  ff.ff  99  99 99  99"},
        {"all-ones record", Filled(0xFF), "ffinvalid version!"},
    };
    for (const BpduCase& c : bpdus) {
        const std::string text = Bpdu(c.bpdu);
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_TRUE(Printable(text)) << c.name;
    }
    // 16 characters for version, type and flags, then 46 for the vector and times. The vector
    // takes 29 of these: 8 + 4 + 2 + 8 + 2 + 5.
    EXPECT_EQ(Bpdu(zeroedRst).size(), 62u);
    EXPECT_EQ(Text(RstPriVect{}).size(), 29u);
}

TEST(Print, BpduPrintingLeavesTheStreamFormatAlone) {
    std::ostringstream os;
    PrintBpdu(os, RstBpdu(0x0e));
    // Empties the text but keeps the format flags and the fill character, which are what is
    // tested: hex left on would turn 255 into "ff", and a fill of '0' would turn the padded 7 into
    // "007".
    os.str("");
    os << 255 << ' ';
    os.width(3);
    os << 7;
    EXPECT_EQ(os.str(), "255   7");
}

TEST(Print, PortLabelsAndListingLines) {
    NetHarness net;
    RstBridge* b111 = net.AddBridge(0x111);
    RstBridge* b5 = net.AddBridge(0x5);
    RstPort* p111 = net.AddPort(b111, nullptr);
    RstPort* p5 = nullptr;
    // Ends with p5 at the tenth port, whose number the label shows in hex as 0a.
    for (int i = 0; i < 10; ++i) p5 = net.AddPort(b5, nullptr);

    auto label = [](const RstPort& port) {
        std::ostringstream os;
        PrintPortLabel(os, port);
        return os.str();
    };
    EXPECT_EQ(label(*p111), "111.01");
    EXPECT_EQ(label(*p5), "  5.0a");

    // The LAN number is hex, two wide, with "-" for 0; 0x123 needs three characters and moves the
    // rest of the line by one. The arrow follows the flag passed to the printer, not the record:
    // ">" for sent, "<" for received.
    Pdu sent = RstBpdu(0x0e);
    sent.lanId = 1;
    Pdu received = sent;
    received.lanId = 0x1a;
    Pdu unsent = sent;
    unsent.lanId = 0;
    Pdu wide = sent;
    wide.lanId = 0x123;
    const std::string text = std::string("2r  -P Dsgn ----") + kTail;
    struct Case {
        const RstPort* port;
        const Pdu* bpdu;
        bool received;
        std::string line;
    } cases[] = {
        {p111, &sent, false, "111.01> 1  " + text + "\n"},
        {p111, &received, true, "111.01<1a  " + text + "\n"},
        {p111, &unsent, false, "111.01> -  " + text + "\n"},
        {p5, &wide, true, "  5.0a<123  " + text + "\n"},
    };
    for (const Case& c : cases) {
        std::ostringstream os;
        PrintBpduListingLine(os, *c.port, *c.bpdu, c.received);
        EXPECT_EQ(os.str(), c.line);
    }
}

}  // namespace
