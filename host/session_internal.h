// What the files of Session's script commands share (session.cpp,
// session_documents.cpp, session_edits.cpp, session_loop.cpp); not for the
// rest of the host.
#pragma once

#include <cstdint>
#include <string>

namespace vhost {

// A script word as a whole integer within [lo, hi]: decimal or 0x hex, with
// an optional sign. Trailing text ("3x") is refused rather than read as 3.
bool ParseInt(const std::string& s, int64_t lo, int64_t hi, int64_t* out);

}  // namespace vhost
