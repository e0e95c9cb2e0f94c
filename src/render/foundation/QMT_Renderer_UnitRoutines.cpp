/*
 * Helpers that keep no state of their own; what varies comes from ProgramClosing and from the
 * renderer reached through RendererStateHook, and both functions that use the hook have a path for
 * its absence. The two debug-layer callbacks end in RendererLogMessage, the Vulkan one by way of
 * the D3D12 one. The colour-management text is written and read as the same sequence of one mode
 * and 23 floats, so the writer and the reader have to change together.
 */
#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Log.h"
#include "render/foundation/QMT_Renderer_Hooks.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"

#include <QGuiApplication>
#include <QScreen>

#include <fenv.h>

#include <algorithm>
#include <cmath>

// AlignTextureSizeToStep clamps its index to 0 .. 14 to match these 15 entries; a change of the
// count has to be made there too.
const TQMT_D3DParameter TextureSizeTable[15] = {
    {1, true, " Source"},           {2, true, " 2 x 2"},           {4, true, " 4 x 4"},
    {8, true, " 8 x 8"},            {16, true, " 16 x 16"},        {32, true, " 32 x 32"},
    {64, true, " 64 x 64"},         {128, true, " 128 x 128"},     {256, true, " 256 x 256"},
    {512, true, " 512 x 512"},      {1024, true, " 1024 x 1024"},  {2048, true, " 2048 x 2048"},
    {4096, true, " 4096 x 4096"},   {8192, true, " 8192 x 8192"},  {16384, true, " 16384 x 16384"}};

void RendererLogMessage(const QString& Text, bool ToLogFile, bool PumpMessages, const QString& Tag) {
  // While the program closes, messages are pumped even if the caller did not ask for it.
  const bool pump = PumpMessages || ProgramClosing.load();
  if (ToLogFile) RendererLog(Text, pump, Tag);
  else LogEntry(Text, false, pump, Tag);
}

void D3D12DebugLayerMessageCallback(int32_t, int32_t, int32_t, const char* Description, void*) {
  if (Description)
    RendererLogMessage(QString::fromUtf8(Description), true, false, QStringLiteral("D3D12 Debuglayer"));
}

VKAPI_ATTR VkBool32 VKAPI_CALL VulkanDebugLayerMessageCallback(VkDebugUtilsMessageSeverityFlagBitsEXT,
                                                               VkDebugUtilsMessageTypeFlagsEXT,
                                                               const VkDebugUtilsMessengerCallbackDataEXT* Data,
                                                               void*) {
  // Null Data becomes a null description, which the other callback drops without logging.
  D3D12DebugLayerMessageCallback(0, 0, Data ? Data->messageIdNumber : 0, Data ? Data->pMessage : nullptr, nullptr);
  // VK_FALSE tells the layer to let the Vulkan call that caused the message go on.
  return VK_FALSE;
}

// Needs the terminator: from "7;8" it returns "7" and leaves "8", and the next call returns an
// empty string and leaves "8" in place.
QString CutSemicolonValue(QString& Source) {
  const qsizetype p = Source.indexOf(QLatin1Char(';'));
  if (p < 0) return QString();
  const QString value = Source.left(p);
  Source.remove(0, p + 1);
  return value;
}

