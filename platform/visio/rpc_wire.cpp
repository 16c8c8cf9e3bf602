// Line framing and sending for the registry socket.
#include "platform/visio/rpc_wire.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

bool RpcLineBuffer::NextLine(std::string* line) {
    std::size_t end = data_.find('\n');
    if (end == std::string::npos || end > maxLine_) return false;
    line->assign(data_, 0, end);
    data_.erase(0, end + 1);
    return true;
}

bool RpcLineBuffer::Overflowed() const {
    std::size_t end = data_.find('\n');
    return end == std::string::npos ? data_.size() > maxLine_ : end > maxLine_;
}

std::int64_t RpcNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool RpcSendAll(int fd, std::string_view data, std::int32_t timeoutMs) {
    std::int64_t deadline = RpcNowMs() + timeoutMs;
    while (!data.empty()) {
        ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n > 0) {
            data.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            std::int64_t left = deadline - RpcNowMs();
            if (left <= 0) return false;
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return false;
            continue;
        }
        return false;
    }
    return true;
}
