// The results file; see results_file.h.
#include "drawing/results_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/calculation.h"
#include "drawing/new_results_file.h"
#include "drawing/page_services.h"
#include "drawing/results_file_name.h"
#include "engine/sim_scenario.h"
#include "platform/win/win_file.h"

namespace {

bool failLinesForTest = false;
void (*beforePlacedForTest)(const char* path) = nullptr;

// What lies at the results file's name before it is written. The name comes from the drawing,
// so only a file that this system wrote, and that its user may write, may be replaced.
enum class AtName { Nothing, ResultsFile, OtherFile, NotRegular, Unreadable, NotWritable };

struct Look {
    AtName at = AtName::Nothing;
    int why = 0;         // for a results file that may not be written: the reason
    OpenFile file = {};  // a results file that may be written, held open from the look
};

const std::string kCannotOpen = "The results file cannot be opened: ";

// The text every results file of this title begins with: the two empty lines written before
// the header, then the whole header, its title line and the empty line after it included. A
// file of the user's own seldom begins so by chance.
std::string ResultsFileStart(SimScenario& scenario) {
    std::ostringstream header;
    std::ostream* previous = scenario.GetOutput();
    scenario.SetOutput(&header);
    scenario.WriteResultsHeader();
    scenario.SetOutput(previous);
    return "\n\n" + header.str();
}

// The start of any results file around its title, as the header is written: the two empty
// lines, an empty line, the line of asterisks and the line "*" before it; its line end and an
// empty line after it.
const std::string kBeforeTitle = "\n\n\n" + std::string(66, '*') + "\n*\n";
constexpr std::string_view kAfterTitle = "\n\n";

// How a results file of this name begins: with this scenario's whole header, or with that of
// an earlier title that gives the same file name ("Run 3" and "Run 3.txt", "Run:3" and
// "Run_3"), since the name, not the title, says which file is written.
struct ResultsStart {
    std::string start;  // this scenario's
    std::string name;

    // How much of a file's start tells.
    size_t Size() const {
        return std::max(start.size(),
                        kBeforeTitle.size() + SimScenario::kMaxTitle + kAfterTitle.size());
    }
    // Whether the text begins so. A title may hold line ends, an empty line even, so each
    // empty line that may end the header is tried.
    bool Begins(std::string_view text) const {
        if (text.starts_with(start)) return true;
        if (!text.starts_with(kBeforeTitle)) return false;
        text.remove_prefix(kBeforeTitle.size());
        for (size_t end = text.find(kAfterTitle); end <= SimScenario::kMaxTitle;
             end = text.find(kAfterTitle, end + 1)) {
            const std::string_view title = text.substr(0, end);
            if (TitleMayGiveName(title, title.size() == SimScenario::kMaxTitle, name)) return true;
        }
        return false;
    }
};

bool InGroup(gid_t gid) {
    if (gid == ::getegid()) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = std::max(::getgroups(count, groups.data()), 0);
    return std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}

// Whether the mode bits give this process's user the permission whose owner bit is `ownerBit`:
// the owner's bit for the owner, the group's for a member of the group, else the others'. The
// bits decide for the superuser too, who could write anything: a file or folder that its user
// made read-only stays so whoever calculates.
bool ModeGrants(const struct stat& st, mode_t ownerBit) {
    if (st.st_uid == ::geteuid()) return (st.st_mode & ownerBit) != 0;
    if (InGroup(st.st_gid)) return (st.st_mode & (ownerBit >> 3)) != 0;
    return (st.st_mode & (ownerBit >> 6)) != 0;
}

// 0 when this user may write the file at `path`, else the reason: its mode bits, then what the
// system says (a read-only file system, an access list).
int WhyNotWritable(const std::string& path, const struct stat& st) {
    if (!ModeGrants(st, S_IWUSR)) return EACCES;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// 0 when a new file can be made in the folder, else the reason.
int WhyNoNewFileIn(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode)) return ENOTDIR;
    if (!ModeGrants(st, S_IWUSR) || !ModeGrants(st, S_IXUSR)) return EACCES;
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// Reads up to `size` bytes from the start of an open file, whatever its offset.
std::string ReadStart(int fd, size_t size) {
    std::string read(size, '\0');
    size_t got = 0;
    while (got < read.size()) {
        const ssize_t n =
            ::pread(fd, read.data() + got, read.size() - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    read.resize(got);
    return read;
}

// Looks at the name without following a link, and opens a regular file only, without waiting:
// a FIFO or a device at the name is never opened.
Look LookAt(const std::string& path, const ResultsStart& start) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) {
        return {errno == ENOENT ? AtName::Nothing : AtName::Unreadable};
    }
    if (!S_ISREG(named.st_mode)) return {AtName::NotRegular};
    OpenFile file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.Fd() < 0) return {errno == ELOOP ? AtName::NotRegular : AtName::Unreadable};
    struct stat opened {};
    if (::fstat(file.Fd(), &opened) != 0 || !S_ISREG(opened.st_mode)) return {AtName::NotRegular};
    if (!start.Begins(ReadStart(file.Fd(), start.Size()))) return {AtName::OtherFile};
    const int why = WhyNotWritable(path, opened);
    if (why != 0) return {AtName::NotWritable, why};
    return {AtName::ResultsFile, 0, std::move(file)};
}

