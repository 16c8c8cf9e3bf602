// Registry client: connection, request/reply, and the remote proxies.
#include "platform/visio/registry_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/visio/registry_dir.h"
#include "platform/visio/rpc_wire.h"

using nlohmann::json;

namespace {

std::int32_t ReplyTimeoutMs() {
    const char* text = std::getenv("VHOST_RPC_TIMEOUT_MS");
    if (!text || !*text) return kRegistryDefaultReplyTimeoutMs;
    std::int32_t ms = 0;
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, ms);
    // The whole text must be one positive number: "250" gives 250, while "250ms" (p stops before
    // the end), "0" and "-5" fall back to the default, as does a number too large for 32 bits.
    if (ec != std::errc() || p != end || ms <= 0) return kRegistryDefaultReplyTimeoutMs;
    return ms;
}

// One socket to the host; requests are answered in order.
class RpcConnection {
  public:
    // Takes ownership of fd, which the destructor closes. The timeout is read once, so a later
    // change of the environment does not affect this connection.
    explicit RpcConnection(int fd) : fd_(fd), timeoutMs_(ReplyTimeoutMs()) {}
    ~RpcConnection() { close(fd_); }

    // Sends `req` (an "id" is added) and waits for its reply.
    HRESULT Call(json req, json* reply) {
        // After a failed exchange a late reply could still arrive and be taken for the next one,
        // so a broken connection stays broken and later calls fail at once.
        if (broken_) return RPC_E_DISCONNECTED;
        std::int32_t id = nextId_++;
        req["id"] = id;
        // The newline ends the request; dump() without indentation escapes newlines inside
        // strings, so a request is one line.
        if (!RpcSendAll(fd_, req.dump() + "\n", timeoutMs_)) return Broken(RPC_E_DISCONNECTED);
        // Replies come in request order, one per request (Release excepted).
        std::string line;
        HRESULT hr = ReadLine(&line);
        if (FAILED(hr)) return Broken(hr);
        *reply = json::parse(line, nullptr, false);
        // With exceptions off, unparsable text gives a discarded value, which is not an object and
        // ends here.
        if (!reply->is_object()) return Broken(RPC_E_DISCONNECTED);
        auto rid = reply->find("id");
        // Compared in 64 bits, so an oversized id cannot match by truncation.
        if (rid == reply->end() || !rid->is_number_integer() || rid->get<std::int64_t>() != id)
            return Broken(RPC_E_DISCONNECTED);
        auto hrv = reply->find("hr");
        if (hrv == reply->end() || !hrv->is_number_integer()) return Broken(RPC_E_DISCONNECTED);
        // A failure code sent by the host is a normal answer: it goes to the caller and the
        // connection stays usable.
        return static_cast<HRESULT>(hrv->get<std::int64_t>());
    }

    // The attach exchange; the application handle into *app.
    HRESULT Attach(std::int32_t* app) {
        // This exchange carries no id, so the first request after it gets id 1.
        json req{{"op", "attach"}, {"v", 1}};
        if (!RpcSendAll(fd_, req.dump() + "\n", timeoutMs_)) return Broken(RPC_E_DISCONNECTED);
        std::string line;
        HRESULT hr = ReadLine(&line);
        if (FAILED(hr)) return Broken(hr);
        json reply = json::parse(line, nullptr, false);
        // For a reply that is not an object both iterators become end(), so the one test below
        // covers bad JSON and missing members alike.
        auto ok = reply.is_object() ? reply.find("ok") : reply.end();
        auto h = reply.is_object() ? reply.find("app") : reply.end();
        if (ok == reply.end() || !ok->is_boolean() || !ok->get<bool>() || h == reply.end() ||
            !h->is_number_integer())
            return Broken(E_FAIL);
        *app = h->get<std::int32_t>();
        return S_OK;
    }

    // Fire-and-forget: the host answers nothing to Release.
    void Release(std::int32_t handle) {
        if (broken_) return;
        // Uses up an id although no reply follows: Call 5, Release 6, Call 7. Waiting for an
        // answer here would run into the timeout and break the connection.
        json req{{"id", nextId_++}, {"h", handle}, {"m", "Release"}};
        if (!RpcSendAll(fd_, req.dump() + "\n", timeoutMs_)) broken_ = true;
    }

  private:
    HRESULT Broken(HRESULT hr) {
        broken_ = true;
        return hr;
    }

