// The words of a script line: split at blanks, with "..." quoting a word.
#pragma once

#include <string>
#include <vector>

namespace vhost {

// Splits a script line into words; "..." quotes a word (\" \\ \n \t inside).
// False with *error on an unclosed quote.
bool SplitWords(const std::string& line, std::vector<std::string>* words, std::string* error);

}  // namespace vhost