// The message for a name that may not be written, or none.
std::string RefusalText(const Look& look, const std::string& path) {
    switch (look.at) {
        case AtName::NotRegular:
            return "The results file was not written: " + path + " is not a regular file";
        case AtName::OtherFile:
            return "The results file was not written: " + path +
                   " exists and is not a results file";
        case AtName::Unreadable:
            return kCannotOpen + path;
        case AtName::NotWritable:
            return kCannotOpen + path + " (" + std::strerror(look.why) +
                   "); the file at that name is unchanged";
        default:
            return {};
    }
}

// The message for a folder in which the new file cannot be made, for the reason `why`. Over
// an earlier results file it says why a file that may be written still is not.
std::string NoNewFileText(AtName at, const std::string& path, int why) {
    const std::string how = at == AtName::ResultsFile
                                ? "; the new file is made beside it and renamed over it, but"
                                : ";";
    return kCannotOpen + path + how + " no file can be made in the folder " +
           FolderOfResultsFile(path) + " (" + std::strerror(why) + ")";
}

// The message before the calculation for a name or a folder that may not be written, or none.
// A name that cannot even be looked at is most often a folder that may not be entered: the
// folder's reason is said where there is one.
std::string RefusalBeforeWriting(const Look& look, const std::string& path) {
    const std::string refused = RefusalText(look, path);
    if (!refused.empty() && look.at != AtName::Unreadable) return refused;
    const int why = WhyNoNewFileIn(FolderOfResultsFile(path));
    return why == 0 ? refused : NoNewFileText(look.at, path, why);
}

// The new results file, put at its name only when written whole, so that a failed write leaves
// the file at that name as it was. The first failure is kept; the stream's later writes are
// dropped.
class ResultsFileStream final : public std::streambuf {
  public:
    ResultsFileStream(const std::string& path, const ResultsStart& start)
        : path_(path),
          file_(path, [&start](int fd) { return start.Begins(ReadStart(fd, start.Size())); }) {
        if (file_.Fd() < 0) return;
        // The new file keeps the old one's permissions; a first one gets 0666 less the umask.
        mode_t mode = 0;
        struct stat old {};
        if (::stat(path.c_str(), &old) == 0) {
            mode = old.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(file_.Fd(), mode) != 0) Fail();
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }
    ResultsFileStream(const ResultsFileStream&) = delete;
    ResultsFileStream& operator=(const ResultsFileStream&) = delete;
    bool IsOpen() const { return file_.Fd() >= 0; }
    // Why the new file could not be made.
    int OpenError() const { return file_.OpenError(); }
    // What could not be had for the file makes it a failed write, as a failed write call does.
    void FailForWantOfMemory() {
        if (error_ == 0) error_ = ENOMEM;
    }

    // Writes out what is buffered, syncs the file, and puts it at its name when that still may
    // be replaced. Returns the message for a failure, else empty.
    std::string Finish(const ResultsStart& start) {
        if (sync() == 0 && error_ == 0 && ::fsync(file_.Fd()) != 0) Fail();
        // The file stays open until it is at its name: an unnamed one is named through it, a
        // named one is locked by it. A file system that tells of a failed write only when the
        // file is closed (NFS) tells it when a second descriptor is.
        const int copy = ::fcntl(file_.Fd(), F_DUPFD_CLOEXEC, 0);
        if (copy >= 0 && ::close(copy) != 0 && error_ == 0) Fail();
        if (error_ != 0) return FailedText();
        // The calculation took a while: look at the name again before replacing what is there.
        const Look look = LookAt(path_, start);
        const std::string refused = RefusalText(look, path_);
        if (!refused.empty()) return refused;
        if (beforePlacedForTest != nullptr) beforePlacedForTest(path_.c_str());
        const Placing placed = file_.Place(look.at == AtName::ResultsFile ? look.file.Fd() : -1);
        return PlacingText(placed);
    }