    // The deadline covers the whole line, not each read: with a 1000 ms timeout, a part arriving
    // after 700 ms leaves 300 ms for the rest.
    HRESULT ReadLine(std::string* line) {
        std::int64_t deadline = RpcNowMs() + timeoutMs_;
        // Buffered bytes are tried first, since an earlier recv may already have brought the full
        // line; polling first could wait for data that has arrived.
        while (!in_.NextLine(line)) {
            if (in_.Overflowed()) return RPC_E_DISCONNECTED;
            std::int64_t left = deadline - RpcNowMs();
            if (left <= 0) return RPC_E_TIMEOUT;
            pollfd p{fd_, POLLIN, 0};
            int n = poll(&p, 1, static_cast<int>(left));
            // An interrupted wait goes round the loop, which works out the remaining time again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return RPC_E_DISCONNECTED;
            if (n == 0) return RPC_E_TIMEOUT;
            char buf[4096];
            ssize_t got = recv(fd_, buf, sizeof buf, 0);
            // The socket is non-blocking, so recv can find nothing even after poll; that is no
            // failure.
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            // 0 means the host closed its end.
            if (got <= 0) return RPC_E_DISCONNECTED;
            in_.Append(buf, static_cast<std::size_t>(got));
        }
        return S_OK;
    }

    int fd_;
    std::int32_t timeoutMs_;
    std::int32_t nextId_ = 1;
    bool broken_ = false;
    // Lives as long as the connection, so bytes read beyond one line are kept for the next
    // ReadLine.
    RpcLineBuffer in_{kRegistryMaxLine};
};

using ConnPtr = std::shared_ptr<RpcConnection>;

// Common part of every proxy: reference count, handle, connection.
template <class I, VIid kIid>
class Remote : public I {
  public:
    Remote(ConnPtr conn, std::int32_t handle) : conn_(std::move(conn)), handle_(handle) {}

    std::uint32_t AddRef() override { return ++refs_; }
    std::uint32_t Release() override {
        std::uint32_t left = --refs_;
        if (left == 0) {
            // Must come before the delete, because conn_ and handle_ are members.
            conn_->Release(handle_);
            delete this;
        }
        // A local copy, as refs_ no longer exists after the delete.
        return left;
    }
    HRESULT QueryInterface(VIid iid, void** out) override {
        return QuerySingleInterface<I>(this, kIid, iid, out);
    }

  protected:
    // Calls `method` on this object with the extra members of `args`.
    HRESULT Call(const char* method, json args, json* reply) {
        // Completes the request: {"i":2} for Item on handle 7 becomes {"h":7,"i":2,"m":"Item"},
        // and the connection then adds the id.
        args["h"] = handle_;
        args["m"] = method;
        return conn_->Call(std::move(args), reply);
    }
    // Calls `method` and wraps the object handle it returns in a proxy of type P.
    template <class P, class Out>
    HRESULT CallForObject(const char* method, json args, Out** out) {
        if (!out) return E_POINTER;
        *out = nullptr;
        json reply;
        HRESULT hr = Call(method, std::move(args), &reply);
        if (FAILED(hr)) return hr;
        auto h = reply.find("h");
        // The reply matched its request, so this fails the call without marking the connection
        // broken.
        if (h == reply.end() || !h->is_number_integer()) return RPC_E_DISCONNECTED;
        std::int32_t handle = h->get<std::int32_t>();
        // Handle 0 leaves *out null while the call still reports success, so callers must test the
        // pointer as well as the result. A new proxy shares this connection.
        if (handle != 0) *out = new P(conn_, handle);
        return hr;
    }

    // Shared by the proxies made from one attach; the socket closes when the last owner lets go.
    ConnPtr conn_;

  private:
    // Starts at 1: the creator's reference, which CallForObject hands to its caller without an
    // AddRef.
    std::atomic<std::uint32_t> refs_{1};
    std::int32_t handle_;
};

// Only Trigger travels to the host. The other methods answer E_NOTIMPL locally and send nothing.
class RemoteCell final : public Remote<IVCell, VIid::Cell> {
  public:
    using Remote::Remote;
    HRESULT get_Formula(VBstr*) override { return E_NOTIMPL; }
    HRESULT put_Formula(const VBstr&) override { return E_NOTIMPL; }
    HRESULT get_Name(VBstr*) override { return E_NOTIMPL; }
    HRESULT GlueTo(IVCell*) override { return E_NOTIMPL; }
    HRESULT GlueToAt(IVCell*, std::int32_t) override { return E_NOTIMPL; }
    HRESULT Trigger() override {
        json reply;
        // The reply has no result to unpack; its hr is the whole answer.
        return Call("Trigger", json::object(), &reply);
    }
};

