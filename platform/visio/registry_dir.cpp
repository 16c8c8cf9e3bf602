// The registry directory: location and safety checks.
#include "platform/visio/registry_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

// Chooses the per-user registry directory from the environment and vets it before a socket is used
// there. An empty variable counts as unset, and kNoRegistryEnv is read first, so it beats a named
// directory. PrepareRegistryDir ends in CheckRegistryDir, so a directory that already existed
// meets the same rules as a new one.
std::string RegistryDirPath() {
    const char* none = std::getenv(kNoRegistryEnv);
    if (none && *none) return "";
    const char* over = std::getenv(kRegistryDirEnv);
    if (over && *over) return over;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime) return std::string(runtime) + "/vhost";
    return "/tmp/vhost-" + std::to_string(static_cast<std::uint32_t>(geteuid()));
}

bool PassRegistryToChildren(const std::string& dir) {
    // Each branch clears the other variable: a leftover kNoRegistryEnv would make RegistryDirPath
    // return empty before it read kRegistryDirEnv.
    if (dir.empty()) return unsetenv(kRegistryDirEnv) == 0 && setenv(kNoRegistryEnv, "1", 1) == 0;
    return unsetenv(kNoRegistryEnv) == 0 && setenv(kRegistryDirEnv, dir.c_str(), 1) == 0;
}

std::string RegistrySocketPath(const std::string& dir) { return dir + "/running-host.sock"; }

bool CheckRegistryDir(const std::string& dir, std::string* why) {
    struct stat st {};
    // lstat examines a link itself; stat would follow it and the symlink test could never match.
    if (lstat(dir.c_str(), &st) != 0) {
        *why = dir + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        *why = dir + ": is a symbolic link";
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = dir + ": is not a directory";
        return false;
    }
    if (st.st_uid != geteuid()) {
        *why = dir + ": is owned by another user";
        return false;
    }
    // For example, 0750 & 077 leaves 050 and is refused.
    if ((st.st_mode & 077) != 0) {
        *why = dir + ": is open to group or others (must be mode 0700)";
        return false;
    }
    return true;
}

bool PrepareRegistryDir(const std::string& dir, std::string* why) {
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = dir + ": cannot create: " + std::strerror(errno);
        return false;
    }
    return CheckRegistryDir(dir, why);
}
