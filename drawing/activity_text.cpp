/*
 * Works out which display lines the Activity List shows and frames their text to a fixed width, on
 * plain values without touching the page.
 */
#include "drawing/activity_text.h"

#include <algorithm>

ActivityWindow ActivityWindowFor(int32_t height, int32_t lastMarked) {
    ActivityWindow w;
    // With height 38, a last marked line of 50 gives [12, 50); one of 10 gives [0, 38), which may
    // run past the lines there are, so the caller must also check their number.
    w.end = std::max(height, lastMarked);
    w.first = std::max(w.end - height, 0);
    return w;
}

std::string FrameActivityText(std::string_view text, int32_t width) {
    const size_t w = static_cast<size_t>(std::max(width, 0));
    std::string framed;
    // Only a size estimate, taking lines as about 16 characters long; shorter lines just make the
    // string grow.
    framed.reserve((text.size() / 16 + 1) * (w + 2));
    size_t start = 0;
    while (start < text.size()) {
        size_t stop = text.find('\n', start);
        if (stop == std::string_view::npos) stop = text.size();
        std::string_view line = text.substr(start, stop - start);
        if (line.size() > w) line = line.substr(0, w);
        framed.append(line);
        framed.append(w - line.size(), ' ');
        framed.append(".\n");
        start = stop + 1;
    }
    return framed;
}
