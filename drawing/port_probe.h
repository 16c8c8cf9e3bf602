// The Port Probe: the clause-17 variables, timers and priority vectors of the port that the
// probe shape is glued to, as they were at the step on display, written as one fixed-layout
// text into the ProbeOutput shape.
//
// The text is a header line (bridge and port, path cost, portEnabled), then either "No power"
// or a grid of 56 cells in four columns of 14 rows, then four lines of priority vectors with
// their times. Every cell is exactly 27 characters, its value right-aligned; a label too long
// for its value loses its end, the value never does. The probe keeps no state: every call finds
// the port again from the probe's current connection and writes the whole text.
#pragma once

#include <cstdint>

#include "platform/mfc/mfc_string.h"
#include "platform/visio/visiwrap.h"

class RstBridge;
class RstPort;
class RstPriVect;
class SimScenario;
struct PageContext;
struct RstTimes;

// The texts shown instead of a port; kept byte for byte as users know them.
inline constexpr const char kProbeNotPlayableText[] =
    "\n\n\n        Probe output available only when the page is 'playable'";
inline constexpr const char kProbeNotOnPortText[] = "\n\n    Probe not on a (simulated) Port";

inline constexpr std::int32_t kProbeCellWidth = 27;

// A 27-character cell: label, " =", blanks, " " and the value.
CString ProbeCell(const CString& label, const CString& value);
// The text cut or padded to 26 characters, then ".".
CString ProbeHeading(const CString& text);
// One vector line: label, " =   ", the vector, its bridge port identifier, the four times in
// whole seconds.
CString ProbeVectorLine(const CString& label, const RstPriVect& vector, const RstTimes& times);

// The whole probe text of a port of a step, with the step's bridge it was reached through
// (a step's port may be shared with earlier steps, whose bridge may be powered otherwise).
CString PortProbeText(const RstBridge& bridge, const RstPort& port);

// A port of a step with the step's bridge that holds it.
struct ProbedPort {
    const RstBridge* bridge = nullptr;
    const RstPort* port = nullptr;
};

// The port of the display position's step that `probe` is glued to: the probe's first
// connection must end at connection point n ("Connections.X" n) of a bridge body ("IBridge")
// whose group is a bridge of the world as built; none (a null port) on any failure.
ProbedPort FindProbedPort(const CVisioShape& probe, const SimScenario& scenario);

// Writes the probe text into the page's ProbeOutput shape; nothing without a probe or a
// ProbeOutput shape. A page without a scenario (nothing calculated) gets the "playable" text.
void ShowPortProbe(PageContext& page);
