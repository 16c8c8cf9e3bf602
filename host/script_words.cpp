/*
 * Cuts a line into words in one pass: it skips blanks, then reads either a quoted word with its
 * backslash escapes or a run up to the next blank. A quote is special only at the start of a word,
 * so ab"c is one word, while "a"b gives two, a and b.
 */
#include "host/script_words.h"

namespace vhost {

bool SplitWords(const std::string& line, std::vector<std::string>* words, std::string* error) {
    words->clear();
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string word;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c == '\\' && i < line.size()) {
                    const char e = line[i++];
                    word += e == 'n' ? '\n' : e == 't' ? '\t' : e;
                } else {
                    word += c;
                }
            }
            if (!closed) {
                *error = "unclosed quote";
                return false;
            }
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
        }
        // An empty pair of quotes still adds a word, an empty one.
        words->push_back(word);
    }
    return true;
}

}  // namespace vhost
