// Replacing a file whole: the new content goes to a temporary file in the same
// folder, is flushed and synced, and is then renamed over the old file. A
// failure at any step (disk full, a file-size limit, no permission) removes the
// temporary file and leaves the old file as it was.
#pragma once

#include <csignal>
#include <string>
#include <string_view>

#include "platform/win/win_types.h"

// False with *error ("<path>: <reason>") when the file could not be replaced.
WINOS_API bool winos_replace_file(const std::string& path, std::string_view content,
                                  std::string* error);

// Past a file-size limit the kernel sends SIGXFSZ, which ends the process unless ignored; while
// one of these lives, a write's EFBIG is the answer instead. For the time a file is written.
class IgnoreFileSizeSignal {
  public:
    IgnoreFileSizeSignal() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGXFSZ, &ignore, &old_);
    }
    ~IgnoreFileSizeSignal() { sigaction(SIGXFSZ, &old_, nullptr); }
    IgnoreFileSizeSignal(const IgnoreFileSizeSignal&) = delete;
    IgnoreFileSizeSignal& operator=(const IgnoreFileSizeSignal&) = delete;

  private:
    struct sigaction old_ {};
};