// Forwards Name and Cells; the remaining members answer E_NOTIMPL without a request and leave
// their output arguments untouched.
class RemoteShape final : public Remote<IVShape, VIid::Shape> {
  public:
    using Remote::Remote;
    HRESULT get_Name(VBstr* out) override {
        if (!out) return E_POINTER;
        // Cleared before the call, so a failure leaves an empty name and not the caller's old
        // text.
        out->Clear();
        json reply;
        HRESULT hr = Call("Name", json::object(), &reply);
        if (FAILED(hr)) return hr;
        auto s = reply.find("s");
        if (s == reply.end() || !s->is_string()) return RPC_E_DISCONNECTED;
        *out = VBstr::FromUtf8(s->get<std::string>());
        return hr;
    }
    HRESULT get_Cells(const VBstr& name, IVCell** out) override {
        // CallForObject checks out for null before anything is sent.
        return CallForObject<RemoteCell>("Cells", json{{"s", name.ToUtf8()}}, out);
    }
    HRESULT get_Text(VBstr*) override { return E_NOTIMPL; }
    HRESULT put_Text(const VBstr&) override { return E_NOTIMPL; }
    HRESULT get_Data1(VBstr*) override { return E_NOTIMPL; }
    HRESULT put_Data1(const VBstr&) override { return E_NOTIMPL; }
    HRESULT get_Data2(VBstr*) override { return E_NOTIMPL; }
    HRESULT put_Data2(const VBstr&) override { return E_NOTIMPL; }
    HRESULT get_Data3(VBstr*) override { return E_NOTIMPL; }
    HRESULT put_Data3(const VBstr&) override { return E_NOTIMPL; }
    HRESULT get_CellsSRC(std::int16_t, std::int16_t, std::int16_t, IVCell**) override {
        return E_NOTIMPL;
    }
    HRESULT get_CellsSRCExists(std::int16_t, std::int16_t, std::int16_t, std::int16_t,
                               std::int16_t*) override {
        return E_NOTIMPL;
    }
    HRESULT get_Shapes(IVShapes**) override { return E_NOTIMPL; }
    HRESULT get_Parent(IVShape**) override { return E_NOTIMPL; }
    HRESULT get_Connects(IVConnects**) override { return E_NOTIMPL; }
    HRESULT get_FromConnects(IVConnects**) override { return E_NOTIMPL; }
    HRESULT get_UniqueID(std::int16_t, VBstr*) override { return E_NOTIMPL; }
    HRESULT DeleteSection(std::int16_t) override { return E_NOTIMPL; }
    HRESULT AddRow(std::int16_t, std::int16_t, std::int16_t, std::int16_t*) override {
        return E_NOTIMPL;
    }
    HRESULT AddNamedRow(std::int16_t, const VBstr&, std::int16_t, std::int16_t*) override {
        return E_NOTIMPL;
    }
};

class RemoteShapes final : public Remote<IVShapes, VIid::Shapes> {
  public:
    using Remote::Remote;
    HRESULT get_Count(std::int16_t* out) override {
        if (!out) return E_POINTER;
        *out = 0;
        json reply;
        HRESULT hr = Call("Count", json::object(), &reply);
        if (FAILED(hr)) return hr;
        auto i = reply.find("i");
        if (i == reply.end() || !i->is_number_integer()) return RPC_E_DISCONNECTED;
        *out = static_cast<std::int16_t>(i->get<std::int64_t>());
        return hr;
    }
    // Only integer indexes travel; the assistant passes a 4-byte integer.
    HRESULT get_Item(const VVariant& index, IVShape** out) override {
        // The early return below never reaches CallForObject, so the output is cleared here. A
        // null out is left for CallForObject to reject with E_POINTER.
        if (out) *out = nullptr;
        std::int32_t i = 0;
        if (!index.GetInteger(&i)) return E_NOTIMPL;
        return CallForObject<RemoteShape>("Item", json{{"i", i}}, out);
    }
};

class RemotePage final : public Remote<IVPage, VIid::Page> {
  public:
    using Remote::Remote;
    HRESULT get_Shapes(IVShapes** out) override {
        return CallForObject<RemoteShapes>("Shapes", json::object(), out);
    }
};

