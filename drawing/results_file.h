// The results file of a calculation to stability from the start: a header, a trace line for
// every BPDU sent and delivered while the scenario is calculated, then every display line of
// the run. It is written into the page's results folder, under a name made safely from the
// scenario title.
#pragma once

#include <cstdint>

#include "drawing/page_context.h"

// The calculation to stability, with the results file when the page asks for one. A file
// that cannot be opened changes nothing in the calculation; its message is shown once after
// it. Returns the calculation's result.
int32_t CalculateWithResultsFile(PageContext& page);
