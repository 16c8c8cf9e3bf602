// The running-host registry socket: bind, accept, serve, clean up.
#include "platform/visio/registry_server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/visio/registry_dir.h"
#include "platform/visio/rpc_session.h"
#include "platform/visio/rpc_wire.h"

namespace {

bool MakeAddress(const std::string& path, sockaddr_un* addr) {
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    if (path.size() >= sizeof addr->sun_path) return false;
    std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// True when a host answers on `path`.
bool SomeoneListens(const sockaddr_un& addr) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

bool PeerIsUs(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return cred.uid == geteuid();
}

}  // namespace

struct RegistryServer::Connection {
    Connection(int f, IVApplication* app) : fd(f), session(app), lastActive(RpcNowMs()) {}
    ~Connection() { close(fd); }
    int fd;
    RpcSession session;
    RpcLineBuffer in{kRegistryMaxLine};
    std::string out;       // replies not yet taken by the socket
    bool closing = false;  // no more requests: close once `out` is sent
    std::int64_t lastActive;
};

RegistryServer::RegistryServer() = default;

RegistryServer::~RegistryServer() { Stop(); }

bool RegistryServer::Start(IVApplication* app, const std::string& dirIn, std::string* message) {
    Stop();
    if (!app) {
        *message = "no application to register";
        return false;
    }
    std::string dir = dirIn.empty() ? RegistryDirPath() : dirIn;
    if (dir.empty()) {
        *message = std::string("running-host registry not used: ") + kNoRegistryEnv + " is set";
        return false;
    }
    std::string why;
    if (!PrepareRegistryDir(dir, &why)) {
        *message = "running-host registry not used: " + why;
        return false;
    }
    std::string path = RegistrySocketPath(dir);
    sockaddr_un addr{};
    if (!MakeAddress(path, &addr)) {
        *message = "running-host registry not used: socket path too long: " + path;
        return false;
    }
    struct stat st {};
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            *message = "running-host registry not used: " + path + " is not a socket";
            return false;
        }
        // First registration wins; a socket nobody answers on is left from a dead host.
        if (SomeoneListens(addr)) {
            *message = "another host is already registered at " + path;
            return false;
        }
        unlink(path.c_str());
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *message = std::string("running-host registry: socket: ") + std::strerror(errno);
        return false;
    }
    mode_t oldMask = umask(077);
    int rc = bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    umask(oldMask);
    if (rc != 0 || listen(fd, kRegistryListenBacklog) != 0 || lstat(path.c_str(), &st) != 0) {
        *message = "running-host registry: cannot listen on " + path + ": " + std::strerror(errno);
        close(fd);
        return false;
    }
    listenFd_ = fd;
    socketPath_ = path;
    socketDev_ = st.st_dev;
    socketIno_ = st.st_ino;
    app_ = app;
    app_->AddRef();
    triggers_ = 0;
    return true;
}

void RegistryServer::Stop() {
    if (serving_) return;  // not from inside a request; the host stops it from its own loop
    conns_.clear();
    if (listenFd_ >= 0) {
        close(listenFd_);
        listenFd_ = -1;
        // Remove the socket only if it is still the one we made.
        struct stat st {};
        if (lstat(socketPath_.c_str(), &st) == 0 && st.st_dev == socketDev_ &&
            st.st_ino == socketIno_)
            unlink(socketPath_.c_str());
    }
    socketPath_.clear();
    if (app_) {
        app_->Release();
        app_ = nullptr;
    }
}

void RegistryServer::AddPollFds(std::vector<pollfd>* fds) const {
    if (listenFd_ >= 0) fds->push_back(pollfd{listenFd_, POLLIN, 0});
    for (const auto& c : conns_) {
        const short events =
            static_cast<short>((c->closing ? 0 : POLLIN) | (c->out.empty() ? 0 : POLLOUT));
        fds->push_back(pollfd{c->fd, events, 0});
    }
}

