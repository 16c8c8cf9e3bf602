// Deterministic text dumps of the drawing, the toolbar and the advises, for
// transcripts and tests. With `mask`, walk marks (36-character lower-case
// GUID texts) read "<mark>" and the elapsed-time box reads "<elapsed>".
#pragma once

#include <string>

#include "host/host.h"

namespace vhost {

std::string Escape(const std::string& text);  // quotes, \n, \t, \\ and \"
std::string MaskMarks(const std::string& text);

std::string DumpShape(const Shape& s, bool mask, int depth = 0);
std::string DumpPage(const Page& p, bool mask);
std::string DumpConnects(const Page& p);
std::string DumpSelection(const Window& w);
std::string DumpToolbar(const Document& d);
std::string DumpAdvises(const Host& host);

}  // namespace vhost
