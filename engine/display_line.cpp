#include "engine/display_line.h"

#include <algorithm>
#include <iomanip>

std::ostream& operator<<(std::ostream& os, const CDisplayLine& line) {
    os << (line.marked ? '#' : ' ');
    if (line.firstOfStep) {
        os << std::setfill(' ') << std::setw(4) << line.clock / 1000 << '.' << std::setfill('0')
           << std::setw(3) << line.clock % 1000 << ' ' << std::setfill(' ') << std::setw(4)
           << line.step;
    } else {
        os << "             ";
    }
    return os << "  " << line.text;
}

CDisplayLine& CDisplayLineArray::Add(CDisplayLine line) {
    // Grow by the grow step, or by the present size once that is larger, so that a long
    // run does not copy the whole array every few thousand lines.
    if (lines_.size() == lines_.capacity())
        lines_.reserve(lines_.size() + std::max(lines_.size(), static_cast<size_t>(growStep_)));
    lines_.push_back(std::move(line));
    return lines_.back();
}

void CDisplayLineArray::MarkStep(int32_t step) {
    for (CDisplayLine& line : lines_)
        if (line.step == step) line.marked = 1;
}

void CDisplayLineArray::ClearMarks() {
    for (CDisplayLine& line : lines_) line.marked = 0;
}
