// The table of script commands: the help text and docs/host-program.md list
// exactly its forms, and a wrong line is answered with its usage.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "host/session.h"

namespace {

// A usage text holds one form per line. The set drops order and repetition, so only the presence
// of a form counts.
std::set<std::string> TableForms() {
    std::set<std::string> forms;
    for (const auto& c : vhost::Session::Commands()) {
        std::istringstream in(c.usage);
        for (std::string form; std::getline(in, form);) forms.insert(form);
    }
    return forms;
}

// The code spans of the first column of the commands table in the document.
std::set<std::string> DocumentedForms() {
    // A document that cannot be opened yields an empty set, which the caller has to rule out.
    std::ifstream in(std::string(HOST_TEST_DOCS) + "/host-program.md");
    std::set<std::string> forms;
    bool inCommands = false;
    for (std::string line; std::getline(in, line);) {
        // Any second-level heading ends the section; deeper headings do not match the prefix and
        // leave the flag alone.
        if (line.rfind("## ", 0) == 0) inCommands = line == "## Commands";
        if (!inCommands || line.rfind("| `", 0) != 0) continue;
        // The first column ends at the first '|' that is not escaped.
        size_t end = 1;
        while ((end = line.find('|', end + 1)) != std::string::npos && line[end - 1] == '\\') {
        }
        const std::string column = line.substr(1, end - 1);
        for (size_t open = column.find('`'); open != std::string::npos;) {
            const size_t close = column.find('`', open + 1);
            std::string form = column.substr(open + 1, close - open - 1);
            // Only the backslash is erased, so `a \| b` becomes "a | b", as the table writes it.
            for (size_t bar; (bar = form.find("\\|")) != std::string::npos;) form.erase(bar, 1);
            forms.insert(form);
            open = column.find('`', close + 1);
        }
    }
    return forms;
}

TEST(CommandTable, NamesAreUniqueAndStartTheirUsage) {
    std::set<std::string> names;
    for (const auto& c : vhost::Session::Commands()) {
        EXPECT_TRUE(names.insert(c.name).second) << c.name;
        // The name is the text before the first space, or the whole form when there is none.
        std::istringstream in(c.usage);
        for (std::string form; std::getline(in, form);)
            EXPECT_EQ(form.substr(0, form.find(' ')), c.name) << form;
    }
}

TEST(CommandTable, HelpAndDocumentListEveryForm) {
    const std::string help = vhost::Session::HelpText();
    for (const std::string& form : TableForms())
        EXPECT_NE(help.find("  " + form), std::string::npos) << form;
    const std::set<std::string> documented = DocumentedForms();
    // Reports a missing or renamed section directly, ahead of a long difference between the sets.
    ASSERT_FALSE(documented.empty());
    EXPECT_EQ(documented, TableForms());
}

TEST(CommandTable, TheDocumentListsTheInjectableMethods) {
    std::ifstream in(std::string(HOST_TEST_DOCS) + "/host-program.md");
    std::string text, line;
    while (std::getline(in, line) && line.rfind("Methods for `inject-fail`", 0) != 0) {
    }
    // The paragraph runs to the next blank line; its lines are joined with spaces.
    do text += line + " ";
    while (std::getline(in, line) && !line.empty());
    std::set<std::string> documented;
    for (size_t open = text.find('`'); open != std::string::npos;) {
        const size_t close = text.find('`', open + 1);
        const std::string word = text.substr(open + 1, close - open - 1);
        // Method names contain a dot, which keeps out other code spans such as `inject-fail`.
        if (word.find('.') != std::string::npos) documented.insert(word);
        open = text.find('`', close + 1);
    }
    const auto& methods = vhost::InjectableMethods();
    EXPECT_EQ(documented, std::set<std::string>(methods.begin(), methods.end()));
}

}  // namespace
