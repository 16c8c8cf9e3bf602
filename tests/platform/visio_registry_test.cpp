// The running-host registry over real sockets: attach and trigger, no host,
// unfit directories, first registration wins, busy and vanished hosts, other
// users, oversized lines. The host side serves a small fake object model.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/visio/registry_client.h"
#include "platform/visio/registry_dir.h"
#include "platform/visio/registry_server.h"
#include "platform/visio/vao_running.h"
#include "platform/visio/visiwrap.h"
#include "tests/platform/visio_fake_model.h"

namespace {

// A fresh private directory per test, removed afterwards.
class TempDir {
  public:
    TempDir() {
        // mkdtemp creates the directory with mode 0700, which the registry accepts. On failure
        // path stays empty, and the fixture's SetUp checks for that.
        char tmpl[] = "/tmp/visio-registry-XXXXXX";
        char* made = mkdtemp(tmpl);
        if (made) path = made;
    }
    ~TempDir() {
        // The overload with an error code does not throw for a failed removal, which a destructor
        // must not do.
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// Serves a server from a thread, the way the host's main loop would.
class Serving {
  public:
    // The thread starts inside the initialiser list and reads server and stop at once, so both
    // must stay declared before it.
    explicit Serving(RegistryServer& s)
        : server(s), thread([this] {
              while (!stop) server.Poll(10);
          }) {}
    ~Serving() { Stop(); }
    // May be called twice: joinable is false after the first join. Once it returns, the test
    // thread can poll the server itself without two threads being in it.
    void Stop() {
        stop = true;
        if (thread.joinable()) thread.join();
    }
    RegistryServer& server;
    // Checked between polls, so stopping waits for at most the current Poll, about 10 ms when
    // idle.
    std::atomic<bool> stop{false};
    std::thread thread;
};

// Makes a socket file nobody listens on (what a crashed host leaves behind).
void MakeStaleSocket(const std::string& path) {
    // bind creates the file and close does not remove it. Without listen, a later connect to it is
    // refused.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Copies at most one byte less than the field, so the zeroed address keeps its terminator.
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
}

// Goes round the client library, for tests that send raw protocol lines. The caller owns the
// descriptor; -1 means that the connect failed.
int RawConnect(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

class VisioRegistry : public ::testing::Test {
  protected:
    // The order matters to the tests: item 1 is Bridge.1 and item 2 is UlvoActivationIcon.12.
    void SetUp() override {
        ASSERT_FALSE(dir.path.empty());
        model = new fake::Application();
        model->AddShape("Bridge.1", {"User.Pavlen"});
        model->AddShape("UlvoActivationIcon.12", {"User.Pavlen"});
    }
    void TearDown() override {
        // Must come before the count check, because a running server and its connections may still
        // hold references to the model.
        server.Stop();
        ::unsetenv("VHOST_RPC_TIMEOUT_MS");
        // Only the fixture's own reference may be left; a higher count means that something leaked
        // one.
        EXPECT_EQ(model->refs, 1u);
        model->Release();
    }
    // The ASSERT leaves only this helper, so a test carries on after a failed start.
    void StartServer() {
        std::string message;
        ASSERT_TRUE(server.Start(model, dir.path, &message)) << message;
    }
    TempDir dir;
    fake::Application* model = nullptr;
    // Declared after dir and so destroyed before it, while the directory still exists.
    RegistryServer server;
};

TEST_F(VisioRegistry, AttachWalkAndTriggerThroughTheSocket) {
    StartServer();
    struct stat st {};
    ASSERT_EQ(lstat(RegistrySocketPath(dir.path).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);  // the socket itself is private too
    {
        // The calls below block until a reply comes, so another thread has to poll the server
        // meanwhile.
        Serving serving(server);
        IVApplication* raw = nullptr;
        ASSERT_EQ(RegistryAttach(dir.path, &raw), S_OK);
        CVisioApplication app;
        app.Attach(raw);
        CVisioPage page;
        ASSERT_EQ(app.getActivePage(page), S_OK);
        CVisioShapes shapes;
        ASSERT_EQ(page.getShapes(shapes), S_OK);
        std::int16_t count = 0;
        ASSERT_EQ(shapes.getCount(count), S_OK);
        EXPECT_EQ(count, 2);
        CVisioShape shape;
        // Numbers count from one across the socket as well: 2 is the second shape added.
        ASSERT_EQ(shapes.getItem(VVariant::MakeI4(2), shape), S_OK);
        VBstr name;
        ASSERT_EQ(shape.getName(name), S_OK);
        EXPECT_EQ(name.ToAnsi(), "UlvoActivationIcon.12");
        CVisioCell cell;
        // The model's own error code has to arrive unchanged and not as a general failure.
        EXPECT_EQ(shape.getCells(VBstr(u"User.Nope"), cell), VIS_E_NOCELL);
        ASSERT_EQ(shape.getCells(VBstr(u"User.Pavlen"), cell), S_OK);
        EXPECT_EQ(cell.Trigger(), S_OK);
        // Methods the proxies do not offer.
        VBstr text;
        // The fake shape does answer get_Text, so this failure comes from the registry side. The
        // same holds for the look-up by name below.
        EXPECT_EQ(shape.getText(text), E_NOTIMPL);
        CVisioDocument doc;
        EXPECT_EQ(app.getActiveDocument(doc), E_NOTIMPL);
        EXPECT_EQ(shapes.getItem(VVariant::MakeBstr(VBstr(u"Bridge.1")), shape), E_NOTIMPL);
    }
    EXPECT_EQ(model->world->triggered,
              std::vector<std::string>{"UlvoActivationIcon.12!User.Pavlen"});
    // Read after Serving has gone out of scope and joined its thread, so nothing else is using the
    // server.
    EXPECT_EQ(server.TriggersServed(), 1);
    // The client has gone: its connection and every handle it held are dropped.
    for (int i = 0; i < 100 && server.ConnectionCount() > 0; ++i) server.Poll(10);
    // The loop above allows 100 polls of up to 10 ms, about a second, for the server to notice the
    // closed socket.
    EXPECT_EQ(server.ConnectionCount(), 0);
}

TEST_F(VisioRegistry, NoRunningHostFailsAtOnce) {
    IVApplication* app = nullptr;
    std::string why;
    // The three stages, no directory, no socket and no listener, share one result code; the text
    // in why tells the last two apart.
    EXPECT_EQ(RegistryAttach(dir.path + "/missing", &app, &why), MK_E_UNAVAILABLE);
    EXPECT_EQ(app, nullptr);
    EXPECT_EQ(RegistryAttach(dir.path, &app, &why), MK_E_UNAVAILABLE);  // no socket
    EXPECT_NE(why.find("no host is registered"), std::string::npos) << why;
    MakeStaleSocket(RegistrySocketPath(dir.path));
    EXPECT_EQ(RegistryAttach(dir.path, &app, &why), MK_E_UNAVAILABLE);  // nobody listens
    EXPECT_NE(why.find("no host is listening"), std::string::npos) << why;
    // The in-process look-up with no host passed at load goes to the same registry.
    ::setenv("VHOST_REGISTRY_DIR", dir.path.c_str(), 1);
    CVisioApplication viaSdk;
    // Takes the directory from VHOST_REGISTRY_DIR, which still holds the stale socket made above.
    EXPECT_EQ(VaoGetObject(viaSdk), MK_E_UNAVAILABLE);
    EXPECT_FALSE(viaSdk.IsSet());
    ::unsetenv("VHOST_REGISTRY_DIR");
}

TEST_F(VisioRegistry, UnfitDirectoriesAreUsedByNobody) {
    TempDir good;
    const std::string open = dir.path + "/open";
    const std::string link = dir.path + "/link";
    const std::string file = dir.path + "/file";
    ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
    // mkdir filters its mode through the umask; chmod sets exactly 0755, which lets other users
    // read the directory.
    ASSERT_EQ(chmod(open.c_str(), 0755), 0);
    ASSERT_EQ(symlink(good.path.c_str(), link.c_str()), 0);
    ASSERT_EQ(close(::open(file.c_str(), O_CREAT | O_WRONLY, 0600)), 0);
    // Each path must be refused by the check, by a host and by a client alike, so neither side can
    // be talked into using it.
    for (const std::string& d : {open, link, file}) {
        std::string why;
        EXPECT_FALSE(CheckRegistryDir(d, &why)) << d;
        EXPECT_FALSE(why.empty());
        RegistryServer other;
        EXPECT_FALSE(other.Start(model, d, &why)) << d;
        EXPECT_FALSE(other.IsRegistered());
        IVApplication* app = nullptr;
        EXPECT_EQ(RegistryAttach(d, &app), MK_E_UNAVAILABLE) << d;
    }
    // A host registered in a good directory is not reached through a symlink to it.
    RegistryServer real;
    std::string message;
    // Shows that the target is fit and has a live host, which leaves the symlink as the one reason
    // for the refusal below.
    ASSERT_TRUE(real.Start(model, good.path, &message)) << message;
    IVApplication* app = nullptr;
    EXPECT_EQ(RegistryAttach(link, &app), MK_E_UNAVAILABLE);
}

TEST_F(VisioRegistry, ADirectoryOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give the directory away";
    // Giving a directory away takes root, hence the skip above. The mode stays 0700, so the owner
    // is what gets it refused.
    ASSERT_EQ(chown(dir.path.c_str(), 65534, 65534), 0);
    std::string why;
    EXPECT_FALSE(CheckRegistryDir(dir.path, &why));
    EXPECT_NE(why.find("another user"), std::string::npos) << why;
    std::string message;
    EXPECT_FALSE(server.Start(model, dir.path, &message));
}

TEST_F(VisioRegistry, PrepareMakesAPrivateDirectory) {
    const std::string made = dir.path + "/vhost";
    std::string why;
    ASSERT_TRUE(PrepareRegistryDir(made, &why)) << why;
    struct stat st {};
    ASSERT_EQ(lstat(made.c_str(), &st), 0);
    // Compares all nine permission bits, so one missing for the owner fails as well as one too
    // many for others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(PrepareRegistryDir(made, &why));  // already there: fine
}

TEST(VisioRegistryDir, LocationFollowsTheEnvironment) {
    const char* savedOver = std::getenv("VHOST_REGISTRY_DIR");
    const char* savedRuntime = std::getenv("XDG_RUNTIME_DIR");
    // Copied before the first setenv, since changing the environment may invalidate the pointers
    // that getenv returned.
    std::string over = savedOver ? savedOver : "", runtime = savedRuntime ? savedRuntime : "";
    ::setenv("VHOST_REGISTRY_DIR", "/x/over", 1);
    ::setenv("XDG_RUNTIME_DIR", "/run/user/7", 1);
    // The order of choice is the override as it stands, then a vhost folder below XDG_RUNTIME_DIR,
    // then one in /tmp that carries the user id. Each unsetenv uncovers the next.
    EXPECT_EQ(RegistryDirPath(), "/x/over");
    ::unsetenv("VHOST_REGISTRY_DIR");
    EXPECT_EQ(RegistryDirPath(), "/run/user/7/vhost");
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(RegistryDirPath(), "/tmp/vhost-" + std::to_string(geteuid()));
    EXPECT_EQ(RegistrySocketPath("/d"), "/d/running-host.sock");
    // A variable that was unset before the test is left unset rather than set to an empty value.
    if (savedOver) ::setenv("VHOST_REGISTRY_DIR", over.c_str(), 1);
    if (savedRuntime) ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

// What a host passes on to the programs it starts: the folder it registered in, which wins over
// every other the environment names, or no folder at all, so that a look-up made by those
// programs reaches that host or none, never another one.
TEST_F(VisioRegistry, AHostPassesItsFolderOrNoneToWhatItStarts) {
    StartServer();
    ::setenv("XDG_RUNTIME_DIR", "/run/user/7", 1);
    ::setenv("VHOST_REGISTRY_DIR", "/x/other", 1);
    // Replaces the other folder named just above, which would otherwise win.
    ASSERT_TRUE(PassRegistryToChildren(dir.path));
    EXPECT_EQ(RegistryDirPath(), dir.path);
    {
        Serving serving(server);
        CVisioApplication app;
        // Goes all the way to the served host, so the folder passed on is usable and not just
        // reported.
        EXPECT_EQ(VaoGetObject(app), S_OK);
        EXPECT_TRUE(app.IsSet());
    }

    ASSERT_TRUE(PassRegistryToChildren(""));
    // XDG_RUNTIME_DIR is still set at this point; without the mark of none it would supply a
    // folder again.
    EXPECT_EQ(RegistryDirPath(), "");
    IVApplication* none = nullptr;
    std::string why;
    EXPECT_EQ(RegistryAttach("", &none, &why), MK_E_UNAVAILABLE);
    EXPECT_EQ(none, nullptr);
    EXPECT_NE(why.find("VHOST_NO_REGISTRY"), std::string::npos) << why;
    RegistryServer second;
    std::string message;
    EXPECT_FALSE(second.Start(model, "", &message));
    EXPECT_NE(message.find("VHOST_NO_REGISTRY"), std::string::npos) << message;
    // The mark blocks the look-up of a default and not a folder named outright. The folder does
    // not exist yet, so Start has to create it.
    EXPECT_TRUE(second.Start(model, dir.path + "/own", &message)) << message;  // a folder given
    second.Stop();

    ASSERT_TRUE(PassRegistryToChildren(dir.path));  // registered again: the mark of none goes
    EXPECT_EQ(std::getenv("VHOST_NO_REGISTRY"), nullptr);
    EXPECT_EQ(RegistryDirPath(), dir.path);
    ::unsetenv("VHOST_REGISTRY_DIR");
    ::unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(VisioRegistry, FirstRegistrationWinsAndStaleSocketsAreReplaced) {
    MakeStaleSocket(RegistrySocketPath(dir.path));
    StartServer();  // the stale socket is taken over
    RegistryServer second;
    std::string message;
    // Nobody polls the first server here, so the refusal cannot depend on the running host sending
    // an answer.
    EXPECT_FALSE(second.Start(model, dir.path, &message));
    EXPECT_NE(message.find("already registered"), std::string::npos) << message;
    // Stopping removes our socket ...
    server.Stop();
    struct stat st {};
    EXPECT_NE(lstat(RegistrySocketPath(dir.path).c_str(), &st), 0);
    // ... but not one that replaced it meanwhile.
    StartServer();
    // Puts a different socket file under the same name while the server believes it is registered.
    unlink(RegistrySocketPath(dir.path).c_str());
    MakeStaleSocket(RegistrySocketPath(dir.path));
    server.Stop();
    // Removing by name alone would delete the newcomer's socket and make its host unreachable.
    EXPECT_EQ(lstat(RegistrySocketPath(dir.path).c_str(), &st), 0);
}

TEST_F(VisioRegistry, ABusyHostTimesOutAndAGoneHostDisconnects) {
    StartServer();
    ::setenv("VHOST_RPC_TIMEOUT_MS", "100", 1);
    // Nobody polls: the attach waits in the backlog and gives up.
    IVApplication* raw = nullptr;
    // The kernel completes the connect from the backlog, so what runs out is the 100 ms wait for
    // the attach reply.
    EXPECT_EQ(RegistryAttach(dir.path, &raw), RPC_E_TIMEOUT);
    EXPECT_EQ(raw, nullptr);

    CVisioApplication app;
    {
        // Serves just long enough for the attach; leaving the block joins the thread and the host
        // falls silent again.
        Serving serving(server);
        ASSERT_EQ(RegistryAttach(dir.path, &raw), S_OK);
        app.Attach(raw);
    }
    // Attached, then the host stops answering.
    CVisioPage page;
    // A late reply could be taken for the answer to a later request, which is why the next call
    // must fail at once instead of waiting again.
    EXPECT_EQ(app.getActivePage(page), RPC_E_TIMEOUT);
    // A connection given up on stays unusable.
    EXPECT_EQ(app.getActivePage(page), RPC_E_DISCONNECTED);

    // Needs a connection of its own, because the one behind app has been given up.
    CVisioApplication second;
    {
        Serving serving(server);
        ASSERT_EQ(RegistryAttach(dir.path, &raw), S_OK);
        second.Attach(raw);
        ASSERT_EQ(second.getActivePage(page), S_OK);
    }
    server.Stop();  // the host exits
    CVisioShapes shapes;
    // The page proxy was obtained while the host was alive; its next call finds the connection
    // closed, which is reported differently from a timeout.
    EXPECT_EQ(page.getShapes(shapes), RPC_E_DISCONNECTED);
    // Releasing proxies of a vanished host writes to a closed socket: no SIGPIPE.
    page.Clear();
    second.Clear();
    app.Clear();
}

// Fills the host's connection queue with connections nobody accepts yet.
std::vector<int> FillTheQueue(const std::string& path) {
    std::vector<int> fds;
    for (;;) {
        // Non-blocking, because a blocking connect to a full Unix socket queue would wait instead
        // of failing. The failure ends the loop, and the caller closes the returned descriptors.
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd);
            return fds;
        }
        fds.push_back(fd);
    }
}

TEST_F(VisioRegistry, AFullQueueIsWaitedOutOrNamed) {
    struct Case {
        int serveAfterMs;  // -1: the host stays busy
        HRESULT hr;
        const char* why;
    } cases[] = {
        {300, S_OK, ""},
        {-1, MK_E_UNAVAILABLE, "the host is busy: its connection queue stayed full for 2000 ms"},
    };
    for (const auto& c : cases) {
        StartServer();
        std::vector<int> queued = FillTheQueue(RegistrySocketPath(dir.path));
        // Guards the test itself: with a very short queue the cases would prove little.
        EXPECT_GE(queued.size(), 8u);
        std::atomic<bool> attached{false};
        // In the first case the host wakes after 300 ms and drains the queue, well within the 2000
        // ms the client waits. In the second it returns at once and never polls.
        std::thread host([&] {
            if (c.serveAfterMs < 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(c.serveAfterMs));
            while (!attached) server.Poll(10);
        });
        IVApplication* raw = nullptr;
        std::string why;
        EXPECT_EQ(RegistryAttach(dir.path, &raw, &why), c.hr) << why;
        // Ends the host thread's loop; the join below would hang if this were not set first.
        attached = true;
        // An empty text is found in every string, so the successful case passes here whatever why
        // holds.
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        if (raw) raw->Release();
        host.join();
        for (int fd : queued) close(fd);
        // Frees the socket name for the StartServer of the next round.
        server.Stop();
    }
}

TEST_F(VisioRegistry, ClientsThatNeverReadCannotStopTheHost) {
    struct Case {
        int clients;
        int requests;  // pipelined by each, replies never read
        bool dropped;  // the unread replies pass the bound
    } cases[] = {
        {10, 8000, false},  // enough to fill each socket
        {2, 20000, true},
    };
    // A host that waits for each client to read would make the attach below time out.
    ::setenv("VHOST_RPC_TIMEOUT_MS", "5000", 1);
    for (const auto& c : cases) {
        StartServer();
        Serving serving(server);
        // A request takes 32 bytes at id 1 and 36 at id 20000, so the larger burst comes to about
        // 700 KB for each client.
        std::string burst = "{\"op\":\"attach\",\"v\":1}\n";
        for (int i = 1; i <= c.requests; ++i)
            burst += "{\"id\":" + std::to_string(i) + ",\"h\":1,\"m\":\"ActivePage\"}\n";
        std::vector<int> silent;
        for (int k = 0; k < c.clients; ++k) {
            int fd = RawConnect(RegistrySocketPath(dir.path));
            ASSERT_GE(fd, 0);
            // Sends while the host reads; stops when the host takes no more.
            timeval patience{0, 200000};
            // A send that makes no progress for 200 ms fails instead of blocking for ever, as the
            // server may stop reading from a client that does not take its replies.
            setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
            for (size_t sent = 0; sent < burst.size();) {
                ssize_t n = send(fd, burst.data() + sent, burst.size() - sent, MSG_NOSIGNAL);
                // A short burst is fine: the test needs unread replies to pile up, not every
                // request to arrive.
                if (n <= 0) break;
                sent += static_cast<size_t>(n);
            }
            silent.push_back(fd);
        }
        IVApplication* raw = nullptr;
        std::string why;
        // The well-behaved client has to be served while the silent ones still hold their sockets
        // open.
        ASSERT_EQ(RegistryAttach(dir.path, &raw, &why), S_OK) << why;
        CVisioApplication app;
        app.Attach(raw);
        CVisioPage page;
        EXPECT_EQ(app.getActivePage(page), S_OK);
        page.Clear();
        app.Clear();
        // From here the test thread polls, so the serving thread must have ended first.
        serving.Stop();
        // A silent client is dropped once its unread replies pass the bound.
        const int left = c.dropped ? 0 : c.clients;
        // Bounded by time, generously: under the sanitizers on a loaded machine the drop can
        // take many seconds (a count of polls ran out there).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        // Waits for an exact number: the app connection must go in both cases, and the silent ones
        // as well when they are to be dropped.
        while (server.ConnectionCount() != left && std::chrono::steady_clock::now() < deadline)
            server.Poll(10);
        // With 10 clients below the bound all 10 must remain, so dropping a merely slow client is
        // a failure too.
        EXPECT_EQ(server.ConnectionCount(), left) << c.clients;
        for (int fd : silent) close(fd);
        server.Stop();
    }
}

TEST_F(VisioRegistry, PeersOfAnotherUserAreRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    StartServer();
    const std::string path = RegistrySocketPath(dir.path);
    // Open the way for the other user, so that only the peer check can stop it.
    ASSERT_EQ(chmod(dir.path.c_str(), 0711), 0);
    // Connecting needs search permission on the directory and write permission on the socket; both
    // are now granted.
    ASSERT_EQ(chmod(path.c_str(), 0777), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit in all paths, so it runs neither the fixture's clean-up nor
    // the test framework's reporting.
    if (child == 0) {
        // The group goes first: once the user id is given up, the process may no longer change its
        // group.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        // The exit codes name the stage: 3 for the change of user, 4 for the connect, 1 for an
        // answer received and 0 for a refusal.
        if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(4);
        const char attach[] = "{\"op\":\"attach\",\"v\":1}\n";
        if (send(fd, attach, sizeof attach - 1, MSG_NOSIGNAL) < 0) _exit(0);  // already closed
        char buf[64];
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        _exit(n <= 0 ? 0 : 1);  // 0: closed without an answer
    }
    int status = 0;
    // The child waits for the server to react, so a blocking waitpid would leave both waiting.
    // 1000 polls of up to 10 ms give it about ten seconds.
    for (int i = 0; i < 1000 && waitpid(child, &status, WNOHANG) == 0; ++i) server.Poll(10);
    // If the loop already collected the child, this call returns -1 and leaves status alone; 0
    // means that it is still running.
    if (waitpid(child, &status, WNOHANG) == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the other user's connection was left open";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(server.ConnectionCount(), 0);
    EXPECT_TRUE(model->world->triggered.empty());
}

TEST_F(VisioRegistry, AnOversizedLineEndsTheConnection) {
    StartServer();
    Serving serving(server);
    int fd = RawConnect(RegistrySocketPath(dir.path));
    ASSERT_GE(fd, 0);
    // No newline and 100 bytes over the limit, so the server must give up on length alone, without
    // ever seeing the end of the line.
    std::string huge(kRegistryMaxLine + 100, 'x');
    send(fd, huge.data(), huge.size(), MSG_NOSIGNAL);
    char buf[64];
    // Closing with unread input may reach the client as a reset, so -1 counts as closed just like
    // 0.
    EXPECT_LE(recv(fd, buf, sizeof buf, 0), 0);  // closed without an answer
    close(fd);
}

TEST_F(VisioRegistry, PipelinedRequestsAreAnsweredInOrderEvenAfterTheClientCloses) {
    StartServer();
    int fd = RawConnect(RegistrySocketPath(dir.path));
    ASSERT_GE(fd, 0);
    // The requests can be written in advance because handles are numbered in order: 1 is the
    // application, then 2 the page, 3 the shapes, 4 the shape and 5 the cell.
    const std::string burst =
        "{\"op\":\"attach\",\"v\":1}\n"
        "{\"id\":1,\"h\":1,\"m\":\"ActivePage\"}\n"
        "{\"id\":2,\"h\":2,\"m\":\"Shapes\"}\n"
        "{\"id\":3,\"h\":3,\"m\":\"Item\",\"i\":2}\n"
        "{\"id\":4,\"h\":4,\"m\":\"Cells\",\"s\":\"User.Pavlen\"}\n"
        "{\"id\":5,\"h\":5,\"m\":\"Trigger\"}\n";
    ASSERT_EQ(send(fd, burst.data(), burst.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(burst.size()));
    // The server now reads an end of stream while replies are still due; taking that for a full
    // disconnect would lose them.
    shutdown(fd, SHUT_WR);  // nothing more to say, but the replies are still wanted
    // Polls until the trigger has run and the connection is gone, so the read loop below finds all
    // the replies followed by the end of the stream.
    for (int i = 0; i < 200 && (server.TriggersServed() == 0 || server.ConnectionCount() > 0); ++i)
        server.Poll(10);
    std::string replies;
    char buf[1024];
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;)
        replies.append(buf, static_cast<std::size_t>(n));
    close(fd);
    // The exact text fixes the order as well as the content. The reply to Trigger has no "h",
    // since the call returns no object.
    EXPECT_EQ(replies,
              "{\"app\":1,\"ok\":true}\n"
              "{\"h\":2,\"hr\":0,\"id\":1}\n"
              "{\"h\":3,\"hr\":0,\"id\":2}\n"
              "{\"h\":4,\"hr\":0,\"id\":3}\n"
              "{\"h\":5,\"hr\":0,\"id\":4}\n"
              "{\"hr\":0,\"id\":5}\n");
    EXPECT_EQ(model->world->triggered,
              std::vector<std::string>{"UlvoActivationIcon.12!User.Pavlen"});
    EXPECT_EQ(server.TriggersServed(), 1);
}

TEST_F(VisioRegistry, ARequestThatReachesBackIntoTheServerChangesNothing) {
    StartServer();
    bool ran = false;
    // Runs on the test thread, inside the Poll that is serving the Trigger request, so the calls
    // in it re-enter the server.
    model->world->onTrigger = [&] {
        ran = true;
        EXPECT_EQ(server.Poll(0), 0);  // nested polling serves nothing
        server.Stop();                 // and cannot pull the connections away
        EXPECT_TRUE(server.IsRegistered());
    };
    int fd = RawConnect(RegistrySocketPath(dir.path));
    ASSERT_GE(fd, 0);
    const std::string burst =
        "{\"op\":\"attach\",\"v\":1}\n"
        "{\"id\":1,\"h\":1,\"m\":\"ActivePage\"}\n"
        "{\"id\":2,\"h\":2,\"m\":\"Shapes\"}\n"
        "{\"id\":3,\"h\":3,\"m\":\"Item\",\"i\":1}\n"
        "{\"id\":4,\"h\":4,\"m\":\"Cells\",\"s\":\"User.Pavlen\"}\n"
        "{\"id\":5,\"h\":5,\"m\":\"Trigger\"}\n";
    ASSERT_EQ(send(fd, burst.data(), burst.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(burst.size()));
    for (int i = 0; i < 200 && server.TriggersServed() == 0; ++i) server.Poll(10);
    EXPECT_TRUE(ran);
    // The connection has survived the Stop that was called from inside the request.
    EXPECT_EQ(server.ConnectionCount(), 1);
    close(fd);
    // The callback refers to the local ran, so it must not stay in the model beyond this test.
    model->world->onTrigger = nullptr;
}

// A listener that answers every line it receives with the next canned reply.
class CannedHost {
  public:
    CannedHost(const std::string& path, std::vector<std::string> replies) {
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        // False when either step fails; the test asserts it before relying on the host.
        bound =
            bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd, 1) == 0;
        // The replies are copied into the thread, as the constructor's parameter is gone once it
        // returns.
        thread = std::thread([this, replies] {
            int c = accept(fd, nullptr, nullptr);
            if (c < 0) return;
            std::string in;
            char buf[512];
            // Sends one reply for each full line received. Bytes after a newline stay in the
            // buffer and count towards the next line.
            for (const std::string& r : replies) {
                while (in.find('\n') == std::string::npos) {
                    ssize_t n = recv(c, buf, sizeof buf, 0);
                    // The client closed or failed, so the remaining replies are not wanted.
                    if (n <= 0) {
                        close(c);
                        return;
                    }
                    in.append(buf, static_cast<std::size_t>(n));
                }
                in.erase(0, in.find('\n') + 1);
                send(c, r.data(), r.size(), MSG_NOSIGNAL);
            }
            close(c);
        });
    }
    ~CannedHost() {
        // Needs a client to have connected if the socket is listening, since the thread otherwise
        // sits in accept. The listener is closed only after the thread has finished using it.
        thread.join();
        close(fd);
    }
    int fd;
    bool bound = false;
    std::thread thread;
};

TEST_F(VisioRegistry, AMisbehavingHostGivesFailuresNotCrashes) {
    const std::string path = RegistrySocketPath(dir.path);
    struct Case {
        std::vector<std::string> replies;
        HRESULT attach;
        HRESULT call;
    };
    // The first three spoil the attach reply: "ok" as text, "app" as text, and an array for an
    // object. The next three spoil the ActivePage reply: a wrong id, "hr" as text, and success
    // without a handle. The last is well formed, and its -2147467259 is 0x80004005, E_FAIL, which
    // must come through as it is.
    const Case cases[] = {
        {{"{\"ok\":\"yes\",\"app\":1}\n"}, E_FAIL, S_OK},
        {{"{\"ok\":true,\"app\":\"1\"}\n"}, E_FAIL, S_OK},
        {{"[true]\n"}, E_FAIL, S_OK},
        {{"{\"ok\":true,\"app\":1}\n", "{\"id\":7,\"hr\":0,\"h\":2}\n"}, S_OK, RPC_E_DISCONNECTED},
        {{"{\"ok\":true,\"app\":1}\n", "{\"id\":1,\"hr\":\"0\"}\n"}, S_OK, RPC_E_DISCONNECTED},
        {{"{\"ok\":true,\"app\":1}\n", "{\"id\":1,\"hr\":0}\n"}, S_OK, RPC_E_DISCONNECTED},
        {{"{\"ok\":true,\"app\":1}\n", "{\"id\":1,\"hr\":-2147467259}\n"}, S_OK, E_FAIL},
    };
    for (const Case& c : cases) {
        // bind fails on an existing name, and the previous round left its socket file behind.
        unlink(path.c_str());
        CannedHost host(path, c.replies);
        ASSERT_TRUE(host.bound);
        IVApplication* raw = nullptr;
        EXPECT_EQ(RegistryAttach(dir.path, &raw), c.attach) << c.replies[0];
        CVisioApplication app;
        app.Attach(raw);
        // A failed attach leaves nothing to call, so the call column is not used in those cases.
        if (!app.IsSet()) continue;
        CVisioPage page;
        EXPECT_EQ(app.getActivePage(page), c.call) << c.replies[1];
        // Whatever the reply was, a failed call must not leave a page object set.
        EXPECT_FALSE(page.IsSet());
    }
}

TEST_F(VisioRegistry, TheTriggerProgramFollowsTheAssistantsPath) {
#ifndef VIS_TRIGGER_PATH
    GTEST_SKIP() << "trigger program not built";
#else
    // Everything the child needs is made before fork: the server thread may hold
    // the allocator's lock at that moment, so the child only calls exec.
    auto run = [&](std::vector<std::string> args) {
        std::vector<std::string> env{"VHOST_REGISTRY_DIR=" + dir.path};
        // Drops an inherited setting, so the child sees just the one for this test; 19 is the
        // length of the name with its equals sign.
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "VHOST_REGISTRY_DIR=", 19) != 0) env.emplace_back(*e);
        std::vector<char*> envp;
        // The pointers are taken once env is complete, because a growing vector may move its
        // strings.
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<char*> argv{const_cast<char*>(VIS_TRIGGER_PATH)};
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        pid_t child = fork();
        if (child == 0) {
            // The copies made by dup2 stay open across exec, while the original closes there
            // because of O_CLOEXEC.
            dup2(devnull, 1);
            dup2(devnull, 2);
            execve(VIS_TRIGGER_PATH, argv.data(), envp.data());
            // Reached only when execve fails; 127 stands apart from the codes the tests expect.
            _exit(127);
        }
        close(devnull);
        int status = 0;
        waitpid(child, &status, 0);
        // A child ended by a signal gives -1, so a crash cannot pass for an exit code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run({}), 1);  // no host running: ends at once
    StartServer();
    {
        Serving serving(server);
        EXPECT_EQ(run({}), 0);
        // The prefix fits Bridge.1 but the cell does not exist, and below no shape fits at all;
        // both end with 2, while an unknown option ends with 64.
        EXPECT_EQ(run({"--prefix", "Bridge", "--cell", "User.Missing"}), 2);
        EXPECT_EQ(run({"--prefix", "Nothing"}), 2);
        EXPECT_EQ(run({"--bogus"}), 64);
    }
    // Only the run without arguments may trigger, and by default it picks the icon's cell.
    EXPECT_EQ(model->world->triggered,
              std::vector<std::string>{"UlvoActivationIcon.12!User.Pavlen"});
#endif
}

}  // namespace
