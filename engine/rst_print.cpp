#include "engine/rst_print.h"

#include <iomanip>

#include "engine/pdu.h"
#include "engine/rst_bridge.h"
#include "engine/rst_ids.h"
#include "engine/rst_port.h"

namespace {

// Writes value in hexadecimal, lower case, padded on the left to width with fill; the
// stream's own format is left as it was.
void Hex(std::ostream& os, unsigned value, int width, char fill) {
    const std::ios_base::fmtflags flags = os.flags();
    const char oldFill = os.fill(fill);
    os << std::hex << std::nouppercase << std::setw(width) << value;
    os.fill(oldFill);
    os.flags(flags);
}

void Dec(std::ostream& os, unsigned value, int width, char fill) {
    const std::ios_base::fmtflags flags = os.flags();
    const char oldFill = os.fill(fill);
    os << std::dec << std::setw(width) << value;
    os.fill(oldFill);
    os.flags(flags);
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

}  // namespace

std::string GetShortText(const RstBridgeUnique& address) {
    std::string text;
    for (auto byte = address.address.end() - 3; byte != address.address.end(); ++byte)
        text += AddressChar(*byte);
    if (text[0] == '0') {
        text[0] = ' ';
        if (text[1] == '0') text[1] = ' ';
    }
    return text;
}

std::ostream& operator<<(std::ostream& os, const RstBridgeUnique& address) {
    return os << GetShortText(address);
}

std::ostream& operator<<(std::ostream& os, const RstBridgeId& id) {
    Hex(os, id.priority, 4, '0');
    return os << '.' << id.address;
}

std::ostream& operator<<(std::ostream& os, const RstPortId& id) {
    Hex(os, id.priority, 2, '0');
    os << '.';
    Hex(os, id.number, 2, '0');
    return os;
}

std::ostream& operator<<(std::ostream& os, const RstPriVect& vector) {
    const uint32_t cost = vector.rootPathCost > 9999u ? 9999u : vector.rootPathCost;
    os << vector.rootId;
    Dec(os, cost, 4, ' ');
    return os << "  " << vector.designatedBridgeId << "  " << vector.designatedPortId;
}

void PrintBpduTime(std::ostream& os, uint16_t time) {
    Dec(os, static_cast<unsigned>(time >> 8), 2, ' ');
}

void PrintBpdu(std::ostream& os, const Pdu& bpdu) {
    const unsigned version = bpdu.protocolVersion;
    const unsigned type = bpdu.bpduType;
    const uint8_t flags = bpdu.flags;
    Hex(os, version, 0, ' ');
    if (version > 2) {
        os << "invalid version!";
        return;
    }
    if (type == 0x80) {
        os << "tcn" << std::string(41, ' ') << '.';
        return;
    }
    if (type != 0 && type != 2) {
        os << ' ' << static_cast<char>(type) << " ??? Unknown type!";
        return;
    }
    os << (type == 2 ? 'r' : 'c') << "  " << Flag(flags, 0, 't');
    if (type == 2) {
        os << Flag(flags, 1, 'P') << RoleText(flags >> 2) << Flag(flags, 4, 'L')
           << Flag(flags, 5, 'F') << Flag(flags, 6, 'A');
    } else {
        os << ". .... ...";
    }
    os << Flag(flags, 7, 'a');
    os << "  " << bpdu.msgPriority << "  ";
    PrintBpduTime(os, bpdu.msgTimes.MessageAge);
    os << "  ";
    PrintBpduTime(os, bpdu.msgTimes.MaxAge);
    os << ' ';
    PrintBpduTime(os, bpdu.msgTimes.HelloTime);
    os << "  ";
    PrintBpduTime(os, bpdu.msgTimes.ForwardDelay);
}

void PrintPortLabel(std::ostream& os, const RstPort& port) {
    // The bridge's own identifier carries the address built from its number.
    RstBridgeUnique address;
    address.SetFromNumber(port.bridge ? port.bridge->number : 0);
    os << address << '.';
    Hex(os, port.number, 2, '0');
}

void PrintBpduListingLine(std::ostream& os, const RstPort& port, const Pdu& bpdu, bool received) {
    PrintPortLabel(os, port);
    os << (received ? '<' : '>');
    if (bpdu.lanId == 0)
        os << " -";
    else
        Hex(os, static_cast<unsigned>(bpdu.lanId), 2, ' ');
    os << "  ";
    PrintBpdu(os, bpdu);
    os << '\n';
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
