// The results file; see results_file.h.
#include "drawing/results_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

#include "drawing/calculation.h"
#include "drawing/page_services.h"
#include "drawing/results_file_name.h"
#include "engine/sim_scenario.h"
#include "platform/win/win_file.h"

namespace {

bool failLinesForTest = false;

// What lies at the results file's name before it is written. The name comes from the drawing,
// so only a file that this system wrote may be replaced.
enum class AtName { Nothing, ResultsFile, OtherFile, NotRegular, Unreadable };

// The lines every results file begins with: the two empty lines written before the header,
// then the header up to its title (an empty line, the asterisks and "*").
std::string ResultsFileStart(SimScenario& scenario) {
    std::ostringstream header;
    std::ostream* previous = scenario.GetOutput();
    scenario.SetOutput(&header);
    scenario.WriteResultsHeader();
    scenario.SetOutput(previous);
    const std::string text = header.str();
    size_t end = 0;
    for (int line = 0; line < 3 && end != std::string::npos; ++line) {
        end = text.find('\n', end);
        if (end != std::string::npos) ++end;
    }
    return "\n\n" + text.substr(0, end);
}

// Looks at the name without following a link, and opens a regular file only, without waiting:
// a FIFO or a device at the name is never opened.
AtName LookAt(const std::string& path, const std::string& start) {
    struct stat named {};
    if (::lstat(path.c_str(), &named) != 0) {
        return errno == ENOENT ? AtName::Nothing : AtName::Unreadable;
    }
    if (!S_ISREG(named.st_mode)) return AtName::NotRegular;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == ELOOP ? AtName::NotRegular : AtName::Unreadable;
    struct stat opened {};
    const bool regular = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode);
    std::string read(start.size(), '\0');
    size_t got = 0;
    while (regular && got < read.size()) {
        const ssize_t n = ::read(fd, read.data() + got, read.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    if (!regular) return AtName::NotRegular;
    return got == read.size() && read == start ? AtName::ResultsFile : AtName::OtherFile;
}

// The message for a name that may not be written, or none.
std::string RefusalText(AtName at, const std::string& path) {
    switch (at) {
        case AtName::NotRegular:
            return "The results file was not written: " + path + " is not a regular file";
        case AtName::OtherFile:
            return "The results file was not written: " + path +
                   " exists and is not a results file";
        case AtName::Unreadable:
            return "The results file cannot be opened: " + path;
        default:
            return {};
    }
}

// The new results file, written beside its final name and renamed over it only when written
// whole, so that a failed write leaves the file at that name as it was. The first failure is
// kept; the stream's later writes are dropped.
class ResultsFileStream final : public std::streambuf {
  public:
    explicit ResultsFileStream(const std::string& path) : path_(path), temp_(path + ".XXXXXX") {
        fd_ = ::mkostemp(temp_.data(), O_CLOEXEC);
        if (fd_ < 0) return;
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
        if (::fchmod(fd_, mode) != 0) Fail();
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }
    ~ResultsFileStream() override {
        if (fd_ >= 0) ::close(fd_);
        if (!renamed_) ::unlink(temp_.c_str());
    }
    ResultsFileStream(const ResultsFileStream&) = delete;
    ResultsFileStream& operator=(const ResultsFileStream&) = delete;
    bool IsOpen() const { return fd_ >= 0; }
    // What could not be had for the file makes it a failed write, as a failed write call does.
    void FailForWantOfMemory() {
        if (error_ == 0) error_ = ENOMEM;
    }

    // Writes out what is buffered, syncs and closes the file, and renames it over the final
    // name when that still may be replaced. Returns the message for a failure, else empty.
    std::string Finish(const std::string& start) {
        if (sync() == 0 && error_ == 0 && ::fsync(fd_) != 0) Fail();
        if (::close(fd_) != 0 && error_ == 0) Fail();
        fd_ = -1;
        if (error_ != 0) {
            return "The results file could not be written: " + path_ + " (" +
                   std::strerror(error_) + "); the file at that name is unchanged";
        }
        // The calculation took a while: look at the name again before replacing what is there.
        const std::string refused = RefusalText(LookAt(path_, start), path_);
        if (!refused.empty()) return refused;
        if (::rename(temp_.c_str(), path_.c_str()) != 0) {
            Fail();
            return "The results file could not be written: " + path_ + " (" +
                   std::strerror(error_) + "); the file at that name is unchanged";
        }
        renamed_ = true;
        return {};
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
            const ssize_t n = ::write(fd_, p, static_cast<size_t>(pptr() - p));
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
    void Fail() {
        if (error_ == 0) error_ = errno != 0 ? errno : EIO;
    }

    std::string path_;
    std::string temp_;
    int fd_ = -1;
    int error_ = 0;
    bool renamed_ = false;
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

int32_t CalculateWithResultsFile(PageContext& page) {
    if (!page.settings.makeResultsFile) return Calculate(page, CalcMode_Stable, 0);
    SimScenario& scenario = *page.scenario;
    const std::string path =
        ResultsFilePath(page.settings.resultsPath.Str(), page.settings.scenarioTitle.Str());
    const std::string start = ResultsFileStart(scenario);
    const std::string refused = RefusalText(LookAt(path, start), path);
    if (!refused.empty()) return CalculateThenTell(page, refused);

    IgnoreFileSizeSignal quiet;
    ResultsFileStream file(path);
    if (!file.IsOpen())
        return CalculateThenTell(page, "The results file cannot be opened: " + path);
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
