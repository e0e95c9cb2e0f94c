#pragma once
// The renderer's log line and its one result check. Every renderer line goes through
// RendererLog, which tags it with the frame's play position and number while the renderer
// runs; every Direct3D-style (HRESULT) or Vulkan (VkResult) result goes through DXCheckResult.

#include "platform/Win32_Types.h"

#include <QString>

#include <vulkan/vulkan_core.h>

#include <cstdint>
#include <stdexcept>

// The renderer's own result code beside the common ones.
constexpr HRESULT VFW_E_TIMEOUT = int32_t(0x8004022E);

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
