// Framing of the Activity List text: which display lines the window shows, and every line
// padded with blanks or cut to the list's width and closed by ".".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The window of display lines [first, end) for a list of `height` display lines whose
// displayed step's last line (its separator) has index `lastMarked` (0 when no line is
// marked): it ends just before that line and holds at most `height` lines.
struct ActivityWindow {
    int32_t first = 0;
    int32_t end = 0;
};
ActivityWindow ActivityWindowFor(int32_t height, int32_t lastMarked);

// Every line of `text` (split at "\n"; a text ending in "\n" has no empty last line)
// padded with blanks to `width` characters, cut to `width`, then "." and "\n".
std::string FrameActivityText(std::string_view text, int32_t width);
