// Fresh unique identifiers and their text form, as the RPC run time gives them.
#pragma once

#include "platform/win/win_types.h"

struct UUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};
};

using RPC_STATUS = std::int32_t;
constexpr RPC_STATUS RPC_S_OK = 0;
constexpr RPC_STATUS RPC_S_OUT_OF_MEMORY = 14;
constexpr RPC_STATUS RPC_S_INVALID_ARG = 87;
constexpr RPC_STATUS RPC_S_UUID_NO_ADDRESS = 1739;

// A random (version 4) identifier from the kernel's random source. There is no repeatable mode:
// identifiers are written into saved drawings and must never recur in a later process.
WINOS_API RPC_STATUS UuidCreate(UUID* uuid);

// The 36-character lower-case text "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", allocated; free it
// with RpcStringFreeA.
WINOS_API RPC_STATUS UuidToStringA(const UUID* uuid, char** text);
WINOS_API RPC_STATUS RpcStringFreeA(char** text);