// Drops leading characters up to the first sign, comma, point, semicolon or digit, so "ab12;3;"
// gives "12" and leaves "3;". A semicolon also ends the skipping, which keeps an empty value empty
// instead of taking the following one. Text without such a character is used up completely.
QString NextSemicolonValue(QString& Source) {
  qsizetype skip = 0;
  while (skip < Source.size()) {
    const QChar c = Source[skip];
    if (c == QLatin1Char('+') || c == QLatin1Char(',') || c == QLatin1Char('-') || c == QLatin1Char('.') ||
        c == QLatin1Char(';') || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
      break;
    ++skip;
  }
  Source.remove(0, skip);
  return CutSemicolonValue(Source);
}

QString ColormanagementShaderStatusToString(const TQMT_ColormanagementShaderStatus& Status) {
  QString s = QString::number(int32_t(Status.CalculationMode)) + QLatin1Char(';');
  const float* f = Status.Floats();
  // Floats() is read as 23 values in a row; each one, the last included, gets the ';' that the
  // reader needs to find it.
  for (int i = 0; i < 23; ++i) s += FloatToStrGeneral15(double(f[i])) + QLatin1Char(';');
  return s;
}

TQMT_ColormanagementShaderStatus StringToColormanagementShaderStatus(const QString& Text) {
  QString rest = Text;
  TQMT_ColormanagementShaderStatus status;
  bool ok = false;
  const QString modeText = NextSemicolonValue(rest);
  const int mode = modeText.toInt(&ok);
  // A missing value arrives here as empty text, which toInt rejects, so short text raises the same
  // error as malformed text.
  if (!ok) throw EConvertError("'" + modeText.toStdString() + "' is not a valid integer value");
  status.CalculationMode = TQMT_ColormanagementShaderStatus_CalculationMode(mode);
  float* f = status.Floats();
  for (int i = 0; i < 23; ++i) {
    const QString value = NextSemicolonValue(rest);
    f[i] = value.toFloat(&ok);  // '.' whatever the locale
    if (!ok) throw EConvertError("'" + value.toStdString() + "' is not a valid floating point value");
  }
  return status;
}

QString WarpNameForHead(int32_t Head) { return QStringLiteral("Warp H") + QString::number(Head); }

QString SoftedgeMaskNameForHead(int32_t Head, int32_t Side) {
  // A side outside 0 .. 4 leaves the part after the underscore empty, as in "Mask H2_".
  const QString side = (Side >= 0 && Side < 5) ? QString::fromLatin1(ViewportSoftedgeAreaNames[Side]) : QString();
  return QStringLiteral("Mask H") + QString::number(Head) + QLatin1Char('_') + side;
}

int32_t RenderSleepTime_AlwaysDefault() { return -1; }

// With table value 256 and sub 2 the step is 254: Size 300 goes up to 508 or down to 254. A Size
// already on the grid still moves one whole step, so 508 goes down to 254.
void AlignTextureSizeToStep(int32_t SizeTableIndex, int32_t AlphaCalcMethod, bool Compressed, bool Upward,
                            int32_t Max, int32_t& Size) {
  if (!Upward && Size > Max) Size = Max;
  int32_t sub = 2;
  if (const IRendererStateHook* renderer = RendererStateHook()) {
    const uint32_t format = renderer->AlphaCalcMethodToD3DFormat(AlphaCalcMethod, Compressed);
    // For these formats 8 is taken off the table value instead of 2, so 256 gives a step of 248.
    // Without a renderer the 2 stays.
    if (format == 71 || format == 74 || format == 77 || format == 80 || format == 83) sub = 8;
  }
  const int32_t index = SizeTableIndex < 0 ? 0 : (SizeTableIndex > 14 ? 14 : SizeTableIndex);
  // The floor of 4 keeps the step positive for the smallest entries; 2 - 2 would otherwise make
  // the modulo below divide by zero.
  const int32_t step = std::max(TextureSizeTable[index].Value - sub, 4);
  const int32_t r = Size - (Size % step);
  // Added in 64 bits so that a large Size cannot overflow. A next step beyond Max yields 65535
  // instead of a grid value.
  if (Upward && int64_t(r) + step > Max) {
    Size = 65535;
    return;
  }
  if (Size > r) Size = Upward ? r + step : r;
  else Size = Upward ? r + step : r - step;
  // Stepping down from the first grid value gives 0, which becomes 1 here.
  Size = std::clamp(Size, 1, 65535);
}

QRect KeepRectOffRenderedMonitors(const QRect& WindowRect) {
  const IRendererStateHook* renderer = RendererStateHook();
  if (!renderer || !renderer->D3D_DeviceIfAny() || !renderer->FullScreen()) return WindowRect;
  const QList<QScreen*> screens = QGuiApplication::screens();
  // Edges as the system keeps them: right and bottom exclusive.
  const int64_t left = WindowRect.left(), top = WindowRect.top();
  const int64_t right = left + WindowRect.width(), bottom = top + WindowRect.height();
  for (int m = 0; m < screens.size(); ++m) {
    if (!renderer->MonitorIsRendered(m)) continue;
    if (!screens[m]->geometry().intersects(WindowRect)) continue;
    const QRect wa = screens[m]->availableGeometry();
    if (wa.width() <= 0 || wa.height() <= 0) continue;
    // Free monitors are tried from the last to the first. If all of them are rendered, the
    // rectangle comes back unchanged.
    for (int n = int(screens.size()) - 1; n >= 0; --n) {
      if (n == m || renderer->MonitorIsRendered(n)) continue;
      const QRect wb = screens[n]->availableGeometry();
      // Maps by proportion, so the window's size scales too: on a 1920 wide area at 0, x = 960
      // lands at 640 from the left of a 1280 wide one.
      auto mapX = [&](int64_t x) {
        return int64_t(std::trunc(double(x - wa.left()) / wa.width() * wb.width())) + wb.left();
      };
      auto mapY = [&](int64_t y) {
        return int64_t(std::trunc(double(y - wa.top()) / wa.height() * wb.height())) + wb.top();
      };
      int64_t l = mapX(left), r = mapX(right), t = mapY(top), b = mapY(bottom);
      const int64_t wbRight = int64_t(wb.left()) + wb.width(), wbBottom = int64_t(wb.top()) + wb.height();
      if (r > wbRight) {
        // Both edges move by the overshoot, which keeps the width.
        l -= r - wbRight;
        r = wbRight;
      } else if (l < wb.left()) {
        r += wb.left() - l;
        l = wb.left();
      } else if (b > wbBottom) {
        t -= b - wbBottom;
        b = wbBottom;
      } else if (t < wb.top()) {
        b += wb.top() - t;
        t = wb.top();
      }
      return QRect(int(l), int(t), int(r - l), int(b - t));
    }
  }
  return WindowRect;
}

uint32_t MaskFPUExceptions() {
  const int enabled = fegetexcept();
  uint32_t previous = 2;  // the denormal exception is never enabled on this platform
  // A bit is set for an exception that is not enabled: with only zero divide enabled the result is
  // 1 + 2 + 8 + 16 + 32 = 59.
  if (!(enabled & FE_INVALID)) previous |= 1;
  if (!(enabled & FE_DIVBYZERO)) previous |= 4;
  if (!(enabled & FE_OVERFLOW)) previous |= 8;
  if (!(enabled & FE_UNDERFLOW)) previous |= 16;
  if (!(enabled & FE_INEXACT)) previous |= 32;
  fedisableexcept(FE_ALL_EXCEPT);
  return previous;
}

int32_t CeilLog2Steps(int32_t A) {
  int32_t steps = 0;
  // 64 bits let the doubling pass the largest int32_t: A = 2147483647 ends at 2^31 after 31 steps.
  // A = 5 takes 3 steps (2, 4, 8).
  int64_t v = 1;
  while (v < A) {
    v *= 2;
    ++steps;
  }
  return steps;
}

TQMT_VertexPositionColor& InitVertexPositionColor(TQMT_VertexPositionColor& Vertex, float x, float y, float z,
                                                  uint32_t Color) {
  Vertex.x = x;
  Vertex.y = y;
  Vertex.z = z;
  Vertex.Color = Color;
  return Vertex;
}

// The result is in the order red, green, blue, alpha, although alpha is the top byte: 0x80FF0000
// gives 1, 0, 0 and about 0.502.
TD3DColorValue ColorToD3DColorValue(uint32_t c) {
  return {float(((c >> 16) & 255) / 255.0), float(((c >> 8) & 255) / 255.0), float((c & 255) / 255.0),
          float((c >> 24) / 255.0)};
}
