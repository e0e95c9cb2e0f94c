#include "render/foundation/QMT_Renderer_Types_Log.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "platform/PlatformThreads.h"
#include "core/Global_StartupManager_State.h"
#include "render/foundation/QMT_DXErrors.h"
#include "render/foundation/QMT_Renderer_Hooks.h"

namespace {

QString Hex8(int32_t Code) {
  return QStringLiteral("%1").arg(uint32_t(Code), 8, 16, QLatin1Char('0')).toUpper();
}

QString ErrorText(int32_t Code, const QString& Text) {
  return QStringLiteral("ERROR [0x") + Hex8(Code) +
         (Text.isEmpty() ? QStringLiteral(": unknown") : QStringLiteral(": ") + Text) +
         QLatin1Char(']');
}

// Failure handling shared by both result kinds.
void ReportFailure(const QString& Line, bool ShowMessageBox, bool RaiseOnError, const QString& Tag,
                   QString* ResultText) {
  if (ResultText) *ResultText = Line;
  RendererLog(Line, false, Tag);
  if (ShowMessageBox && IsMainThread()) {
    if (const TRendererMessageBoxHook box = RendererMessageBoxHook())
      box(Line, QStringLiteral("DX-Error: "), MB_OK, 20000);
  }
  if (RaiseOnError) throw EDirectX(Line);
}

void ReportSuccess(const QString& Line, const QString& Tag, QString* ResultText) {
  if (ResultText) *ResultText = Line;
  RendererLog(Line, false, Tag);
}

// Stand-in for the system's message table: the texts of the Win32 codes (facility 7) that this
// program itself returns, with the line end the system's texts carry.
QString SystemMessageText(int32_t Code) {
  if ((uint32_t(Code) & 0xFFFF0000u) != 0x80070000u) return {};
  struct TEntry {
    uint32_t Win32;
    const char* Text;
  };
  static constexpr TEntry kTexts[] = {
      {2, "The system cannot find the file specified."},
      {3, "The system cannot find the path specified."},
      {5, "Access is denied."},
      {14, "Not enough memory resources are available to complete this operation."},
      {38, "Reached the end of the file."},
      {50, "The request is not supported."},
      {87, "The parameter is incorrect."},
  };
  const uint32_t win32 = uint32_t(Code) & 0xFFFFu;
  for (const TEntry& e : kTexts)
    if (e.Win32 == win32) return QString::fromLatin1(e.Text) + QStringLiteral("\r\n");
  // The run time's fallback: at least the number says what failed.
  return QStringLiteral("Win32 error %1").arg(win32);
}

}  // namespace

void RendererLog(const QString& Text, bool PumpMessages, const QString& Tag) {
  const bool pump = PumpMessages || ProgramClosing.load();
  QString tag = Tag;
  if (tag.isEmpty()) {
    const IRendererStateHook* renderer = RendererStateHook();
    if (renderer && renderer->RendererInitialized() && !renderer->RendererInitializing()) {
      tag = QStringLiteral("ORV-Renderer[") + MSecToTimeStr(renderer->ActualPlayPositionMS(), 0) +
            QStringLiteral("  #") + QString::number(renderer->RenderFrameNr()) + QLatin1Char(']');
    } else {
      tag = QStringLiteral("ORV-Renderer");
    }
  }
  CallLogCallback(Text, true, tag, pump);
}

QString HResultToText(int32_t Code) {
  if (Code == 0) return QStringLiteral("OK");
  QString text = DXResultText(Code);
  if (text.isEmpty()) text = SystemMessageText(Code);
  return ErrorText(Code, text);
}

QString HResultToText(VkResult Code) {
  if (Code == VK_SUCCESS) return QStringLiteral("OK");
  return ErrorText(int32_t(Code), VkResultText(int32_t(Code)));
}

int32_t DXCheckResult(int32_t Code, bool ShowMessageBox, bool RaiseOnError, const QString& Text,
                      bool LogSuccess, const QString& Tag, QString* ResultText) {
  if (Code < 0) {
    ReportFailure(Text + QStringLiteral(": FAILED: ") + HResultToText(Code) + QLatin1Char(']'),
                  ShowMessageBox, RaiseOnError, Tag, ResultText);
  } else if (LogSuccess && !Text.isEmpty()) {
    ReportSuccess(Text + (Code == 1 ? QStringLiteral(": OK(S_FALSE)") : QStringLiteral(": OK")), Tag,
                  ResultText);
  }
  return Code;
}

VkResult DXCheckResult(VkResult Code, bool ShowMessageBox, bool RaiseOnError, const QString& Text,
                       bool LogSuccess, const QString& Tag, QString* ResultText) {
  if (int32_t(Code) < 0) {
    ReportFailure(Text + QStringLiteral(": FAILED: ") + HResultToText(Code) + QLatin1Char(']'),
                  ShowMessageBox, RaiseOnError, Tag, ResultText);
  } else if (LogSuccess && !Text.isEmpty()) {
    // A positive VkResult is a qualified success; its name stands where S_FALSE stands.
    const QString name = VkResultName(int32_t(Code));
    ReportSuccess(Text + (Code == VK_SUCCESS || name.isEmpty() ? QStringLiteral(": OK")
                                                              : QStringLiteral(": OK(") + name + QLatin1Char(')')),
                  Tag, ResultText);
  }
  return Code;
}
