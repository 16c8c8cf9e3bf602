// A fresh folder for results files, removed with its files at the end, and a file's bytes: what
// the results-file tests compare before and after a calculation.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace quorin_test {

class ResultsFolder {
  public:
    ResultsFolder() {
        char pattern[] = "/tmp/quorin-results-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~ResultsFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    ResultsFolder(const ResultsFolder&) = delete;
    ResultsFolder& operator=(const ResultsFolder&) = delete;
    // The names in the folder.
    std::set<std::string> Names() const { return NamesIn(path); }
    // The names in any folder; none when it cannot be read.
    static std::set<std::string> NamesIn(const std::string& folder) {
        std::set<std::string> names;
        if (DIR* dir = opendir(folder.c_str())) {
            while (dirent* e = readdir(dir)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..") names.insert(name);
            }
            closedir(dir);
        }
        return names;
    }
    std::string path;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace quorin_test
