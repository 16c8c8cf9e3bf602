/*
 * Turns a free-text title into one path component and sets it after the folder taken from the
 * page's path text. The steps also serve in reverse: TitleMayGiveName trims and replaces a title
 * found in a file to see whether it fits a name, so a change to those steps changes which existing
 * files are recognised. Everything here works on text alone and touches no file system.
 */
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
    // Only the name's side is lowered, so kTxt itself must stay in lower case.
    return std::equal(
        kTxt.begin(), kTxt.end(), name.end() - static_cast<std::ptrdiff_t>(kTxt.size()),
        [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

// The text without the blanks and control characters at its start.
std::string_view TrimmedStart(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size() && IsTrimmed(static_cast<unsigned char>(text[begin]))) ++begin;
    return text.substr(begin);
}

// The text with its reserved characters replaced.
std::string Replaced(std::string_view text) {
    std::string name(text);
    for (char& c : name) {
        if (IsReserved(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

}  // namespace

std::string ResultsFileName(std::string_view title) {
    std::string_view trimmed = TrimmedStart(title);
    size_t end = trimmed.size();
    while (end > 0 && IsTrimmed(static_cast<unsigned char>(trimmed[end - 1]))) --end;
    // Trimming comes before replacing: a tab at either end would otherwise turn into "_" and stay
    // in the name.
    std::string name = Replaced(trimmed.substr(0, end));
    if (name.empty() || name == "." || name == "..") name = "results";
    // The extension keeps the case the title gave it; the stem is cut to the bound.
    std::string extension = ".txt";
    if (EndsWithTxt(name)) {
        extension = name.substr(name.size() - 4);
        name.resize(name.size() - 4);
    }
    // The cut counts bytes and leaves room for the extension: a stem of 250 bytes keeps 196, which
    // makes 200 with ".txt".
    if (name.size() > kMaxResultsFileName - 4) name.resize(kMaxResultsFileName - 4);
    name += extension;
    return name;
}

// A cut title keeps the blanks at its end, since they may lie inside the longer title: "run " cut
// from "run 3" still begins "run 3.txt".
bool TitleMayGiveName(std::string_view title, bool mayBeCut, std::string_view name) {
    if (ResultsFileName(title) == name) return true;
    // The longer title is the cut one followed by the rest of the name.
    return mayBeCut && name.starts_with(Replaced(TrimmedStart(title)));
}

std::string ResultsFolder(std::string_view resultsPath) {
    std::string folder(resultsPath);
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return folder.empty() ? std::string(".") : folder;
}

std::string ResultsFilePath(std::string_view resultsPath, std::string_view title) {
    std::string folder = ResultsFolder(resultsPath);
    // ResultsFolder gives at least ".", so back() has a character to read; the folder "/" gets no
    // second slash.
    if (folder.back() != '/') folder += '/';
    return folder + ResultsFileName(title);
}

std::string FolderOfResultsFile(const std::string& path) {
    const size_t slash = path.rfind('/');
    // A slash at 0 is the root itself, which the substr would turn into an empty text; "./run
    // 3.txt" gives ".".
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}
