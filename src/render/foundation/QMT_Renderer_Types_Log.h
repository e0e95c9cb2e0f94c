#pragma once
// The renderer's log line and its one result check. Every renderer line goes through
// RendererLog, which tags it with the frame's play position and number while the renderer
// runs; every Direct3D-style (HRESULT) or Vulkan (VkResult) result goes through DXCheckResult.

#include <QString>

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <stdexcept>

// Result codes in the HRESULT convention of the renderer.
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
constexpr HRESULT VFW_E_TIMEOUT = int32_t(0x8004022E);
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

// The failure line of DXCheckResult when the caller asked for an exception.
class EDirectX : public std::runtime_error {
 public:
  explicit EDirectX(const QString& Message)
      : std::runtime_error(Message.toStdString()), FMessage(Message) {}
  const QString& Message() const { return FMessage; }

 private:
  QString FMessage;
};

// The renderer tag ("ORV-Renderer[0:01:05.250  #4711]" or "ORV-Renderer") unless Tag is given.
// Any thread; pumps when asked or while the program closes.
void RendererLog(const QString& Text, bool PumpMessages = false, const QString& Tag = QString());

// "OK" for 0, else "ERROR [0x<8 hex digits>: <text>]" (": unknown" when no text is known).
QString HResultToText(int32_t Code);
QString HResultToText(VkResult Code);

// A failure (top bit set) is logged as Text + ": FAILED: " + HResultToText + "]", optionally
// shown (main thread only) and optionally raised as EDirectX; a success is logged only when
// LogSuccess and Text is not empty. Returns the code.
int32_t DXCheckResult(int32_t Code, bool ShowMessageBox, bool RaiseOnError, const QString& Text,
                      bool LogSuccess = false, const QString& Tag = QString(),
                      QString* ResultText = nullptr);
VkResult DXCheckResult(VkResult Code, bool ShowMessageBox, bool RaiseOnError, const QString& Text,
                       bool LogSuccess = false, const QString& Tag = QString(),
                       QString* ResultText = nullptr);
