// The host's save when memory runs out. This program replaces operator new with one that
// can be told to fail at the n-th allocation from now, as an exhausted heap would; a save
// hit by such a failure anywhere on its way reports it and leaves the file as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>

#include "host/addons.h"
#include "host/docio.h"
#include "host/host.h"
#include "host/session.h"

namespace {

long allocations = 0;           // every allocation made
long allocationsToFailure = 0;  // 0: none armed

void* Allocate(std::size_t size, std::size_t alignment) {
    ++allocations;
    if (allocationsToFailure > 0 && --allocationsToFailure == 0) throw std::bad_alloc();
    if (size == 0) size = 1;
    void* block =
        alignment <= alignof(std::max_align_t)
            ? std::malloc(size)
            : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size, 0); }
void* operator new[](std::size_t size) { return Allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) {
    return Allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return Allocate(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size, 0);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size, 0);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A scratch folder holding a copy of the demo drawing, opened in a host session.
class SavingHost : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("host-save-memory-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder_);
        file_ = folder_ / "quorin-demo.json";
        fs::copy_file(fs::path(HOST_TEST_EXAMPLES) / "quorin-demo.json", file_);
        std::string error;
        ASSERT_TRUE(session_.Execute("open \"" + file_.string() + "\"", &error)) << error;
        // An edit, so that a save that went through would change the file.
        ASSERT_TRUE(session_.Execute("set-text Time 7.5", &error)) << error;
        original_ = Read(file_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // The files in the scratch folder: a save leaves no temporary file behind.
    std::size_t FileCount() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_), {}));
    }
    vhost::Document& Doc() { return *host_.app.activeDoc; }

    vhost::Host host_;
    std::ostringstream out_;
    vhost::AddonLoader addons_{host_, [](const std::string&) {}};
    vhost::Session session_{host_, addons_, out_};
    fs::path folder_;
    fs::path file_;
    std::string original_;
};

// A failure at any one allocation of a save, from the first to the last.
TEST_F(SavingHost, ASaveThatRunsOutOfMemoryAnywhereKeepsTheOldFile) {
    std::string error;
    const std::string path = file_.string();
    // A save that goes through, to count its allocations; then the old file again.
    const long before = allocations;
    ASSERT_TRUE(vhost::SaveDrawing(Doc(), path, &error)) << error;
    const long total = allocations - before;
    std::ofstream(file_) << original_;
    ASSERT_GT(total, 100);
    const std::string expected =
        path + ": not enough memory to save the drawing; the file is unchanged";
    for (long n = 1; n <= total; ++n) {
        SCOPED_TRACE(n);
        error.clear();
        allocationsToFailure = n;
        const bool saved = vhost::SaveDrawing(Doc(), path, &error);
        allocationsToFailure = 0;
        ASSERT_FALSE(saved);
        EXPECT_EQ(error, expected);
        EXPECT_EQ(Read(file_), original_);
        EXPECT_EQ(FileCount(), 1u);
    }
    // One allocation more than a save makes: it goes through.
    allocationsToFailure = total + 1;
    EXPECT_TRUE(vhost::SaveDrawing(Doc(), path, &error)) << error;
    allocationsToFailure = 0;
    EXPECT_NE(Read(file_), original_);
}

// The host's own save command: the failure is its error, the session goes on, and the next
// save, with memory back, writes the file.
TEST_F(SavingHost, TheSaveCommandReportsTheFailureAndTheNextSaveWorks) {
    std::string error;
    const long before = allocations;
    ASSERT_TRUE(session_.Execute("save \"" + (folder_ / "probe.json").string() + "\"", &error));
    const long total = allocations - before;
    fs::remove(folder_ / "probe.json");
    // Half way: well past reading the command line, inside the making of the text.
    allocationsToFailure = total / 2;
    EXPECT_FALSE(session_.Execute("save", &error));
    allocationsToFailure = 0;
    EXPECT_EQ(error,
              file_.string() + ": not enough memory to save the drawing; the file is unchanged");
    EXPECT_EQ(Read(file_), original_);
    EXPECT_TRUE(session_.Execute("save", &error)) << error;
    EXPECT_NE(Read(file_), original_);
    EXPECT_EQ(FileCount(), 1u);
}

}  // namespace