// The root proxy from which the others are reached: ActivePage, Shapes, Item, Cells, then Trigger.
// Each step is one round trip, and each object returned has its own host handle, given back by its
// proxy's last Release.
class RemoteApplication final : public Remote<IVApplication, VIid::Application> {
  public:
    using Remote::Remote;
    HRESULT get_ActivePage(IVPage** out) override {
        return CallForObject<RemotePage>("ActivePage", json::object(), out);
    }
    HRESULT get_ActiveDocument(IVDocument** out) override { return None(out); }
    HRESULT get_ActiveWindow(IVWindow** out) override { return None(out); }
    HRESULT get_Version(VBstr*) override { return E_NOTIMPL; }
    HRESULT get_EventList(IVEventList** out) override { return None(out); }
    HRESULT get_IsUndoingOrRedoing(std::int16_t*) override { return E_NOTIMPL; }
    HRESULT get_CustomToolbars(IVUIObject** out) override { return None(out); }
    HRESULT get_BuiltInToolbars(std::int16_t, IVUIObject** out) override { return None(out); }

  private:
    template <class T>
    static HRESULT None(T** out) {
        // Callers that test the pointer and not the result still see null.
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
};

// Connects to `path`. A full queue (the host is busy) and a refusal (a host
// starting or just gone) are tried again with a growing pause, for
// kRegistryConnectTimeoutMs and kRegistryRefusedRetryMs; -1 with the reason
// in *why when no connection is made.
int ConnectTo(const std::string& path, std::string* why) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The >= keeps room for the terminating zero: with Linux's 108-byte sun_path the longest path
    // is 107 bytes.
    if (path.size() >= sizeof addr.sun_path) {
        *why = "socket path too long: " + path;
        return -1;
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    const std::int64_t start = RpcNowMs();
    std::int32_t pauseMs = 5;
    int fd = -1;
    for (;;) {
        // Each try gets a fresh socket. Being non-blocking, connect reports a full queue as EAGAIN
        // at once instead of waiting, which leaves the time limit to this loop.
        fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            *why = std::string("socket: ") + std::strerror(errno);
            return -1;
        }
        if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) break;
        // Saved first, because close may overwrite errno.
        const int err = errno;
        close(fd);
        const bool busy = err == EAGAIN;
        // The latest error picks the limit, but the time is counted from the first try, so a
        // change from busy to refused does not restart the clock.
        const std::int32_t limit = busy ? kRegistryConnectTimeoutMs : kRegistryRefusedRetryMs;
        // Other errors, such as a socket file that has vanished, end the loop without a retry.
        if ((!busy && err != ECONNREFUSED) || RpcNowMs() - start >= limit) {
            *why = busy ? path + ": the host is busy: its connection queue stayed full for " +
                              std::to_string(limit) + " ms"
                        : path + ": no host is listening (" + std::strerror(err) + ")";
            return -1;
        }
        // With no descriptors poll is a plain sleep. The pauses run 5, 10, 20, 40, 80 and then
        // stay at 100 ms.
        poll(nullptr, 0, pauseMs);
        pauseMs = std::min(pauseMs * 2, 100);
    }
    ucred cred{};
    socklen_t len = sizeof cred;
    // The kernel supplies these credentials, so the check needs nothing from the host and runs
    // before the first request is sent.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
        *why = path + ": cannot tell who the listening process is (" + std::strerror(errno) + ")";
        close(fd);
        return -1;
    }
    if (cred.uid != geteuid()) {
        *why = path + ": the listening process belongs to another user";
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// Works from local checks to the network: directory, socket file, connection, then the attach
// exchange. On success the caller owns the one reference in *out; a failure after the null check
// leaves it null.
HRESULT RegistryAttach(const std::string& dirIn, IVApplication** out, std::string* whyOut) {
    std::string ignored;
    std::string* why = whyOut ? whyOut : &ignored;
    if (!out) return E_POINTER;
    *out = nullptr;
    std::string dir = dirIn.empty() ? RegistryDirPath() : dirIn;
    if (dir.empty()) {
        *why = std::string("no running-host registry: ") + kNoRegistryEnv + " is set";
        return MK_E_UNAVAILABLE;
    }
    if (!CheckRegistryDir(dir, why)) return MK_E_UNAVAILABLE;
    std::string path = RegistrySocketPath(dir);
    struct stat st {};
    // lstat does not follow links, so a symbolic link at this path is refused even if it points to
    // a socket.
    if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
        *why = path + ": no host is registered";
        return MK_E_UNAVAILABLE;
    }
    int fd = ConnectTo(path, why);
    if (fd < 0) return MK_E_UNAVAILABLE;
    // The connection owns fd from here, so a failed attach closes it when conn goes out of scope.
    auto conn = std::make_shared<RpcConnection>(fd);
    std::int32_t app = 0;
    HRESULT hr = conn->Attach(&app);
    if (FAILED(hr)) {
        *why = path + ": the host did not accept the attach";
        return hr;
    }
    *out = new RemoteApplication(conn, app);
    return S_OK;
}