bool RegistryServer::HasWork() const {
    for (const auto& c : conns_)
        if (!c->closing && c->in.HasLine()) return true;
    return false;
}

void RegistryServer::Accept() {
    for (;;) {
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;  // EAGAIN: no more waiting; other errors: try next poll
        if (!PeerIsUs(fd)) {
            close(fd);  // another user's process: refused without a word
            continue;
        }
        conns_.push_back(std::make_unique<Connection>(fd, app_));
    }
}

bool RegistryServer::Serve(Connection& c) {
    // Take in what is waiting until a request is complete; the rest stays in the
    // socket, so that a client sending faster than it is served is held back.
    // The peer may also have closed its end.
    bool open = true;
    char buf[4096];
    while (!c.in.HasLine()) {
        ssize_t n = recv(c.fd, buf, sizeof buf, 0);
        if (n > 0) {
            c.in.Append(buf, static_cast<std::size_t>(n));
            c.lastActive = RpcNowMs();
            if (c.in.Overflowed()) return false;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        open = false;  // EOF or error
        break;
    }
    // Serve the complete requests in order; the replies go out as the socket takes them.
    std::string line;
    for (int turn = 0; turn < kRegistryRequestsPerTurn && !c.closing && c.in.NextLine(&line);
         ++turn) {
        bool close = false;
        std::int32_t before = c.session.Triggers();
        auto reply = c.session.HandleLine(line, &close);
        ++served_;
        triggers_ += c.session.Triggers() - before;
        if (reply) c.out += *reply + "\n";
        if (c.out.size() > kRegistryMaxPendingReplies) return false;  // it does not read
        if (close) c.closing = true;
    }
    if (c.in.Overflowed()) return false;
    if (!open && !c.in.HasLine()) c.closing = true;
    return Flush(c);
}

bool RegistryServer::Flush(Connection& c) {
    while (!c.out.empty()) {
        const ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.out.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;  // next poll
        return false;                                                         // the peer is gone
    }
    return !c.closing;
}

void RegistryServer::CloseIdle() {
    std::int64_t now = RpcNowMs();
    conns_.erase(
        std::remove_if(conns_.begin(), conns_.end(),
                       [&](const auto& c) { return now - c->lastActive > kRegistryIdleMs; }),
        conns_.end());
}

void RegistryServer::HandlePoll(const std::vector<pollfd>& fds) {
    // A request runs the add-on; should that reach back into this server, the nested
    // call does nothing (the connection list must not change under the loop below).
    if (serving_) return;
    serving_ = true;
    auto revents = [&](int fd) -> short {
        for (const pollfd& p : fds)
            if (p.fd == fd) return p.revents;
        return 0;
    };
    std::vector<Connection*> drop;
    for (const auto& c : conns_) {
        const short got = revents(c->fd);
        bool keep = true;
        if (got & POLLOUT) keep = Flush(*c);
        if (keep && !c->closing && ((got & (POLLIN | POLLHUP | POLLERR)) || c->in.HasLine()))
            keep = Serve(*c);
        if (keep && c->closing && (got & (POLLHUP | POLLERR))) keep = false;
        if (!keep) drop.push_back(c.get());
    }
    conns_.erase(std::remove_if(conns_.begin(), conns_.end(),
                                [&](const auto& c) {
                                    return std::find(drop.begin(), drop.end(), c.get()) !=
                                           drop.end();
                                }),
                 conns_.end());
    if (listenFd_ >= 0 && (revents(listenFd_) & POLLIN)) Accept();
    CloseIdle();
    serving_ = false;
}

std::int32_t RegistryServer::Poll(std::int32_t timeoutMs) {
    if (listenFd_ < 0 || serving_) return 0;
    std::vector<pollfd> fds;
    AddPollFds(&fds);
    std::int32_t before = served_;
    int n = poll(fds.data(), fds.size(), HasWork() ? 0 : timeoutMs);
    if (n > 0 || HasWork())
        HandlePoll(fds);
    else
        CloseIdle();
    return served_ - before;
}
