#include "platform/win/win_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

bool winos_replace_file(const std::string& pathIn, std::string_view content, std::string* error) {
    // A link is followed, so that the file it names is the one replaced.
    std::string path = pathIn;
    if (char* real = realpath(pathIn.c_str(), nullptr)) {
        path = real;
        free(real);
    }
    struct stat now {};
    if (stat(path.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) {
        *error = pathIn + ": cannot write the file (not a regular file)";
        return false;
    }
    std::string temp = path + ".XXXXXX";
    // The new file keeps the old one's permissions; a new one gets the usual 0666 & ~umask.
    mode_t mode = 0;
    struct stat old {};
    if (stat(path.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // Everything the call allocates is had before the temporary file exists: memory running
    // out throws before anything on disk changed.
    const std::string folder = FolderOf(path);
    IgnoreFileSizeSignal quiet;
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = pathIn + ": cannot write the file (" + std::strerror(errno) + ")";
        return false;
    }
    const bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, content) && fsync(fd) == 0;
    const int writeErrno = errno;
    const bool closed = close(fd) == 0;
    if (!ok || !closed || rename(temp.c_str(), path.c_str()) != 0) {
        const int why = !ok ? writeErrno : errno;
        unlink(temp.c_str());
        *error = pathIn + ": write failed (" + std::strerror(why) + "); the file is unchanged";
        return false;
    }
    // The rename itself lasts once the folder is synced too.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}
