// The network that examples/quorin-demo.json draws, built in code, and the settings the
// calculation demo runs it with. Shared by the calculation demo and the golden tests.
#pragma once

#include <cstdint>

#include "engine/sim_lan.h"
#include "net_harness.h"

// The drawing's settings at their default values, except the stability and backstop times:
// a designated port on the shared LAN learns only once its MaxAge (20 s) has run out, so a
// stability time of 16 s would end the run before it does.
inline constexpr int32_t kDemoStabilitySecs = 20;
inline constexpr int32_t kDemoBackstopSecs = 120;
inline constexpr int32_t kDemoCheckpointEvery = 200;
inline constexpr int32_t kDemoDefaultPathCost = 10;
inline constexpr int32_t kDemoAutoEdge = 1;
inline constexpr const char* kDemoScenarioTitle = "results";

// A port at connection point n of a bridge body (no requested number, so port n).
inline NetPortOptions DemoPortAt(int32_t n) {
    NetPortOptions o;
    o.number = n;
    o.autoEdge = kDemoAutoEdge;
    return o;
}

// The drawing, taken in the order the drawing reader walks it: Bridge.1 first, each segment
// followed to the bridges and hubs at its far end, a port made once its segment's walk has
// returned. So LANs are numbered 1 (Seg.6), 2 (Seg.7), 3 (Seg.9 and the hub's segments) and
// the ports join their LANs' rings in the order below.
inline void BuildDemoNetwork(NetHarness& net) {
    RstBridge* b1 = net.AddBridge(0x1);
    SimLan* lan1 = net.AddLan();  // Seg.6: Bridge.1 point 10 - Bridge.3 point 1
    RstBridge* b3 = net.AddBridge(0x3);
    net.AddPort(b3, lan1, DemoPortAt(1));
    SimLan* lan2 = net.AddLan();  // Seg.7: Bridge.2 point 6 - Bridge.3 point 5
    RstBridge* b2 = net.AddBridge(0x2);
    net.AddPort(b2, lan2, DemoPortAt(6));
    // Seg.9, Seg.8, Seg.10 and Seg.11 meet at Hub.4 (a shared medium); Seg.11 leads to the
    // end station.
    SimLan* lan3 = net.AddLan(true);
    lan3->endStation = 1;
    net.AddPort(b2, lan3, DemoPortAt(9));
    net.AddPort(b3, lan2, DemoPortAt(5));
    net.AddPort(b3, lan3, DemoPortAt(8));
    net.AddPort(b1, lan1, DemoPortAt(10));
    net.AddPort(b1, lan3, DemoPortAt(7));
}
