// The add-on framework: registration, the exported entry's dispatch, the event sink,
// and the in-process running-application look-up.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/visio/registry_server.h"
#include "platform/visio/vaddon.h"
#include "platform/visio/vao_running.h"
#include "platform/visio/vao_sink.h"
#include "tests/platform/visio_fake_model.h"

// The tests call the library's exported entry directly, with the same message numbers and
// parameter blocks that a host passes.
extern "C" std::int32_t VisioLibMain(std::uint16_t version, std::uint16_t msg, void* param);

namespace {

// Records what the framework passes on.
class Recorder : public VAddon, public VEventHandler {
  public:
    explicit Recorder(const char* name) : VAddon(15, 0xFFFF, 0, 0, name) {}
    std::int32_t Run(const VaoRunParam* r) override {
        calls.push_back("run:" + std::string(r->args ? r->args : "<null>"));
        // The call is recorded before the throw, and the exception leaves through the framework's
        // dispatch.
        if (r->args && std::string(r->args) == "throw") throw std::runtime_error("boom");
        return 0;
    }
    std::int32_t About(const VaoRunParam*) override {
        calls.push_back("about");
        return 0;
    }
    std::int32_t Help(const VaoRunParam*) override {
        calls.push_back("help");
        return 0;
    }
    std::int32_t Load(std::uint16_t version, const VaoLoadParam* p) override {
        // The base goes first because it takes in the application that the look-up below must
        // find.
        std::int32_t rc = VAddon::Load(version, p);
        // The application is reachable from inside Load.
        CVisioApplication app;
        // Writes 1 only if the look-up succeeded and also filled the object, otherwise 0.
        calls.push_back("load:" + std::to_string(SUCCEEDED(VaoGetObject(app)) && app.IsSet()));
        return rc;
    }
    std::int32_t Unload(std::int32_t code, const VaoUnloadParam* p) override {
        calls.push_back("unload:" + std::to_string(code));
        return VAddon::Unload(code, p);
    }
    std::int32_t Broadcast(const VaoBroadcastParam* m) override {
        calls.push_back("broadcast:" + std::to_string(m ? m->code : -1));
        return 0;
    }
    HRESULT HandleVisioEvent(IUnknown* sink, std::int16_t code, IUnknown*, std::int32_t,
                             std::int32_t, IUnknown* subject, const VVariant&, VVariant*) override {
        calls.push_back("event:" + std::to_string(code));
        // Both pointers are kept without a reference, so they serve only to compare identity and
        // must not be called later.
        lastSink = sink;
        lastSubject = subject;
        // Runs last, after the event is recorded, but still inside the sink's call. A test can use
        // it to release things at the worst moment.
        if (onEvent) onEvent();
        return 0;
    }
    std::vector<std::string> calls;
    IUnknown* lastSink = nullptr;
    IUnknown* lastSubject = nullptr;
    std::function<void()> onEvent;
};

// Fills in the matching interface version; the test for a wrong version calls the entry itself.
std::int32_t Send(std::uint16_t msg, void* param) {
    return VisioLibMain(VAO_ABI_VERSION, msg, param);
}

TEST(VisioAddon, EnumerationReportsEveryRegistration) {
    Recorder a("Quorin");
    Recorder b("A name much longer than the sixty-three bytes the record can hold, cut short");
    VaoAddonInfo infos[4]{};
    // Starts at a value that no count can have, so the 2 below must have been written by the call.
    std::int32_t n = -1;
    VaoEnumParam p{infos, 4, &n};
    ASSERT_EQ(Send(VAO_MSG_ENUM, &p), VAO_RC_SUCCESS);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(infos[0].name, "Quorin");
    EXPECT_EQ(infos[0].type, 15);
    EXPECT_EQ(infos[0].enableFlags, 0xFFFF);
    EXPECT_EQ(infos[0].invokeOnMask, 0);
    EXPECT_EQ(infos[0].secondMask, 0);
    // One byte of the field is kept for the terminator, so a name that is cut short is still a
    // proper string.
    EXPECT_EQ(std::string(infos[1].name).size(), static_cast<std::size_t>(VAO_NAME_MAX - 1));
    // Room for fewer: the count is still the full number, only `max` are written.
    VaoAddonInfo one[1]{};
    VaoEnumParam small{one, 1, &n};
    ASSERT_EQ(Send(VAO_MSG_ENUM, &small), VAO_RC_SUCCESS);
    EXPECT_EQ(n, 2);
    EXPECT_STREQ(one[0].name, "Quorin");
}

TEST(VisioAddon, DispatchReachesTheIndexedAddon) {
    Recorder a("First");
    Recorder b("Second");
    auto* model = new fake::Application();
    VaoLoadParam load{model, 1100};
    ASSERT_EQ(Send(VAO_MSG_LOAD, &load), VAO_RC_SUCCESS);
    // Load, unload and broadcast carry no index and go to every registered add-on, while run,
    // about and help reach just the one named by the first field of their block.
    EXPECT_EQ(a.calls, std::vector<std::string>{"load:1"});

    VaoRunParam run{1, "CmdPlay_FwdOneStep", 0};
    EXPECT_EQ(Send(VAO_MSG_RUN, &run), 0);
    // A null argument text is passed on as null and is not turned into an empty one.
    VaoRunParam none{1, nullptr, 0};
    EXPECT_EQ(Send(VAO_MSG_RUN, &none), 0);
    VaoRunParam first{0, "", 0};
    EXPECT_EQ(Send(VAO_MSG_ABOUT, &first), 0);
    EXPECT_EQ(Send(VAO_MSG_HELP, &first), 0);
    // Recorder does not override this request, so it leaves no line in either list.
    EXPECT_EQ(Send(VAO_MSG_ISENABLED, &first), 0x5000);  // the framework's default
    VaoBroadcastParam all{9, nullptr};
    EXPECT_EQ(Send(VAO_MSG_BROADCAST, &all), 0);

    EXPECT_EQ(a.calls, (std::vector<std::string>{"load:1", "about", "help", "broadcast:9"}));
    EXPECT_EQ(b.calls, (std::vector<std::string>{"load:1", "run:CmdPlay_FwdOneStep", "run:<null>",
                                                 "broadcast:9"}));

    VaoUnloadParam unload{0};
    ASSERT_EQ(Send(VAO_MSG_UNLOAD, &unload), VAO_RC_SUCCESS);
    EXPECT_EQ(b.calls.back(), "unload:0");
    // After unload there is no application any more, and a library that lives in
    // the host never asks the registry (the host's main thread is busy calling it):
    // even with a host registered the look-up fails at once.
    char tmpl[] = "/tmp/visio-addon-XXXXXX";
    // mkdtemp writes the final name into the array, which therefore has to be writable and is used
    // as the directory from here on.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    auto* other = new fake::Application();
    RegistryServer registered;
    std::string message;
    ASSERT_TRUE(registered.Start(other, tmpl, &message)) << message;
    other->Release();
    ::setenv("VHOST_REGISTRY_DIR", tmpl, 1);
    ::setenv("VHOST_RPC_TIMEOUT_MS", "100", 1);
    CVisioApplication app(model);  // pre-filled: must come back empty
    EXPECT_EQ(VaoGetObject(app), MK_E_UNAVAILABLE);
    EXPECT_FALSE(app.IsSet());
    ::unsetenv("VHOST_REGISTRY_DIR");
    ::unsetenv("VHOST_RPC_TIMEOUT_MS");
    // rmdir removes only an empty directory, so the server is stopped first.
    registered.Stop();
    rmdir(tmpl);
    // Drops whatever the local object might still hold, so the count below is the test's own
    // reference alone.
    app.Clear();
    EXPECT_EQ(model->refs, 1u);  // the framework dropped its reference at unload
    model->Release();
}

TEST(VisioAddon, BadRequestsAreRefused) {
    Recorder a("Only");
    // With one add-on registered, 0 is the only valid index: 1 is the first past the end, and -1
    // checks the lower bound.
    VaoRunParam bad{1, "x", 0};
    VaoRunParam neg{-1, "x", 0};
    EXPECT_EQ(Send(VAO_MSG_RUN, &bad), VAO_RC_BAD_INDEX);
    EXPECT_EQ(Send(VAO_MSG_RUN, &neg), VAO_RC_BAD_INDEX);
    EXPECT_EQ(Send(VAO_MSG_RUN, nullptr), VAO_RC_FAILURE);
    EXPECT_EQ(Send(VAO_MSG_ENUM, nullptr), VAO_RC_FAILURE);
    VaoLoadParam noApp{nullptr, 0};
    EXPECT_EQ(Send(VAO_MSG_LOAD, &noApp), VAO_RC_FAILURE);
    EXPECT_EQ(Send(99, nullptr), VAO_RC_UNKNOWN_MSG);
    // A request that is valid in all but the version, so the refusal can come only from the
    // version check.
    VaoRunParam ok{0, "x", 0};
    EXPECT_EQ(VisioLibMain(VAO_ABI_VERSION + 1, VAO_MSG_RUN, &ok), VAO_RC_BAD_VERSION);
    // The refusals above happen before dispatch, so the add-on has seen none of them.
    EXPECT_TRUE(a.calls.empty());
    // An exception in the add-on never reaches the host.
    VaoRunParam boom{0, "throw", 0};
    EXPECT_EQ(Send(VAO_MSG_RUN, &boom), VAO_RC_FAILURE);
}

TEST(VisioAddon, RegistrationEndsWithTheObject) {
    // Measured relative to the size before, so the check does not depend on what else is
    // registered.
    std::size_t before = VAddon::Registry().size();
    {
        Recorder a("Temporary");
        EXPECT_EQ(VAddon::Registry().size(), before + 1);
    }
    EXPECT_EQ(VAddon::Registry().size(), before);
}

TEST(VisioAddon, ModuleStateIsTheBaseOfTheCodeThatHoldsTheFramework) {
    Recorder a("Module");
    Dl_info info{};
    // dladdr gives the load address of the module that contains the entry, which is what the
    // module state must equal.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&VisioLibMain), &info), 0);
    EXPECT_NE(a.GetModuleState(), nullptr);
    EXPECT_EQ(static_cast<void*>(a.GetModuleState()), info.dli_fbase);
}

TEST(VisioAddon, CreatingANewHostInstanceAlwaysFails) {
    CVisioApplication app;
    EXPECT_EQ(VaoCreateObject(app), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(app.IsSet());
}

TEST(VisioAddonSink, ForwardsEventsToItsHandler) {
    Recorder handler("Sinks");
    IUnknown* sink = nullptr;
    ASSERT_EQ(CVisioAddonSink::Create(&handler, &sink), S_OK);
    // The host asks the sink for its event interface, as it gets it inside a variant.
    VVariant held = VVariant::MakeUnknown(sink);
    // The variant holds a reference of its own, so the one from Create can go and the sink now
    // lives through the variant.
    sink->Release();
    void* proc = nullptr;
    ASSERT_EQ(held.AsUnknown()->QueryInterface(VIid::EventProc, &proc), S_OK);
    // Starts as a non-null value to show that a refused query clears the pointer.
    void* wrong = reinterpret_cast<void*>(1);
    EXPECT_EQ(held.AsUnknown()->QueryInterface(VIid::Shape, &wrong), E_NOINTERFACE);
    EXPECT_EQ(wrong, nullptr);
    // The query added a second reference, so the sink is now held by the variant and by this
    // pointer.
    auto* events = static_cast<IVisEventProc*>(proc);

    auto* subject = new fake::Application();
    EXPECT_EQ(
        events->VisEventProc(VIS_EVT_CONNECTS_ADDED, nullptr, 1, 2, subject, VVariant(), nullptr),
        S_OK);
    // Event codes are signed 16-bit numbers, so one with the top bit set is negative: 33024 -
    // 65536 = -32512.
    EXPECT_EQ(handler.calls, std::vector<std::string>{"event:-32512"});
    EXPECT_EQ(handler.lastSubject, static_cast<IUnknown*>(subject));
    EXPECT_EQ(handler.lastSink, held.AsUnknown());

    // A handler that drops the last other reference to the sink during the event
    // (it deletes its advise) must not pull the sink away under the call.
    handler.onEvent = [&] {
        // These two calls give up both references the test holds. The sink must keep itself alive
        // until the event returns, and events must not be used after it.
        held.Clear();
        events->Release();
    };
    EXPECT_EQ(
        events->VisEventProc(VIS_EVT_SHAPE_DELETING, nullptr, 3, 4, subject, VVariant(), nullptr),
        S_OK);
    EXPECT_EQ(handler.calls.back(), "event:16448");
    subject->Release();
}

TEST(VisioAddonSink, RefusesAMissingHandler) {
    // Starts non-null, so the check below proves that the failed call cleared it.
    IUnknown* sink = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(CVisioAddonSink::Create(nullptr, &sink), E_INVALIDARG);
    EXPECT_EQ(sink, nullptr);
}

}  // namespace
