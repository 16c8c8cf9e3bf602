// The new results file until it is at its name; see new_results_file.h.
#include "drawing/new_results_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <string_view>

#include "drawing/results_file_name.h"

namespace {

bool unnamedFilesForTest = true;
bool renameFlagsForTest = true;
int creationErrorForTest = 0;

constexpr std::string_view kUnfinished = ".quorin-unfinished-";
// The characters mkostemp puts in place of its "XXXXXX".
constexpr std::string_view kRandomCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kRandomCount = 6;
// How often a fresh hidden name is tried before giving up.
constexpr int kAttempts = 8;

// The hidden name of an unfinished file of the results file at `path`, "XXXXXX" at its end: it
// says whose file it is and that it is unfinished.
std::string UnfinishedPattern(const std::string& path) {
    const size_t slash = path.rfind('/');
    return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + std::string(kUnfinished) +
           std::string(kRandomCount, 'X');
}

// Whether a folder entry has the hidden name of an unfinished file of the file name `name`.
bool IsUnfinishedName(std::string_view entry, std::string_view name) {
    const size_t stem = 1 + name.size() + kUnfinished.size();
    return entry.size() == stem + kRandomCount && entry[0] == '.' &&
           entry.substr(1, name.size()) == name &&
           entry.substr(1 + name.size(), kUnfinished.size()) == kUnfinished &&
           entry.substr(stem).find_first_not_of(kRandomCharacters) == std::string_view::npos;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The name through which an unnamed file open at `fd` is given a name. A link by the
// descriptor alone (AT_EMPTY_PATH) needs a privilege that a user seldom has.
std::string ProcName(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

int LinkUnnamed(int fd, const std::string& name) {
    return ::linkat(AT_FDCWD, ProcName(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
}

int Rename2(const std::string& from, const std::string& to, unsigned flags) {
    if (!renameFlagsForTest) {
        errno = EINVAL;
        return -1;
    }
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
}

// Whether a rename failed for want of the flag on this file system or kernel.
bool NoSuchRename(int why) { return why == EINVAL || why == ENOSYS; }

// The pattern with its "XXXXXX" replaced by random characters, as mkostemp does.
std::string FreshName(const std::string& pattern) {
    static uint64_t counter = 0;
    unsigned char bytes[kRandomCount] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        uint64_t mix = static_cast<uint64_t>(now.tv_nsec) ^ (++counter << 32) ^ ::getpid();
        for (unsigned char& b : bytes) b = static_cast<unsigned char>(mix >>= 5);
    }
    std::string name = pattern;
    for (size_t i = 0; i < kRandomCount; ++i)
        name[name.size() - kRandomCount + i] =
            kRandomCharacters[bytes[i] % kRandomCharacters.size()];
    return name;
}

// Whether the unfinished file open at `fd` is one whose writer is gone: a regular file of this
// user's that nobody holds locked (its writer held it so while it lived), empty or begun as a
// results file of this name. Another user's file, or any other file that happens to have such
// a name, is left alone.
bool WriterIsGone(int fd, const BeginsAsResultsFile& isResults) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
    return st.st_size == 0 || isResults(fd);
}

// Removes the unfinished files of the results file at `path` that their writers left: only
// files with its name's hidden name, and of those only ones whose writer is gone.
void RemoveLeftUnfinished(const std::string& path, const BeginsAsResultsFile& isResults) {
    DIR* dir = ::opendir(FolderOfResultsFile(path).c_str());
    if (dir == nullptr) return;
    const std::string name = path.substr(path.rfind('/') + 1);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsUnfinishedName(entry->d_name, name)) continue;
        const OpenFile file(
            ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (file.Fd() < 0 || !WriterIsGone(file.Fd(), isResults)) continue;
        // Removed only while the name still holds the file opened and locked.
        struct stat opened {};
        struct stat named {};
        if (::fstat(file.Fd(), &opened) == 0 &&
            ::fstatat(::dirfd(dir), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(opened, named)) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

// The new file without a name, in the folder, locked; -1 with errno otherwise, EOPNOTSUPP
// where it could never be named for want of /proc.
int MakeUnnamed(const std::string& folder) {
    if (!unnamedFilesForTest) {
        errno = EOPNOTSUPP;
        return -1;
    }
    if (creationErrorForTest != 0) {
        errno = creationErrorForTest;
        return -1;
    }
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (::access(ProcName(fd).c_str(), F_OK) != 0) {
        ::close(fd);
        errno = EOPNOTSUPP;
        return -1;
    }
    // Exchanged for an earlier file, it has a hidden name for a moment; the lock keeps it then.
    ::flock(fd, LOCK_EX);
    return fd;
}

// Whether unnamed files failed for want of them in the file system or the kernel (which reads
// the flag as a folder's, to be written).
bool NoUnnamedFiles(int why) { return why == EOPNOTSUPP || why == EISDIR || why == EINVAL; }

// The new file under a fresh hidden name, `*name`, locked while it is written. Another
// writer's removal of left files may find it before the lock is taken and remove it: then the
// name holds it no longer, and another is made. Where the file system keeps no locks, that
// removal takes nothing either.
int MakeNamed(const std::string& path, std::string* name) {
    if (creationErrorForTest != 0) {
        errno = creationErrorForTest;
        return -1;
    }
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string temp = UnfinishedPattern(path);
        const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
        if (fd < 0) return -1;
        ::flock(fd, LOCK_EX);
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && ::lstat(temp.c_str(), &named) == 0 &&
            SameFile(opened, named)) {
            *name = std::move(temp);
            return fd;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// How putting the file where nothing is ended, from the reason it failed (0: it did not).
Placing Settled(int why) {
    if (why == 0) return {Placing::Placed};
    if (why == EEXIST) return {Placing::Appeared};
    return {Placing::Failed, why};
}

}  // namespace

NewResultsFile::NewResultsFile(const std::string& path, BeginsAsResultsFile isResults)
    : path_(path), isResults_(std::move(isResults)) {
    RemoveLeftUnfinished(path_, isResults_);
    fd_ = MakeUnnamed(FolderOfResultsFile(path_));
    if (fd_ < 0 && !NoUnnamedFiles(errno)) {
        openError_ = errno;
        return;
    }
    if (fd_ >= 0) return;
    fd_ = MakeNamed(path_, &temp_);
    if (fd_ < 0) openError_ = errno;
}

NewResultsFile::~NewResultsFile() {
    if (!temp_.empty()) ::unlink(temp_.c_str());
    if (fd_ >= 0) ::close(fd_);
}

// Puts the file at the name only while nothing is there: a link, or a rename that does not
// replace, fails where the name is taken, and the file then has Appeared there.
Placing NewResultsFile::PutWhereNothingIs() {
    if (temp_.empty()) return Settled(LinkUnnamed(fd_, path_) == 0 ? 0 : errno);
    if (Rename2(temp_, path_, RENAME_NOREPLACE) != 0) {
        if (!NoSuchRename(errno)) return Settled(errno);
        if (::link(temp_.c_str(), path_.c_str()) != 0) return Settled(errno);
        ::unlink(temp_.c_str());
    }
    temp_.clear();
    return {Placing::Placed};
}

// Gives the unnamed file a fresh hidden name, which the exchange needs. Returns 0 or the reason.
int NewResultsFile::NameUnnamed() {
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string name = FreshName(UnfinishedPattern(path_));
        if (LinkUnnamed(fd_, name) == 0) {
            temp_ = std::move(name);
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// Whether `name` holds the results file that the last look found and that is open at
// `earlier`: the same file, begun as a results file still (not written over meanwhile).
bool NewResultsFile::IsLookedAt(const std::string& name, const struct stat& looked,
                                int earlier) const {
    struct stat now {};
    return ::lstat(name.c_str(), &now) == 0 && SameFile(now, looked) && isResults_(earlier);
}

Placing NewResultsFile::Place(int earlier) {
    if (earlier < 0) return PutWhereNothingIs();
    struct stat looked {};
    if (::fstat(earlier, &looked) != 0) return {Placing::Failed, errno};
    // Left at the hidden name by a run killed in the moment after the exchange, the earlier file
    // is removed as left only once this process is gone.
    ::flock(earlier, LOCK_EX | LOCK_NB);
    if (temp_.empty()) {
        const int why = NameUnnamed();
        if (why != 0) return {Placing::Failed, why};
    }
    if (Rename2(temp_, path_, RENAME_EXCHANGE) == 0) return AfterExchange(looked, earlier);
    // The earlier file went meanwhile: the name is taken only while it is still free.
    if (errno == ENOENT) return PutWhereNothingIs();
    if (!NoSuchRename(errno)) return {Placing::Failed, errno};
    return MovingAside(looked, earlier);
}

// The new file is at the name, and what was there at the hidden one: the earlier results file,
// which goes, or a file put at the name meanwhile, which is exchanged back.
Placing NewResultsFile::AfterExchange(const struct stat& looked, int earlier) {
    if (IsLookedAt(temp_, looked, earlier)) {
        ::unlink(temp_.c_str());
        temp_.clear();
        return {Placing::Placed};
    }
    if (Rename2(temp_, path_, RENAME_EXCHANGE) == 0) return {Placing::Replaced};
    // The hidden name holds the other file now, never to be removed with the new one.
    const std::string aside = std::exchange(temp_, {});
    return PutBack(aside);
}

// Where two names cannot be exchanged (NFS among others): a rename alone would replace
// whatever is at the name by then, unseen, and refusing would leave such a folder's results
// file never written again. So what is there is first moved aside, over an empty file made for
// it (nothing else is replaced), and looked at. The earlier results file then gives way to the
// new one, which goes to the name only while that is free; another file goes back. The name is
// empty for that moment; a run killed in it leaves the earlier file at the hidden name, locked
// through `earlier` until this process is gone.
Placing NewResultsFile::MovingAside(const struct stat& looked, int earlier) {
    std::string aside = UnfinishedPattern(path_);
    const int made = ::mkostemp(aside.data(), O_CLOEXEC);
    if (made < 0) return {Placing::Failed, errno};
    ::close(made);
    if (::rename(path_.c_str(), aside.c_str()) != 0) {
        const int why = errno;
        ::unlink(aside.c_str());
        if (why == ENOENT) return PutWhereNothingIs();
        // A folder now at the name does not go over a file.
        return why == ENOTDIR ? Placing{Placing::Replaced} : Placing{Placing::Failed, why};
    }
    if (!IsLookedAt(aside, looked, earlier)) return PutBack(aside);
    const Placing placed = PutWhereNothingIs();
    // Where the new file failed to go, the earlier one goes back.
    const bool back = placed.how == Placing::Failed && ::link(aside.c_str(), path_.c_str()) == 0;
    if (placed.how != Placing::Failed || back) ::unlink(aside.c_str());
    return placed;
}

// Puts the file found at the name, now at `aside`, back there while nothing else is.
Placing NewResultsFile::PutBack(const std::string& aside) {
    if (::linkat(AT_FDCWD, aside.c_str(), AT_FDCWD, path_.c_str(), 0) != 0) {
        return {Placing::Replaced, 0, aside};
    }
    ::unlink(aside.c_str());
    return {Placing::Replaced};
}

void SetResultsFileSystemForTest(bool unnamedFiles, bool renameFlags) {
    unnamedFilesForTest = unnamedFiles;
    renameFlagsForTest = renameFlags;
}

void FailResultsFileCreationForTest(int error) { creationErrorForTest = error; }
