// The test add-on, loaded as the host loads add-ons: dlopen, the exported entry
// only, load / enumerate / run / events / message boxes / unload, with its log.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/visio/vao.h"
#include "platform/win/win_msgbox.h"
#include "tests/platform/visio_fake_model.h"

#ifdef VIS_FIXTURE_ADDON_PATH

namespace {

// Loads the add-on library with dlopen and drives it through its one entry function, then compares
// the log it wrote with the expected text. SetUp prepares the log file and environment before
// loading, and installs a message box handler that records into boxes. The tests send messages to
// the entry in the host's order, load first and unload last, with the fake application as host.
// TearDown must release the sinks while the library is still mapped, since their code lives there.
struct Box {
    std::string caption, text;
};

// Copies both strings, as the caller's buffers need not last. The answer IDOK shows up in the log
// as "MSGBOX answer=1".
std::int32_t RecordBox(void* user, HWND, const char* text, const char* caption, UINT) {
    static_cast<std::vector<Box>*>(user)->push_back(Box{caption, text});
    return IDOK;
}

class VisioFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/visio-fixture-XXXXXX";
        // Creates the file and writes its final name into tmpl. The descriptor is closed because
        // the log is used by path from here on.
        int fd = mkstemp(tmpl);
        ASSERT_GE(fd, 0);
        close(fd);
        log = tmpl;
        ::setenv("VIS_FIXTURE_LOG", log.c_str(), 1);
        ::setenv("VIS_FIXTURE_EVENTS", "2c0,8100,4040", 1);
        ::setenv("VIS_FIXTURE_NAME", "Quorin", 1);
        // RTLD_NOW makes an unresolved symbol fail here instead of in a later call; RTLD_LOCAL
        // keeps the add-on's symbols out of the test program's look-ups.
        lib = dlopen(VIS_FIXTURE_ADDON_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(lib, nullptr) << dlerror();
        entry = reinterpret_cast<VisioLibMainFn>(dlsym(lib, "VisioLibMain"));
        ASSERT_NE(entry, nullptr);
        winos_set_messagebox_handler(&RecordBox, &boxes);
    }
    void TearDown() override {
        winos_set_messagebox_handler(nullptr, nullptr);
        // The host drops the add-on's sinks before the library goes.
        model->events->Clear();
        // TearDown also runs when an ASSERT in SetUp fails, so lib may still be null.
        if (lib) dlclose(lib);
        model->Release();
        std::remove(log.c_str());
        ::unsetenv("VIS_FIXTURE_LOG");
        ::unsetenv("VIS_FIXTURE_EVENTS");
        ::unsetenv("VIS_FIXTURE_NAME");
    }
    std::int32_t Run(const char* args) {
        VaoRunParam p{0, args, 0};
        return entry(VAO_ABI_VERSION, VAO_MSG_RUN, &p);
    }
    std::string Log() {
        std::ifstream in(log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::string log;
    void* lib = nullptr;
    VisioLibMainFn entry = nullptr;
    fake::Application* model = new fake::Application();
    std::vector<Box> boxes;
};

TEST_F(VisioFixture, ExportsOnlyItsEntry) {
    // The C++ names are spelled mangled, because dlsym knows nothing of the source form.
    EXPECT_EQ(dlsym(lib, "_ZN6VAddon8RegistryEv"), nullptr);  // VAddon::Registry()
    EXPECT_EQ(dlsym(lib, "RegistryAttach"), nullptr);
    EXPECT_EQ(dlsym(lib, "_Z13VaoGetObjectR17CVisioApplication"), nullptr);
}

TEST_F(VisioFixture, RecordsTheCallsItReceives) {
    // Room for two, so that a second add-on would show in n instead of being cut off.
    VaoAddonInfo info[2]{};
    std::int32_t n = 0;
    VaoEnumParam en{info, 2, &n};
    ASSERT_EQ(entry(VAO_ABI_VERSION, VAO_MSG_ENUM, &en), VAO_RC_SUCCESS);
    ASSERT_EQ(n, 1);
    EXPECT_STREQ(info[0].name, "Quorin");
    EXPECT_EQ(info[0].type, 15);

    VaoLoadParam load{model, 1100};
    ASSERT_EQ(entry(VAO_ABI_VERSION, VAO_MSG_LOAD, &load), VAO_RC_SUCCESS);
    // One live advise for each code listed in VIS_FIXTURE_EVENTS.
    EXPECT_EQ(model->events->Live(), 3u);

    EXPECT_EQ(Run("CmdPlay_FwdOneStep"), 0);
    EXPECT_EQ(Run(nullptr), 0);
    // The bytes 0x91 and 0x92 are not valid UTF-8 here; they must reach the box and the log
    // unchanged.
    EXPECT_EQ(Run("msgbox Hello \x91there\x92"), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Quorin");
    EXPECT_EQ(boxes[0].text, "Hello \x91there\x92");
    model->events->Fire(VIS_EVT_CONNECTS_ADDED, model);
    model->events->Fire(VIS_EVT_MARKER, model);  // not advised
    EXPECT_EQ(Run("unadvise"), 0);
    EXPECT_EQ(model->events->Live(), 0u);
    model->events->Fire(VIS_EVT_CONNECTS_ADDED, model);  // deleted: no longer delivered
    VaoRunParam about{0, nullptr, 0};
    entry(VAO_ABI_VERSION, VAO_MSG_ABOUT, &about);
    VaoUnloadParam unload{0};
    ASSERT_EQ(entry(VAO_ABI_VERSION, VAO_MSG_UNLOAD, &unload), VAO_RC_SUCCESS);

    // The exact text also proves absences: of the three Fire calls only the first leaves an EVENT
    // line, and after the unadvise the unload finds 0 advises.
    EXPECT_EQ(Log(),
              "LOAD version=1 host=1100\n"
              "ADVISE 0x02c0 hr=0x00000000\n"
              "ADVISE 0x8100 hr=0x00000000\n"
              "ADVISE 0x4040 hr=0x00000000\n"
              "RUN args=CmdPlay_FwdOneStep\n"
              "RUN args=<null>\n"
              "RUN args=msgbox Hello \x91there\x92\n"
              "MSGBOX answer=1\n"
              "EVENT code=0x8100 undo=0 nested=0\n"
              "RUN args=unadvise\n"
              "UNADVISE n=3\n"
              "ABOUT\n"
              "UNLOAD code=0 advises=0\n");
}

TEST_F(VisioFixture, TriggerRunsACellFromInsideARun) {
    model->AddShape("UlvoActivationIcon", {"User.Pavlen"});
    ::setenv("VIS_FIXTURE_EVENTS", "none", 1);
    // The variable set above replaces the list from SetUp and must be in place before this
    // message; the log then has no ADVISE line.
    VaoLoadParam load{model, 1100};
    ASSERT_EQ(entry(VAO_ABI_VERSION, VAO_MSG_LOAD, &load), VAO_RC_SUCCESS);
    EXPECT_EQ(Run("trigger UlvoActivationIcon User.Pavlen"), 0);
    // The run itself still returns 0; the failed look-up shows only as the hr of the second
    // TRIGGER line.
    EXPECT_EQ(Run("trigger UlvoActivationIcon User.Missing"), 0);
    EXPECT_EQ(Run("active"), 0);
    VaoUnloadParam unload{0};
    entry(VAO_ABI_VERSION, VAO_MSG_UNLOAD, &unload);
    EXPECT_EQ(Log(),
              "LOAD version=1 host=1100\n"
              "RUN args=trigger UlvoActivationIcon User.Pavlen\n"
              "TRIGGER hr=0x00000000\n"
              "RUN args=trigger UlvoActivationIcon User.Missing\n"
              "TRIGGER hr=0x86db0b02\n"
              "RUN args=active\n"
              "ACTIVE doc= shapes=1\n"  // the fake has no document
              "UNLOAD code=0 advises=0\n");
    // The missing cell never reached Trigger, so there is one entry.
    EXPECT_EQ(model->world->triggered, std::vector<std::string>{"UlvoActivationIcon!User.Pavlen"});
}

}  // namespace

#endif
