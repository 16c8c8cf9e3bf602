// Where a calculation's results file goes: the page's results folder and a file name made
// from the scenario title. The title is the user's free text, so the name made from it
// can never leave the folder: it is one path component without separators, reserved or
// control characters, never "." or "..", and of bounded length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Longest file name made from a title, ".txt" included.
inline constexpr size_t kMaxResultsFileName = 200;

// The file name for a title: blanks and control characters trimmed from both ends; "/",
// "\", ":", the characters * ? " < > | and control characters replaced by "_"; an empty
// result, "." and ".." give "results"; cut to its bound; ".txt" appended unless the name
// ends in ".txt" in any case. Ordinary titles keep their name ("run 3" gives "run 3.txt").
std::string ResultsFileName(std::string_view title);

// Whether a results file headed by `title` may have been written under the file name `name`:
// the title gives that name, or, for a title that `mayBeCut` (as long as the scenario keeps a
// title, so perhaps the start of a longer one), some longer title beginning with it does. That
// is when the name begins with the title as a name is made of it, its start trimmed.
bool TitleMayGiveName(std::string_view title, bool mayBeCut, std::string_view name);

// The folder from the page's results path, which ends in one backslash: the path without
// it, backslashes read as path separators; an empty path is the current directory.
std::string ResultsFolder(std::string_view resultsPath);

// The folder followed by "/" and the file name for the title.
std::string ResultsFilePath(std::string_view resultsPath, std::string_view title);

// The folder of a path made by ResultsFilePath, which always holds a "/" before the name.
std::string FolderOfResultsFile(const std::string& path);
