// The add-on library ABI between the host program and an add-on.
//
// An add-on is a shared library exporting one C function:
//   extern "C" int32_t VisioLibMain(uint16_t version, uint16_t msg, void* param);
// The host passes VAO_ABI_VERSION; an add-on built for another version answers
// VAO_RC_BAD_VERSION and does nothing. All calls come on the host's main thread.
#pragma once

#include <cstdint>

class IVApplication;

constexpr std::uint16_t VAO_ABI_VERSION = 1;

// Messages.
constexpr std::uint16_t VAO_MSG_LOAD = 1;       // VaoLoadParam
constexpr std::uint16_t VAO_MSG_UNLOAD = 2;     // VaoUnloadParam
constexpr std::uint16_t VAO_MSG_ENUM = 3;       // VaoEnumParam
constexpr std::uint16_t VAO_MSG_ISENABLED = 4;  // VaoRunParam
constexpr std::uint16_t VAO_MSG_RUN = 5;        // VaoRunParam
constexpr std::uint16_t VAO_MSG_ABOUT = 6;      // VaoRunParam
constexpr std::uint16_t VAO_MSG_HELP = 7;       // VaoRunParam
constexpr std::uint16_t VAO_MSG_BROADCAST = 8;  // VaoBroadcastParam, to every add-on of the library

// Results.
constexpr std::int32_t VAO_RC_SUCCESS = 0;
constexpr std::int32_t VAO_RC_FAILURE = 1;
constexpr std::int32_t VAO_RC_BAD_VERSION = 2;
constexpr std::int32_t VAO_RC_UNKNOWN_MSG = 3;
constexpr std::int32_t VAO_RC_BAD_INDEX = 4;
// The framework's default answer to ISENABLED: enabled in every context.
constexpr std::int32_t VAO_RC_ENABLED_DEFAULT = 0x5000;

// LOAD: the host's application object (the add-on AddRefs it if it keeps it) and
// the host's version number (major * 100 + minor, e.g. 1100 for "11.0").
struct VaoLoadParam {
    IVApplication* app;
    std::int32_t hostVersion;
};

// UNLOAD: why the library is unloaded (0 = host shutting down or unload asked).
struct VaoUnloadParam {
    std::int32_t code;
};

constexpr std::int32_t VAO_NAME_MAX = 64;

// One add-on of the library, as ENUM reports it.
struct VaoAddonInfo {
    char name[VAO_NAME_MAX];  // NUL-terminated, CP-1252
    std::int32_t type;        // add-on type (15 for a library add-on with everything enabled)
    std::int32_t enableFlags;
    std::int32_t invokeOnMask;
    std::int32_t secondMask;
};

// ENUM: the add-on fills out[0 .. max-1] and sets *count to the number of add-ons
// in the library (which may exceed max; only max are written).
struct VaoEnumParam {
    VaoAddonInfo* out;
    std::int32_t max;
    std::int32_t* count;
};

// ISENABLED, RUN, ABOUT, HELP: the add-on's index from ENUM, its argument text
// (CP-1252, or null for none) and the host window handle.
struct VaoRunParam {
    std::int32_t index;
    const char* args;
    std::uintptr_t window;
};

// BROADCAST: a message to every add-on of the library.
struct VaoBroadcastParam {
    std::int32_t code;
    void* data;
};

// Type of the exported entry, for dlsym.
using VisioLibMainFn = std::int32_t (*)(std::uint16_t version, std::uint16_t msg, void* param);