  protected:
    int_type overflow(int_type c) override {
        if (sync() != 0) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override {
        const char* p = pbase();
        while (error_ == 0 && p < pptr()) {
            const ssize_t n = ::write(file_.Fd(), p, static_cast<size_t>(pptr() - p));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                if (n == 0) errno = ENOSPC;
                Fail();
                break;
            }
            p += n;
        }
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return error_ == 0 ? 0 : -1;
    }

  private:
    std::string PlacingText(const Placing& placed) {
        const std::string notWritten = "The results file was not written: " + path_;
        switch (placed.how) {
            case Placing::Placed:
                return {};
            case Placing::Appeared:
                return notWritten +
                       " appeared while it was written; the file at that name is left as it is";
            case Placing::Replaced:
                return notWritten + " was replaced while it was written; " +
                       (placed.keptAt.empty() ? "the file at that name is left as it is"
                                              : "the file put there is now " + placed.keptAt);
            case Placing::Failed:
                break;
        }
        error_ = placed.why;
        return FailedText();
    }
    std::string FailedText() const {
        return "The results file could not be written: " + path_ + " (" + std::strerror(error_) +
               "); the file at that name is unchanged";
    }
    void Fail() {
        if (error_ == 0) error_ = errno != 0 ? errno : EIO;
    }

    std::string path_;
    NewResultsFile file_;
    int error_ = 0;
    std::array<char, 65536> buffer_{};
};

// Points the scenario's output at a stream while it lives, and back at the one it had on every
// way out, so that the scenario never keeps a stream that is gone.
class ScenarioOutput {
  public:
    ScenarioOutput(SimScenario& scenario, std::ostream& out)
        : scenario_(scenario), previous_(scenario.GetOutput()) {
        scenario_.SetOutput(&out);
    }
    ~ScenarioOutput() { scenario_.SetOutput(previous_); }
    ScenarioOutput(const ScenarioOutput&) = delete;
    ScenarioOutput& operator=(const ScenarioOutput&) = delete;

  private:
    SimScenario& scenario_;
    std::ostream* previous_;
};

// The display lines of every step written to the file. The lines take ordinary memory, a
// good deal of it after a long run, and a calculation that stopped for want of memory leaves
// little: when they cannot be had, the lines built so far are let go and the file fails.
void WriteEveryLine(SimScenario& scenario, ResultsFileStream& file) {
    try {
        scenario.BuildDisplayLines(-1, nullptr, nullptr);
        if (failLinesForTest) throw std::bad_alloc();
        scenario.WriteAllLines();
    } catch (const std::bad_alloc&) {
        scenario.GetDisplayLines().FreeAll();
        file.FailForWantOfMemory();
    }
}

// The calculation alone, with the message for the results file shown after it.
int32_t CalculateThenTell(PageContext& page, const std::string& message) {
    const int32_t result = Calculate(page, CalcMode_Stable, 0);
    if (!message.empty() && page.services != nullptr) page.services->ShowMessage(CString(message));
    return result;
}

}  // namespace

void FailResultsFileLinesForTest(bool fail) { failLinesForTest = fail; }

void SetBeforeResultsFilePlacedForTest(void (*hook)(const char* path)) {
    beforePlacedForTest = hook;
}

int32_t CalculateWithResultsFile(PageContext& page) {
    if (!page.settings.makeResultsFile) return Calculate(page, CalcMode_Stable, 0);
    SimScenario& scenario = *page.scenario;
    const std::string path =
        ResultsFilePath(page.settings.resultsPath.Str(), page.settings.scenarioTitle.Str());
    const ResultsStart start{ResultsFileStart(scenario),
                             ResultsFileName(page.settings.scenarioTitle.Str())};
    Look look = LookAt(path, start);
    const std::string refused = RefusalBeforeWriting(look, path);
    if (!refused.empty()) return CalculateThenTell(page, refused);
    look.file = OpenFile();  // the earlier file is held from the last look only

    IgnoreFileSizeSignal quiet;
    ResultsFileStream file(path, start);
    if (!file.IsOpen())
        return CalculateThenTell(page, NoNewFileText(look.at, path, file.OpenError()));
    std::ostream out(&file);
    int32_t result = 0;
    {
        ScenarioOutput toFile(scenario, out);
        out << '\n' << std::flush << '\n' << std::flush;
        scenario.WriteResultsHeader();
        result = Calculate(page, CalcMode_Stable, 0);
        out << "\n\n";
        WriteEveryLine(scenario, file);
        out << "\n\n" << std::flush;
    }
    const std::string failed = file.Finish(start);
    if (!failed.empty() && page.services != nullptr) page.services->ShowMessage(CString(failed));
    return result;
}
