/*
 * Turns sixteen bytes from the kernel's random source into a UUID and renders it as text.
 * UuidCreate writes to the caller's record only after all the bytes have arrived, so a failure
 * leaves it untouched. UuidToStringA hands over a malloc'd buffer, which must go back through
 * RpcStringFreeA.
 */
#include "platform/win/win_uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

bool FillRandom(unsigned char* bytes, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // getrandom may deliver fewer bytes than asked for, so each round requests only the rest.
        ssize_t n = getrandom(bytes + done, size - done, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

RPC_STATUS UuidCreate(UUID* uuid) {
    if (uuid == nullptr) return RPC_S_INVALID_ARG;
    unsigned char b[16];
    if (!FillRandom(b, sizeof b)) return RPC_S_UUID_NO_ADDRESS;
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    // Packed high byte first, so the text shows b[0] first on any host. The casts keep a b[0] of
    // 0x80 or more out of int's sign bit.
    uuid->Data1 = (static_cast<std::uint32_t>(b[0]) << 24) |
                  (static_cast<std::uint32_t>(b[1]) << 16) |
                  (static_cast<std::uint32_t>(b[2]) << 8) | b[3];
    uuid->Data2 = static_cast<std::uint16_t>((b[4] << 8) | b[5]);
    uuid->Data3 = static_cast<std::uint16_t>((b[6] << 8) | b[7]);
    for (int i = 0; i < 8; ++i) uuid->Data4[i] = b[8 + i];
    return RPC_S_OK;
}

RPC_STATUS UuidToStringA(const UUID* uuid, char** text) {
    if (uuid == nullptr || text == nullptr) return RPC_S_INVALID_ARG;
    // 32 digits, 4 hyphens and the terminating zero.
    char* out = static_cast<char*>(std::malloc(37));
    if (out == nullptr) return RPC_S_OUT_OF_MEMORY;
    const std::uint8_t* d = uuid->Data4;
    std::snprintf(out, 37, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x",
                  static_cast<unsigned>(uuid->Data1), static_cast<unsigned>(uuid->Data2),
                  static_cast<unsigned>(uuid->Data3), d[0], d[1], d[2], d[3], d[4], d[5], d[6],
                  d[7]);
    *text = out;
    return RPC_S_OK;
}

RPC_STATUS RpcStringFreeA(char** text) {
    if (text == nullptr) return RPC_S_INVALID_ARG;
    std::free(*text);
    *text = nullptr;
    return RPC_S_OK;
}
