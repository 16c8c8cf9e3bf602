#include "engine/rst_print.h"

#include <string>

#include "engine/pdu.h"
#include "engine/rst_bridge.h"
#include "engine/rst_ids.h"
#include "engine/rst_port.h"

namespace {

// The texts are built in a string and written to the stream at once: a listing line is some
// forty pieces, and a stream takes far longer over each piece than a string does. The
// stream's own format plays no part (the widths and fills are those given here; a width set
// on the stream beforehand applies to the text as a whole).

// value in hexadecimal, lower case, padded on the left to width with fill.
void AppendHex(std::string& text, unsigned value, int width, char fill) {
    char digits[8];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (int i = n; i < width; ++i) text += fill;
    while (n > 0) text += digits[--n];
}

void AppendDec(std::string& text, unsigned value, int width, char fill) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = n; i < width; ++i) text += fill;
    while (n > 0) text += digits[--n];
}

char Flag(uint8_t flags, int bit, char set) { return (flags >> bit) & 1 ? set : '-'; }

const char* RoleText(unsigned role) {
    static const char* const texts[] = {" Unkn ", " AltB ", " Root ", " Dsgn "};
    return texts[role & 3];
}

// One character of a short address. A record whose vector was never set (a TCN's, say) holds
// zero bytes, which read as the bridge number 0; any other byte that is not printable shows as
// "?", so that the text always has its three printable characters.
char AddressChar(uint8_t byte) {
    if (byte == 0) return '0';
    return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '?';
}

void AppendShort(std::string& text, const RstBridgeUnique& address) {
    const size_t start = text.size();
    for (auto byte = address.address.end() - 3; byte != address.address.end(); ++byte)
        text += AddressChar(*byte);
    if (text[start] == '0') {
        text[start] = ' ';
        if (text[start + 1] == '0') text[start + 1] = ' ';
    }
}

void AppendBridgeId(std::string& text, const RstBridgeId& id) {
    AppendHex(text, id.priority, 4, '0');
    text += '.';
    AppendShort(text, id.address);
}

void AppendPortId(std::string& text, const RstPortId& id) {
    AppendHex(text, id.priority, 2, '0');
    text += '.';
    AppendHex(text, id.number, 2, '0');
}

void AppendVector(std::string& text, const RstPriVect& vector) {
    const uint32_t cost = vector.rootPathCost > 9999u ? 9999u : vector.rootPathCost;
    AppendBridgeId(text, vector.rootId);
    AppendDec(text, cost, 4, ' ');
    text += "  ";
    AppendBridgeId(text, vector.designatedBridgeId);
    text += "  ";
    AppendPortId(text, vector.designatedPortId);
}

void AppendTime(std::string& text, uint16_t time) {
    AppendDec(text, static_cast<unsigned>(time >> 8), 2, ' ');
}

void AppendBpdu(std::string& text, const Pdu& bpdu) {
    const unsigned version = bpdu.protocolVersion;
    const unsigned type = bpdu.bpduType;
    const uint8_t flags = bpdu.flags;
    AppendHex(text, version, 0, ' ');
    if (version > 2) {
        text += "invalid version!";
        return;
    }
    if (type == 0x80) {
        text += "tcn";
        text.append(41, ' ');
        text += '.';
        return;
    }
    if (type != 0 && type != 2) {
        text += ' ';
        text += static_cast<char>(type);
        text += " ??? Unknown type!";
        return;
    }
    text += type == 2 ? 'r' : 'c';
    text += "  ";
    text += Flag(flags, 0, 't');
    if (type == 2) {
        text += Flag(flags, 1, 'P');
        text += RoleText(flags >> 2);
        text += Flag(flags, 4, 'L');
        text += Flag(flags, 5, 'F');
        text += Flag(flags, 6, 'A');
    } else {
        text += ". .... ...";
    }
    text += Flag(flags, 7, 'a');
    text += "  ";
    AppendVector(text, bpdu.msgPriority);
    text += "  ";
    AppendTime(text, bpdu.msgTimes.MessageAge);
    text += "  ";
    AppendTime(text, bpdu.msgTimes.MaxAge);
    text += ' ';
    AppendTime(text, bpdu.msgTimes.HelloTime);
    text += "  ";
    AppendTime(text, bpdu.msgTimes.ForwardDelay);
}

void AppendPortLabel(std::string& text, const RstPort& port) {
    // The bridge's own identifier carries the address built from its number.
    RstBridgeUnique address;
    address.SetFromNumber(port.bridge ? port.bridge->number : 0);
    AppendShort(text, address);
    text += '.';
    AppendHex(text, port.number, 2, '0');
}

}  // namespace

std::string GetShortText(const RstBridgeUnique& address) {
    std::string text;
    AppendShort(text, address);
    return text;
}

std::ostream& operator<<(std::ostream& os, const RstBridgeUnique& address) {
    return os << GetShortText(address);
}

std::ostream& operator<<(std::ostream& os, const RstBridgeId& id) {
    std::string text;
    AppendBridgeId(text, id);
    return os << text;
}

std::ostream& operator<<(std::ostream& os, const RstPortId& id) {
    std::string text;
    AppendPortId(text, id);
    return os << text;
}

std::ostream& operator<<(std::ostream& os, const RstPriVect& vector) {
    std::string text;
    AppendVector(text, vector);
    return os << text;
}

void PrintBpduTime(std::ostream& os, uint16_t time) {
    std::string text;
    AppendTime(text, time);
    os << text;
}

void PrintBpdu(std::ostream& os, const Pdu& bpdu) {
    std::string text;
    AppendBpdu(text, bpdu);
    os << text;
}

void PrintPortLabel(std::ostream& os, const RstPort& port) {
    std::string text;
    AppendPortLabel(text, port);
    os << text;
}

void PrintBpduListingLine(std::ostream& os, const RstPort& port, const Pdu& bpdu, bool received) {
    std::string text;
    text.reserve(96);  // a line of an RST BPDU has 74 characters
    AppendPortLabel(text, port);
    text += received ? '<' : '>';
    if (bpdu.lanId == 0)
        text += " -";
    else
        AppendHex(text, static_cast<unsigned>(bpdu.lanId), 2, ' ');
    text += "  ";
    AppendBpdu(text, bpdu);
    text += '\n';
    os << text;
    os.flush();
}

int32_t GetPortState(const RstPort& port) {
    if (port.forwarding) return 2;
    return port.learning ? 1 : 0;
}

char GetRoleChar(const RstBridge& bridge, const RstPort& port) {
    if (bridge.power != pow_ON) return ',';
    if (!port.portEnabled) return '.';
    static const char roles[] = {'u', '-', 'R', 'D', 'A', 'B'};
    if (port.selectedRole < 0 || port.selectedRole >= static_cast<int32_t>(sizeof roles))
        return 'X';
    return roles[port.selectedRole];
}

char GetStateChar(const RstBridge& bridge, const RstPort& port) {
    if (bridge.power != pow_ON) return ',';
    if (port.selectedRole == DisabledPort) return '.';
    static const char states[] = {'-', 'l', 'f'};
    return states[GetPortState(port)];
}
