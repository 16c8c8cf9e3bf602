// Replacing a file whole: the new content goes to a temporary file in the same
// folder, is flushed and synced, and is then renamed over the old file. A
// failure at any step (disk full, a file-size limit, no permission) removes the
// temporary file and leaves the old file as it was.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/win_types.h"

// False with *error ("<path>: <reason>") when the file could not be replaced.
WINOS_API bool winos_replace_file(const std::string& path, std::string_view content,
                                  std::string* error);
