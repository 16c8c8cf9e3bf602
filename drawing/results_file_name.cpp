#include "drawing/results_file_name.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

bool IsTrimmed(unsigned char c) { return c == ' ' || IsControl(c); }

bool IsReserved(unsigned char c) {
    static constexpr std::string_view kReserved = "/\\:*?\"<>|";
    return IsControl(c) || kReserved.find(static_cast<char>(c)) != std::string_view::npos;
}

bool EndsWithTxt(const std::string& name) {
    static constexpr std::string_view kTxt = ".txt";
    if (name.size() < kTxt.size()) return false;
    return std::equal(
        kTxt.begin(), kTxt.end(), name.end() - static_cast<std::ptrdiff_t>(kTxt.size()),
        [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

std::string ResultsFileName(std::string_view title) {
    size_t begin = 0;
    size_t end = title.size();
    while (begin < end && IsTrimmed(static_cast<unsigned char>(title[begin]))) ++begin;
    while (end > begin && IsTrimmed(static_cast<unsigned char>(title[end - 1]))) --end;
    std::string name(title.substr(begin, end - begin));
    for (char& c : name) {
        if (IsReserved(static_cast<unsigned char>(c))) c = '_';
    }
    if (name.empty() || name == "." || name == "..") name = "results";
    // The extension keeps the case the title gave it; the stem is cut to the bound.
    std::string extension = ".txt";
    if (EndsWithTxt(name)) {
        extension = name.substr(name.size() - 4);
        name.resize(name.size() - 4);
    }
    if (name.size() > kMaxResultsFileName - 4) name.resize(kMaxResultsFileName - 4);
    name += extension;
    return name;
}

std::string ResultsFolder(std::string_view resultsPath) {
    std::string folder(resultsPath);
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return folder.empty() ? std::string(".") : folder;
}

std::string ResultsFilePath(std::string_view resultsPath, std::string_view title) {
    std::string folder = ResultsFolder(resultsPath);
    if (folder.back() != '/') folder += '/';
    return folder + ResultsFileName(title);
}
