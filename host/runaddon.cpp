// The one formula function the host evaluates: RUNADDONWARGS("name","args").
#include <cctype>

#include "host/host.h"

namespace vhost {

namespace {

void SkipBlanks(const std::string& s, size_t* i) {
    while (*i < s.size() && (s[*i] == ' ' || s[*i] == '\t')) ++*i;
}

// A string constant starting at s[*i] == '"'; "" inside stands for one quote.
bool ReadString(const std::string& s, size_t* i, std::string* out) {
    if (*i >= s.size() || s[*i] != '"') return false;
    out->clear();
    for (size_t j = *i + 1; j < s.size(); ++j) {
        if (s[j] != '"') {
            out->push_back(s[j]);
            continue;
        }
        // A doubled quote adds one quote and the constant goes on, so "a""b" reads as a"b; a quote
        // followed by anything else ends it.
        if (j + 1 < s.size() && s[j + 1] == '"') {
            out->push_back('"');
            ++j;
            continue;
        }
        *i = j + 1;
        return true;
    }
    // No closing quote was found: *i still stands at the opening one, while out holds the text
    // read so far.
    return false;
}

bool Expect(const std::string& s, size_t* i, char c) {
    SkipBlanks(s, i);
    if (*i >= s.size() || s[*i] != c) return false;
    ++*i;
    return true;
}

}  // namespace

// Reads the formula from left to right with one index that each helper moves past what it
// accepted. The leading '=' is optional and the function name may be in any case. The outputs
// count only on true: a missing ')' fails with both already filled.
bool ParseRunAddonWArgs(const std::string& formula, std::string* name, std::string* args) {
    static const std::string kFunction = "RUNADDONWARGS";
    size_t i = 0;
    SkipBlanks(formula, &i);
    if (i < formula.size() && formula[i] == '=') ++i;
    SkipBlanks(formula, &i);
    // i never passes the end, so this subtraction cannot wrap, and the check keeps formula[i + k]
    // below inside the string.
    if (formula.size() - i < kFunction.size()) return false;
    for (size_t k = 0; k < kFunction.size(); ++k)
        if (std::toupper(static_cast<unsigned char>(formula[i + k])) != kFunction[k]) return false;
    i += kFunction.size();
    if (!Expect(formula, &i, '(')) return false;
    SkipBlanks(formula, &i);
    if (!ReadString(formula, &i, name)) return false;
    if (!Expect(formula, &i, ',')) return false;
    SkipBlanks(formula, &i);
    if (!ReadString(formula, &i, args)) return false;
    if (!Expect(formula, &i, ')')) return false;
    SkipBlanks(formula, &i);
    return i == formula.size();
}

}  // namespace vhost
