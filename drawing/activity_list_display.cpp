// The Activity List on the page; see activity_list_display.h.
#include "drawing/activity_list_display.h"

#include <algorithm>
#include <sstream>

#include "drawing/activity_text.h"
#include "drawing/shape_access.h"
#include "drawing/step_view.h"
#include "engine/sim_scenario.h"

void ActivityChangeLinesCallback(void* user, int32_t clockMs, std::ostream& stream) {
    WriteChangeLinesAt(static_cast<PageContext*>(user)->changeList, clockMs, stream);
}

void ShowActivityList(PageContext& page) {
    SimScenario& scenario = *page.scenario;
    CDisplayLineArray& lines = scenario.GetDisplayLines();
    const int32_t height = page.settings.actListHeight - 2;
    // Only the lines of the window are written: the rest are counted, never shown.
    scenario.BuildDisplayLines(height, &ActivityChangeLinesCallback, &page, false);
    const CVisioShape& shape = page.Slot(SlotActivityList);
    if (shape.IsSet()) {
        lines.MarkStep(StepNumber(*scenario.GetDisplayPosition()));
        int32_t lastMarked = 0;
        for (int32_t i = 0; i < lines.GetSize(); ++i)
            if (lines[i].marked) lastMarked = i;
        const ActivityWindow window = ActivityWindowFor(height, lastMarked);
        // A line shows its first actListWidth characters, its text after the time and number.
        const size_t width = static_cast<size_t>(std::max(page.settings.actListWidth, 0));
        scenario.WriteLineTexts(window.first, window.end, width);

        std::ostringstream text;
        std::ostream* previous = scenario.GetOutput();
        scenario.SetOutput(&text);
        scenario.WriteTableHeader(width);
        scenario.SetOutput(previous);
        text << '\n';
        for (int32_t i = window.first; i < window.end && i < lines.GetSize(); ++i)
            text << lines[i] << '\n';
        lines.ClearMarks();
        PutShapeText(shape, CString(FrameActivityText(text.str(), page.settings.actListWidth)));
    }
    lines.RemoveAll();
}
