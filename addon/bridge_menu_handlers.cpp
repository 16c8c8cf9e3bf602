// The Bridge menu's commands: the power and protocol-version toggles in each page state, and
// the help box.
//
// A toggle changes the selected bridge's look, which is where the drawing keeps its power and
// protocol version (drawing/bridge_look.h). The scenario then no longer matches the drawing and
// is discarded, except for a power change in record mode, which becomes a change-list line.
#include "addon/host_services.h"
#include "addon/page.h"
#include "drawing/bridge_look.h"
#include "drawing/record_mode.h"
#include "engine/rst_power.h"

namespace {

// Shown to users as it stands, typos included.
const char kBridgeHelpText[] =
    "How do I - change a Port's ID? \n\nAns        Select the ports 'box' this is a small area "
    "around the displayed\n                ID of the port.  (It will show with tiny padlocks at "
    "the\n                corners).  Right click the mouse and select 'Format' from that\n       "
    "         menu, from the next menu select 'Special'.  You will now see a\n                "
    "data entry box with three lines marked 'Data1' 'Data2' and 'Data3'.\n                Put "
    "the port ID you want in 'Data1'.   It can be any ONE or\n                TWO digit hex "
    "number, except zero  (e.g. 3, 15, b4) \n\n\nHow do I - change a Port's RST path cost? "
    "\n\nAns        Proceed exaclty as above except that you need to change the value in\n      "
    "          'Data2'. The value needs to be a positive decimal number.  (e.g. 150)\n        "
    "        Note - a ports path cost is only used when the port is a root port.\n            "
    "    Also note there is a standard input line for setting the global default\n           "
    "     for a ports path cost.\n\n\nHow do I - change a Port's RST priority? \n\nAns        "
    "Proceed exaclty as above except that you need to change the value in\n                "
    "'Data3'. The value needs to be a oen or two digit hex number.  Left\n                "
    "blank it will take the middle value of 80 (hex)n\n\nHow do I - change a Bridge's ID? "
    "\n\nAns        Proceed exaclty as in question one above except that you need to select "
    "the\n                bridge's 'number box'.  This an area around the bridge ID in the "
    "top\n                half of the bridge box. (It will show with tiny padlocks at the\n   "
    "             corners when selected).  Procced through the two menus and again set the\n "
    "               value in 'Data1'.   Max of 3 hex digits   (e.g.  a, b2, 1e4, 333)\n\n\n";

}  // namespace

void CMoxPage::ToggleSelectedBridgeRstp() const {
    CVisioShape bridge;
    if (ClassifySelection(bridge) == SelBridge) {
        SetBridgeUsesRstp(bridge, !GetBridgeUsesRstp(bridge));
    }
}

void CMoxPage::ToggleSelectedBridgePower() const {
    CVisioShape bridge;
    if (ClassifySelection(bridge) == SelBridge) {
        // A starting bridge is switched off.
        SetBridgePower(bridge, GetBridgePower(bridge) == pow_OFF ? pow_ON : pow_OFF);
    }
}

// --- the power toggle ---

void CMoxPage::OnBrTogPowNoScenario() { ToggleSelectedBridgePower(); }

void CMoxPage::OnBrTogPow() {
    ToggleSelectedBridgePower();
    EnterNoScenario();
}

void CMoxPage::OnBrTogPowRecording() {
    CVisioShape bridge;
    if (ClassifySelection(bridge) != SelBridge) return;
    std::int32_t power = GetBridgePower(bridge);
    if (power == pow_Starting) {
        // A start-up power-up is not a user's edit and is not recorded.
        SetBridgePower(bridge, pow_OFF);
        EnterNoScenario();
        return;
    }
    std::int32_t next = power == pow_ON ? pow_OFF : pow_ON;
    // A change the list cannot hold is not made (and the user is told why): the drawing keeps
    // telling the list's story.
    if (!RecordPowerChange(*this, bridge, power, next, AddonName)) return;
    SaveChangeList();
    SetBridgePower(bridge, next);
}

// --- the protocol-version toggle ---

void CMoxPage::OnBrTogUseRstpNoScenario() { ToggleSelectedBridgeRstp(); }

void CMoxPage::OnBrTogUseRstp() {
    ToggleSelectedBridgeRstp();
    EnterNoScenario();  // whatever was selected; a protocol change is never recorded
}

// --- help ---

void CMoxPage::OnBrMenuHelp() { ShowHelp(kBridgeHelpText); }
