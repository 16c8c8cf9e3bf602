// Text forms of the protocol's identifiers, vectors, times and BPDU records, and the
// port's BPDU listing line. Hexadecimal digits and letters are lower case.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

class RstBridgeUnique;
class RstBridgeId;
class RstPortId;
class RstPriVect;
struct Pdu;
class RstBridge;
class RstPort;

// The short address: the last three address characters, the first blanked when it is "0"
// and then the second too when it is "0" as well (the third is never blanked).
std::string GetShortText(const RstBridgeUnique& address);
// Three characters: the last three address characters, leading "0"s (at most two) blanked.
std::ostream& operator<<(std::ostream& os, const RstBridgeUnique& address);
// "pppp.aaa": priority, width 4, zero fill; the short address.
std::ostream& operator<<(std::ostream& os, const RstBridgeId& id);
// "pp.nn": priority and number, width 2 each, zero fill.
std::ostream& operator<<(std::ostream& os, const RstPortId& id);
// Root id, cost (width 4, above 9999 shown as 9999), designated bridge id, designated port id.
std::ostream& operator<<(std::ostream& os, const RstPriVect& vector);

// Whole seconds of an 8.8 protocol time, width 2, blank fill.
void PrintBpduTime(std::ostream& os, uint16_t time);
// The BPDU's content as the listings show it.
void PrintBpdu(std::ostream& os, const Pdu& bpdu);
// "aaa.nn": the short address of the port's bridge and the port number.
void PrintPortLabel(std::ostream& os, const RstPort& port);
// One listing line, newline included: label, "<" or ">", LAN id, "  ", the BPDU text.
void PrintBpduListingLine(std::ostream& os, const RstPort& port, const Pdu& bpdu, bool received);
// The characters of a port's column in the role/state line: "," while the bridge is not ON
// (the bridge the port was reached through: a step's port may be shared with earlier steps);
// the role character is "." while the port is not enabled, else the selected role's letter
// (u - R D A B, X for any other value); the state character is "." for a Disabled selected
// role, else "-" discarding, "l" learning, "f" forwarding.
char GetRoleChar(const RstBridge& bridge, const RstPort& port);
char GetStateChar(const RstBridge& bridge, const RstPort& port);
// 2 forwarding, 1 learning (and not forwarding), 0 discarding.
int32_t GetPortState(const RstPort& port);
