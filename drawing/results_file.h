// The results file of a calculation to stability from the start: a header, a trace line for
// every BPDU sent and delivered while the scenario is calculated, then every display line of
// the run. It is written into the page's results folder, under a name made safely from the
// scenario title.
#pragma once

#include <cstdint>

#include "drawing/page_context.h"

// The calculation to stability, with the results file when the page asks for one. The name
// comes from the drawing, so the file is written only where nothing is yet or where a results
// file of this system is (its first lines are the results header); anything else at the name,
// a FIFO or a link included, is left alone and never opened. The file is written beside its
// name and renamed over it when whole, so a write that fails leaves the old file as it was.
// A file not written (its lines not had for want of memory included) changes nothing in the
// calculation; its one message is shown after it.
// Returns the calculation's result.
int32_t CalculateWithResultsFile(PageContext& page);

// For tests: while set, memory runs out once the display lines of the whole run are built for
// the results file, as it may after a calculation that filled the memory.
void FailResultsFileLinesForTest(bool fail);
