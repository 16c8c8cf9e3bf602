// The results file; see results_file.h.
#include "drawing/results_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <ostream>
#include <streambuf>
#include <string>

#include "drawing/calculation.h"
#include "drawing/page_services.h"
#include "drawing/results_file_name.h"
#include "engine/sim_scenario.h"

namespace {

// A file opened for writing in the results folder: created or truncated, never through a
// symbolic link at the file's own name.
class ResultsFileStream final : public std::streambuf {
  public:
    explicit ResultsFileStream(const std::string& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644)) {
        setp(buffer_.data(), buffer_.data() + buffer_.size());
    }
    ~ResultsFileStream() override {
        sync();
        if (fd_ >= 0) ::close(fd_);
    }
    ResultsFileStream(const ResultsFileStream&) = delete;
    ResultsFileStream& operator=(const ResultsFileStream&) = delete;
    bool IsOpen() const { return fd_ >= 0; }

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
        while (p < pptr()) {
            const ssize_t n = ::write(fd_, p, static_cast<size_t>(pptr() - p));
            if (n <= 0) break;
            p += n;
        }
        const bool written = p == pptr();
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return written ? 0 : -1;
    }

  private:
    int fd_;
    std::array<char, 65536> buffer_{};
};

}  // namespace

int32_t CalculateWithResultsFile(PageContext& page) {
    if (!page.settings.makeResultsFile) return Calculate(page, CalcMode_Stable, 0);
    SimScenario& scenario = *page.scenario;
    std::ostream* previous = scenario.GetOutput();
    const std::string path =
        ResultsFilePath(page.settings.resultsPath.Str(), page.settings.scenarioTitle.Str());
    ResultsFileStream file(path);
    if (!file.IsOpen()) {
        const int32_t result = Calculate(page, CalcMode_Stable, 0);
        if (page.services != nullptr)
            page.services->ShowMessage(CString("The results file cannot be opened: " + path));
        return result;
    }
    std::ostream out(&file);
    scenario.SetOutput(&out);
    out << '\n' << std::flush << '\n' << std::flush;
    scenario.WriteResultsHeader();
    const int32_t result = Calculate(page, CalcMode_Stable, 0);
    out << "\n\n";
    scenario.BuildDisplayLines(-1, nullptr, nullptr);
    scenario.WriteAllLines();
    out << "\n\n" << std::flush;
    scenario.SetOutput(previous);
    return result;
}
