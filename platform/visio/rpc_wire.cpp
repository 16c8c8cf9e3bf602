// Line framing and sending for the registry socket.
#include "platform/visio/rpc_wire.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>

bool RpcLineBuffer::NextLine(std::string* line) {
    const std::size_t end = data_.find('\n', start_);
    if (end == std::string::npos || end - start_ > maxLine_) return false;
    line->assign(data_, start_, end - start_);
    start_ = end + 1;
    // Handed-out lines are dropped in one go once they are most of the buffer, so
    // that many pipelined lines cost linear time, not a move of the rest per line.
    if (start_ > data_.size() / 2) {
        data_.erase(0, start_);
        start_ = 0;
    }
    return true;
}

bool RpcLineBuffer::HasLine() const {
    const std::size_t end = data_.find('\n', start_);
    return end != std::string::npos && end - start_ <= maxLine_;
}

bool RpcLineBuffer::Overflowed() const {
    const std::size_t end = data_.find('\n', start_);
    return end == std::string::npos ? data_.size() - start_ > maxLine_ : end - start_ > maxLine_;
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
