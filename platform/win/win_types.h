// Win32-shaped scalar types, handles, message records and constants used across the system.
// Exact widths: the system's 32-bit fields stay 32-bit on a 64-bit Linux build.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = std::uint32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using BOOL = std::int32_t;
using HRESULT = std::int32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using WCHAR = char16_t;
using LPCSTR = const char*;
using LPSTR = char*;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Opaque handles: distinct pointer types, compared and passed along, never dereferenced.
struct HWND__;
using HWND = HWND__*;
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;

// A thread message as the message loop hands it out.
struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;  // milliseconds since the process started, when the message was queued
};

// Messages.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_APP = 0x8000;

// Message boxes.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr std::int32_t IDOK = 1;
constexpr std::int32_t IDCANCEL = 2;

// Show states and shell results. A shell result above 32 means success.
constexpr std::int32_t SW_HIDE = 0;
constexpr std::int32_t SW_SHOWNORMAL = 1;
constexpr std::int32_t SE_ERR_FNF = 2;
constexpr std::int32_t SE_ERR_PNF = 3;
constexpr std::int32_t SE_ERR_ACCESSDENIED = 5;
constexpr std::int32_t SE_ERR_OOM = 8;
constexpr std::int32_t SE_ERR_NOASSOC = 31;

// Code pages.
constexpr UINT CP_ACP = 0;
constexpr UINT CP_1252 = 1252;

// Thread priorities and waits.
constexpr std::int32_t THREAD_PRIORITY_NORMAL = 0;
constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD CREATE_SUSPENDED = 0x00000004u;

// Symbols of the shared OS library that other libraries and programs link against.
#define WINOS_API __attribute__((visibility("default")))
