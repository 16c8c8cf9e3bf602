// Newline-delimited messages over a stream socket: buffering and sending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Collects received bytes and hands out complete lines (without the newline).
class RpcLineBuffer {
  public:
    explicit RpcLineBuffer(std::size_t maxLine) : maxLine_(maxLine) {}
    void Append(const char* data, std::size_t size) { data_.append(data, size); }
    // The next complete line into *line; false when none is complete yet.
    bool NextLine(std::string* line);
    // True when a complete line is waiting.
    bool HasLine() const;
    // True when more than maxLine bytes arrived without a newline.
    bool Overflowed() const;

  private:
    std::size_t maxLine_;
    std::string data_;
    std::size_t start_ = 0;  // where the next line begins; lines before it were handed out
};

// Sends all of `data` on a blocking or non-blocking socket without raising
// SIGPIPE, waiting up to timeoutMs for room. False when the peer is gone or
// the time ran out.
bool RpcSendAll(int fd, std::string_view data, std::int32_t timeoutMs);

// Milliseconds of a monotonic clock.
std::int64_t RpcNowMs();
