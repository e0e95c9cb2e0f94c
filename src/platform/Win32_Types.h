#pragma once
// Stand-ins for the few Win32 types and constants the program's interfaces keep: result codes in
// the HRESULT convention, the message-box flags and answers, and RECT. Header only, so the
// separately loaded libraries can use it without linking the platform library.

#include <cstdint>

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = int32_t(0x80004001);
constexpr HRESULT E_NOINTERFACE = int32_t(0x80004002);
constexpr HRESULT E_POINTER = int32_t(0x80004003);
constexpr HRESULT E_FAIL = int32_t(0x80004005);
constexpr HRESULT E_UNEXPECTED = int32_t(0x8000FFFF);
constexpr HRESULT E_OUTOFMEMORY = int32_t(0x8007000E);
constexpr HRESULT E_INVALIDARG = int32_t(0x80070057);
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// Message-box button sets, icons and default buttons, and the answers.
constexpr int32_t MB_OK = 0x0;
constexpr int32_t MB_OKCANCEL = 0x1;
constexpr int32_t MB_ABORTRETRYIGNORE = 0x2;
constexpr int32_t MB_YESNOCANCEL = 0x3;
constexpr int32_t MB_YESNO = 0x4;
constexpr int32_t MB_RETRYCANCEL = 0x5;
constexpr int32_t MB_ICONHAND = 0x10;
constexpr int32_t MB_ICONERROR = 0x10;
constexpr int32_t MB_ICONQUESTION = 0x20;
constexpr int32_t MB_ICONEXCLAMATION = 0x30;
constexpr int32_t MB_ICONWARNING = 0x30;
constexpr int32_t MB_ICONASTERISK = 0x40;
constexpr int32_t MB_DEFBUTTON2 = 0x100;
constexpr int32_t MB_DEFBUTTON3 = 0x200;
constexpr int32_t IDOK = 1;
constexpr int32_t IDCANCEL = 2;
constexpr int32_t IDABORT = 3;
constexpr int32_t IDRETRY = 4;
constexpr int32_t IDIGNORE = 5;
constexpr int32_t IDYES = 6;
constexpr int32_t IDNO = 7;

struct RECT {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
