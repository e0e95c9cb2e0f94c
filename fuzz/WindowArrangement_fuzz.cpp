// libFuzzer target of the window arrangement files: any bytes become an arrangement INI, every
// managed window's entry is read for two monitors side by side (one shifted, so a work area
// need not start at 0), and every placement's top-left corner must lie in a monitor's work
// area, edges included, with a size above zero.

#include "FuzzSupport.h"
#include "core/Globale_Definitionen_Settings.h"
#include "main_window/MainWindow_WindowManager.h"

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

const QList<QRect> kWorkAreas = {QRect(0, 40, 1400, 860), QRect(1400, -200, 1024, 768)};

bool CornerOnAWorkArea(const QPoint& P) {
  for (const QRect& r : kWorkAreas)
    if (P.x() >= r.left() && P.x() <= r.left() + r.width() && P.y() >= r.top() && P.y() <= r.top() + r.height())
      return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const QString path = fuzzsupport::InputFile("WindowArrangement_fuzz", QStringLiteral("WindowConfiguration-1.ini"),
                                              Data, Size);
  if (path.isEmpty()) return 0;
  TQMTIniFile ini(path);
  if (ini.LoadFailed()) return 0;
  static const char* const kNames[] = {"FormMehrspurEditor", "FormLumaVISOOutput", "FormORVToolsContainer",
                                       "FormExplorer", "FormWaveEditor", "FormInfos"};
  for (const QString& section : {QStringLiteral("WindowSettingsNr-1"), QStringLiteral("WindowSettingsNr-2")})
    for (const char* name : kNames)
      for (const bool sizeable : {true, false}) {
        const TWindowArrangementEntry e = ReadWindowArrangement(ini, section, QString::fromLatin1(name), kWorkAreas,
                                                                TWindowArrangementEntry{}, sizeable, QSize(320, 240),
                                                                QSize(0, 0));
        if (e.Monitor < 0 || e.Monitor >= kWorkAreas.size()) std::abort();
        if (!CornerOnAWorkArea(e.Rect.topLeft())) std::abort();
        if (e.Rect.width() <= 0 || e.Rect.height() <= 0) std::abort();
      }
  return 0;
}
