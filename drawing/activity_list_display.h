// The Activity List on the page: a window of the scenario's display lines (BPDUs sent and
// received, roles and states, change-list lines) that ends at the displayed step, under the
// column header, each line padded or cut to the list's width and closed by ".".
#pragma once

#include <cstdint>
#include <iosfwd>

#include "drawing/page_context.h"

// Rebuilds the Activity List text for the display position and writes it into the
// ActivityList shape; the display lines are discarded afterwards.
void ShowActivityList(PageContext& page);

// The display-line builder's callback: the change-list lines of the page whose time is the
// step's clock. user is the PageContext.
void ActivityChangeLinesCallback(void* user, int32_t clockMs, std::ostream& stream);
