// One client's session with the running host: the request dispatcher of the
// registry protocol, apart from any socket.
//
// Lines are JSON objects. The first must be {"op":"attach","v":1}; the reply is
// {"ok":true,"app":1}, handle 1 being the application. After that each request is
// {"id":N,"h":H,"m":METHOD[,"i":INT][,"s":TEXT]} and its reply
// {"id":N,"hr":STATUS[,"h":H2][,"i":INT][,"s":TEXT]} (h 0 = none). "Release"
// drops a handle and has no reply. Texts are UTF-8. Methods: ActivePage,
// Shapes, Count, Item (by 1-based "i"), Name, Cells (by "s"), Trigger, Release;
// anything else answers E_NOTIMPL.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/visio/vis_iface.h"

class RpcSession {
  public:
    explicit RpcSession(IVApplication* app);
    ~RpcSession();
    RpcSession(const RpcSession&) = delete;
    RpcSession& operator=(const RpcSession&) = delete;

    // Handles one request line; gives the reply line (without newline), if any.
    // Sets *close when the session must end (bad attach, malformed line).
    std::optional<std::string> HandleLine(const std::string& line, bool* close);

    // Number of Trigger requests this session has run.
    std::int32_t Triggers() const { return triggers_; }
    std::int32_t HandleCount() const { return static_cast<std::int32_t>(handles_.size()); }

  private:
    struct Entry {
        VIid kind;
        IUnknown* object;
    };

    std::optional<std::string> Attach(const std::string& line, bool* close);
    std::string Request(const std::string& line, bool* close, bool* reply);
    // Keeps an AddRef'ed object under a new handle; 0 when the table is full.
    std::int32_t Keep(VIid kind, IUnknown* object);
    void Drop(std::int32_t handle);

    IVApplication* app_;
    bool attached_ = false;
    std::map<std::int32_t, Entry> handles_;
    std::int32_t nextHandle_ = 1;
    std::int32_t triggers_ = 0;
};
