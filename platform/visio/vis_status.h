// Status codes of the host object model and the SDK wrappers.
// Every failing status is negative and stable, so a caller may show it as an error code.
#pragma once

#include "platform/win/win_types.h"

// A call through an empty wrapper: nothing is done.
constexpr HRESULT VIS_E_EMPTY_WRAPPER = static_cast<HRESULT>(0x86A54001u);
// Item index out of range, or a name / unique id not found.
constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);
// The object (shape, page, document) no longer exists.
constexpr HRESULT VIS_E_DELETED = static_cast<HRESULT>(0x86DB0B01u);
// Cell name, or section / row / column, does not exist.
constexpr HRESULT VIS_E_NOCELL = static_cast<HRESULT>(0x86DB0B02u);
// Parent asked of a top-level shape.
constexpr HRESULT VIS_E_NOPARENT = static_cast<HRESULT>(0x86DB0B03u);
// Formula refused (unbalanced string quotes).
constexpr HRESULT VIS_E_BADFORMULA = static_cast<HRESULT>(0x86DB0B04u);
// Failure injected by a test.
constexpr HRESULT VIS_E_INJECTED = static_cast<HRESULT>(0x86DB0B05u);
// Remote host went away / did not answer in time.
constexpr HRESULT RPC_E_DISCONNECTED = static_cast<HRESULT>(0x80010108u);
constexpr HRESULT RPC_E_TIMEOUT = static_cast<HRESULT>(0x8001011Fu);
// No such class registered: asking for a new host instance always fails.
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
// No running instance is registered.
constexpr HRESULT MK_E_UNAVAILABLE = static_cast<HRESULT>(0x800401E3u);
// The object does not offer the requested interface.
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
// A handle the peer does not know.
constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
