// The entries that libQuorinTestHooks.so adds to the add-on library, so that tests driving it
// through the host can make memory run out, or the results file's folder fail, where they
// choose.
#include <cstdint>

#include "drawing/calculation.h"
#include "drawing/new_results_file.h"
#include "drawing/results_file.h"
#include "engine/class_pool.h"

// The count-th allocation of a simulation object from now fails as an exhausted heap would.
extern "C" __attribute__((visibility("default"))) void QuorinTestFailAllocationAfter(
    std::int64_t count) {
    ClassPool::FailAllocationAfter(count);
}

// A calculation's memory budget of that many bytes; 0 gives back the machine's.
extern "C" __attribute__((visibility("default"))) void QuorinTestSetMemoryBudget(
    std::int64_t bytes) {
    SetMemoryBudgetOverride(bytes);
}

// Non-zero: memory runs out when the results file's display lines are built; 0 disarms.
extern "C" __attribute__((visibility("default"))) void QuorinTestFailResultsFileLines(int fail) {
    FailResultsFileLinesForTest(fail != 0);
}

// A function the results file calls with its name just before the new file is put there;
// null disarms.
extern "C" __attribute__((visibility("default"))) void QuorinTestBeforeResultsFilePlaced(
    void (*hook)(const char* path)) {
    SetBeforeResultsFilePlacedForTest(hook);
}

// A results folder whose file system lacks unnamed files (0), or the flags of a rename (0);
// 1, 1 gives back the machine's.
extern "C" __attribute__((visibility("default"))) void QuorinTestResultsFileSystem(
    int unnamedFiles, int renameFlags) {
    SetResultsFileSystemForTest(unnamedFiles != 0, renameFlags != 0);
}

// Not 0: making the new results file fails with this errno; 0 disarms.
extern "C" __attribute__((visibility("default"))) void QuorinTestFailResultsFileCreation(
    int error) {
    FailResultsFileCreationForTest(error);
}
