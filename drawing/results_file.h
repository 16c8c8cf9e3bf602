// The results file of a calculation to stability from the start: a header, a trace line for
// every BPDU sent and delivered while the scenario is calculated, then every display line of
// the run. It is written into the page's results folder, under a name made safely from the
// scenario title.
#pragma once

#include <cstdint>

#include "drawing/page_context.h"

// The calculation to stability, with the results file when the page asks for one. The name
// comes from the drawing, so the file is written only where nothing is yet or where a results
// file of this system is (it begins with the whole results header of a title that gives this
// name) that the user may write (by its mode bits, for the superuser too); anything else at the
// name, a FIFO or a link included, is left alone and never opened. The new file is made in the
// folder without a name where the file system allows, else under a hidden name of its own
// (".<name>.quorin-unfinished-XXXXXX", which the next write removes when a run killed while it
// wrote left it), and put at the name when whole (see new_results_file.h), so a write that
// fails leaves the old file as it was. It takes the old file's place only while that is still
// the file last looked at; where nothing was at the name it is put there only if nothing still
// is. So the folder must let the user make a file in it; the message names the folder
// otherwise.
// A file not written (its lines not had for want of memory included) changes nothing in the
// calculation; its one message is shown after it.
// Returns the calculation's result.
int32_t CalculateWithResultsFile(PageContext& page);

// For tests: while set, memory runs out once the display lines of the whole run are built for
// the results file, as it may after a calculation that filled the memory.
void FailResultsFileLinesForTest(bool fail);
// For tests: called with the file's name after the last look at the name and just before the
// new file is put there, the moment at which another program may make a file at that name or
// put its own in the earlier file's place.
void SetBeforeResultsFilePlacedForTest(void (*hook)(const char* path));
