// The new results file from its making until it is at its name. Where the file system allows,
// it is made in the results folder without a name, so that a run killed while it writes leaves
// nothing, and named only when whole. Elsewhere it has a hidden name of its own,
// ".<name>.quorin-unfinished-XXXXXX", locked while it is written; a later write of the same
// name removes such a file whose writer is gone. Over an earlier results file the new one is
// exchanged in, and what comes out is put back when it is not the file the last look found.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>

// An open file descriptor, closed with its holder.
class OpenFile {
  public:
    OpenFile() = default;
    explicit OpenFile(int fd) : fd_(fd) {}
    OpenFile(OpenFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    OpenFile& operator=(OpenFile&& other) noexcept {
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~OpenFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Fd() const { return fd_; }

  private:
    int fd_ = -1;
};

// Whether the open file begins as a results file of the name being written (read from its
// start, whatever its offset).
using BeginsAsResultsFile = std::function<bool(int fd)>;

// How putting the new file at its name ended.
struct Placing {
    enum How {
        Placed,
        Appeared,  // where nothing was, another file is now
        Replaced,  // the earlier results file was replaced by another file, which is kept
        Failed,
    };
    How how = Placed;
    int why = 0;              // Failed: the reason
    std::string keptAt = {};  // Replaced: where that other file now is, when not back at the name
};

class NewResultsFile {
  public:
    // Makes the new file for the results file at `path`, after removing the unfinished files of
    // that name which their writers left. OpenError() tells why when it cannot be made.
    NewResultsFile(const std::string& path, BeginsAsResultsFile isResults);
    // Removes the new file unless it was put at its name.
    ~NewResultsFile();
    NewResultsFile(const NewResultsFile&) = delete;
    NewResultsFile& operator=(const NewResultsFile&) = delete;

    // The file to write; -1 when it could not be made.
    int Fd() const { return fd_; }
    int OpenError() const { return openError_; }
    // Puts the whole file at its name: over `earlier`, the results file that the last look
    // found there and holds open, or, where nothing was (-1), only while nothing is.
    Placing Place(int earlier);

  private:
    Placing PutWhereNothingIs();
    int NameUnnamed();
    bool IsLookedAt(const std::string& name, const struct stat& looked, int earlier) const;
    Placing AfterExchange(const struct stat& looked, int earlier);
    Placing MovingAside(const struct stat& looked, int earlier);
    Placing PutBack(const std::string& aside);

    std::string path_;
    BeginsAsResultsFile isResults_;
    std::string temp_;  // the new file's hidden name while it has one
    int fd_ = -1;
    int openError_ = 0;
};

// For tests: a results folder whose file system lacks unnamed files, or the flags of a rename
// (exchanging two names, not replacing the target), as some do; true, true gives back the
// machine's.
void SetResultsFileSystemForTest(bool unnamedFiles, bool renameFlags);
// For tests: while not 0, making the new file fails with this errno.
void FailResultsFileCreationForTest(int error);
