// The running-host registry, host side: publishes the host's application on a
// Unix-domain socket in the per-user registry directory and serves the
// assistant's requests.
//
// Nothing runs in the background: the host calls Poll (or AddPollFds and
// HandlePoll from its own poll loop) on its main thread, so every request runs
// there, exactly where a user's click would. A request that arrives while the
// host is busy waits in the socket until the host polls again. Calls made from
// inside a request (the add-on reaching back) do nothing.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/visio/vis_iface.h"

class RegistryServer {
  public:
    RegistryServer();
    ~RegistryServer();  // Stop()
    RegistryServer(const RegistryServer&) = delete;
    RegistryServer& operator=(const RegistryServer&) = delete;

    // Registers `app` in `dir` (empty: RegistryDirPath()). False, with the reason
    // in *message, when the directory is unfit (or none is named), another host is
    // registered there, or the socket cannot be made; the host then runs
    // unregistered.
    bool Start(IVApplication* app, const std::string& dir, std::string* message);
    // Closes every connection and removes the socket if it is still ours.
    void Stop();
    bool IsRegistered() const { return listenFd_ >= 0; }
    const std::string& SocketPath() const { return socketPath_; }

    // Appends the descriptors to watch (listening socket and connections).
    void AddPollFds(std::vector<pollfd>* fds) const;
    // True when requests already received wait for their turn: poll without
    // waiting, then HandlePoll.
    bool HasWork() const;
    // Serves what poll reported for this server's descriptors in `fds` (others ignored).
    void HandlePoll(const std::vector<pollfd>& fds);
    // Waits up to timeoutMs (0: no wait) for activity on its own descriptors and
    // serves it. Returns the number of requests served.
    std::int32_t Poll(std::int32_t timeoutMs);

    // Trigger requests served since Start.
    std::int32_t TriggersServed() const { return triggers_; }
    std::int32_t ConnectionCount() const { return static_cast<std::int32_t>(conns_.size()); }

  private:
    struct Connection;

    void Accept();
    // Reads and serves one connection; false when it must be closed.
    bool Serve(Connection& c);
    // Sends what the socket takes of the pending replies, never waiting; false
    // when the connection must be closed (peer gone, or closing and all sent).
    bool Flush(Connection& c);
    void CloseIdle();

    IVApplication* app_ = nullptr;
    int listenFd_ = -1;
    std::string socketPath_;
    dev_t socketDev_ = 0;
    ino_t socketIno_ = 0;
    std::vector<std::unique_ptr<Connection>> conns_;
    std::int32_t triggers_ = 0;
    std::int32_t served_ = 0;
    bool serving_ = false;  // inside HandlePoll
};
