// The registry protocol's dispatcher: handle table and the offered methods.
#include "platform/visio/rpc_session.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "platform/visio/registry_dir.h"

using nlohmann::json;

// Turns a line of JSON into a call on one of the application's objects and the result back into a
// line of JSON. HandleLine passes the first line to Attach and later ones to Request, which finds
// the object by its handle, checks that its kind offers the method and stores any object returned
// under a new handle. The table owns one reference for each entry, released by Drop or by the
// destructor, while the session holds its own separate reference on the application.
RpcSession::RpcSession(IVApplication* app) : app_(app) {
    if (app_) app_->AddRef();
}

RpcSession::~RpcSession() {
    for (auto& [h, e] : handles_) e.object->Release();
    if (app_) app_->Release();
}

// Takes over the caller's reference in both outcomes, so the caller must not release the object
// after a 0. Handles count up from 1 and a dropped number is not given out again, so a stale
// handle is answered with E_HANDLE instead of reaching a newer object.
std::int32_t RpcSession::Keep(VIid kind, IUnknown* object) {
    if (static_cast<std::int32_t>(handles_.size()) >= kRegistryMaxHandles) {
        object->Release();
        return 0;
    }
    std::int32_t h = nextHandle_++;
    handles_[h] = Entry{kind, object};
    return h;
}

void RpcSession::Drop(std::int32_t handle) {
    auto it = handles_.find(handle);
    if (it == handles_.end()) return;
    IUnknown* object = it->second.object;
    // The entry leaves the table before Release runs the object's own code, so that code cannot
    // run while the table still lists the handle.
    handles_.erase(it);
    object->Release();
}

std::optional<std::string> RpcSession::HandleLine(const std::string& line, bool* close) {
    *close = false;
    try {
        if (!attached_) return Attach(line, close);
        bool reply = true;
        std::string text = Request(line, close, &reply);
        if (!reply) return std::nullopt;
        return text;
    } catch (const std::exception&) {
        // Malformed input from the peer (bad JSON, wrong value types): end the session.
        *close = true;
        return std::nullopt;
    }
}

std::optional<std::string> RpcSession::Attach(const std::string& line, bool* close) {
    // With exceptions off, text that is not JSON gives a discarded value, which fails is_object
    // and gets an error reply. An "op" that is not a string makes value() throw instead, and
    // HandleLine then closes without a reply.
    json req = json::parse(line, nullptr, false);
    if (!req.is_object() || req.value("op", "") != "attach") {
        *close = true;
        return json{{"ok", false}, {"error", "expected attach"}}.dump();
    }
    if (!req.contains("v") || !req["v"].is_number_integer() || req["v"].get<std::int64_t>() != 1) {
        *close = true;
        return json{{"ok", false}, {"error", "unsupported protocol version"}}.dump();
    }
    if (!app_) {
        *close = true;
        return json{{"ok", false}, {"error", "no application"}}.dump();
    }
    // Keep takes over one reference, so the table needs its own; otherwise a client releasing
    // handle 1 would use up the one that the destructor gives back.
    app_->AddRef();
    std::int32_t h = Keep(VIid::Application, app_);
    attached_ = true;
    return json{{"ok", true}, {"app", h}}.dump();
}

namespace {

// The optional 32-bit integer member `key` of `req`.
bool GetInt32(const json& req, const char* key, std::int32_t* out) {
    auto it = req.find(key);
    if (it == req.end() || !it->is_number_integer()) return false;
    std::int64_t v = it->get<std::int64_t>();
    // The range is tested before narrowing: 2147483648 is refused here, where the cast would turn
    // it into -2147483648.
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > std::numeric_limits<std::int32_t>::max())
        return false;
    *out = static_cast<std::int32_t>(v);
    return true;
}

}  // namespace

std::string RpcSession::Request(const std::string& line, bool* close, bool* reply) {
    json req = json::parse(line, nullptr, false);
    std::int32_t id = 0;
    // Without an id no reply could be matched to the request, so the session ends. Later mistakes
    // have an id and are answered with a status, leaving the session open.
    if (!req.is_object() || !GetInt32(req, "id", &id)) {
        *close = true;
        *reply = false;
        return {};
    }
    json out{{"id", id}};
    auto answer = [&](HRESULT hr) {
        out["hr"] = hr;
        return out.dump();
    };
    std::int32_t h = 0;
    auto m = req.find("m");
    if (!GetInt32(req, "h", &h) || m == req.end() || !m->is_string()) return answer(E_INVALIDARG);
    const std::string method = m->get<std::string>();
    // Handled before the lookup, so releasing an unknown handle is silently ignored.
    if (method == "Release") {
        Drop(h);
        *reply = false;
        return {};
    }
    auto it = handles_.find(h);
    if (it == handles_.end()) return answer(E_HANDLE);
    const Entry e = it->second;

    // A returned object goes into the table; its handle (0 for none) into the reply.
    auto store = [&](VIid kind, IUnknown* object, HRESULT hr) {
        if (FAILED(hr)) {
            if (object) object->Release();
            return hr;
        }
        if (!object) {
            out["h"] = 0;
            return hr;
        }
        std::int32_t nh = Keep(kind, object);
        if (nh == 0) return E_OUTOFMEMORY;  // table full; Keep released the object
        out["h"] = nh;
        return hr;
    };
    // Stays in place when no branch matches, which covers both an unknown method and a known one
    // sent to the wrong kind, such as "Count" on the application's handle.
    HRESULT hr = E_NOTIMPL;
    if (method == "ActivePage" && e.kind == VIid::Application) {
        IVPage* page = nullptr;
        hr = static_cast<IVApplication*>(e.object)->get_ActivePage(&page);
        hr = store(VIid::Page, page, hr);
    } else if (method == "Shapes" && e.kind == VIid::Page) {
        IVShapes* shapes = nullptr;
        hr = static_cast<IVPage*>(e.object)->get_Shapes(&shapes);
        hr = store(VIid::Shapes, shapes, hr);
    } else if (method == "Count" && e.kind == VIid::Shapes) {
        std::int16_t count = 0;
        hr = static_cast<IVShapes*>(e.object)->get_Count(&count);
        if (SUCCEEDED(hr)) out["i"] = count;
    } else if (method == "Item" && e.kind == VIid::Shapes) {
        std::int32_t index = 0;
        if (!GetInt32(req, "i", &index)) return answer(E_INVALIDARG);
        IVShape* shape = nullptr;
        hr = static_cast<IVShapes*>(e.object)->get_Item(VVariant::MakeI4(index), &shape);
        hr = store(VIid::Shape, shape, hr);
    } else if (method == "Name" && e.kind == VIid::Shape) {
        VBstr name;
        hr = static_cast<IVShape*>(e.object)->get_Name(&name);
        if (SUCCEEDED(hr)) out["s"] = name.ToUtf8();
    } else if (method == "Cells" && e.kind == VIid::Shape) {
        auto s = req.find("s");
        if (s == req.end() || !s->is_string()) return answer(E_INVALIDARG);
        IVCell* cell = nullptr;
        hr = static_cast<IVShape*>(e.object)->get_Cells(VBstr::FromUtf8(s->get<std::string>()),
                                                        &cell);
        hr = store(VIid::Cell, cell, hr);
    } else if (method == "Trigger" && e.kind == VIid::Cell) {
        // Counted before the call, so a Trigger that fails is included.
        ++triggers_;
        hr = static_cast<IVCell*>(e.object)->Trigger();
    }
    return answer(hr);
}
