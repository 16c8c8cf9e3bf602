// The Port Probe on the page: which text goes into the ProbeOutput shape; see port_probe.h.
#include "drawing/page_context.h"
#include "drawing/port_probe.h"
#include "drawing/shape_access.h"

void ShowPortProbe(PageContext& page) {
    const CVisioShape& probe = page.Slot(SlotProbe);
    const CVisioShape& output = page.Slot(SlotProbeOutput);
    if (!probe.IsSet() || !output.IsSet()) return;
    CString text = kProbeNotPlayableText;
    if (page.scenario != nullptr) {
        const ProbedPort probed = FindProbedPort(probe, *page.scenario);
        text = probed.port != nullptr ? PortProbeText(*probed.bridge, *probed.port)
                                      : CString(kProbeNotOnPortText);
    }
    PutShapeText(output, text);  // a failed write is ignored: the next display writes again
}
