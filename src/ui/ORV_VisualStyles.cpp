#include "ui/ORV_VisualStyles.h"
#include "core/Global_StartupManager_State.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/ORV_ThemeManager.h"
#include "ui/Form_ORVBaseClass.h"
#include "ui/UIFoundation_Hooks.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPalette>
#include <QPixmapCache>
#include <QStringDecoder>
#include <QStyle>
#include <QStyleFactory>

#include <vector>

namespace {

struct TVisualStyle {
  QString Name;
  QString QtStyle;     // key for QStyleFactory
  QString StyleSheet;  // empty: the Qt style's own look
  QColor Window, Text, Base, Button, Highlight;
};

std::vector<TVisualStyle> g_Styles;
QString g_ActiveStyle;
bool g_Changing = false;
QString g_Requested;
bool g_SysColorHookInstalled = false;

const char* const kTag = "Styles";

// Qt's own pixmap cache limit, for styles without a sheet.
constexpr int kPixmapCacheKiB = 10240;
// Under a style sheet every paint hands the Qt style a freshly detached palette, so the pixmaps
// the style caches get new keys each time and are never found again: the cache only fills up to
// its limit (a playing show's once-a-second repaint of the main window took some 30 KiB).
constexpr int kPixmapCacheKiB_StyleSheet = 1024;

// The colours come from the palette, not the sheet: a sheet rule that colours every widget hands
// the Qt style a new palette on each paint, so nothing the style caches is found again.
QString DarkSheet(const QString& Accent) {
  return QStringLiteral(
             "QPushButton{border:1px solid %1;padding:4px 12px;border-radius:3px}"
             "QPushButton:focus{border:2px solid %1}"
             "QProgressBar{border:1px solid %1;text-align:center}"
             "QProgressBar::chunk{background:%1}")
      .arg(Accent);
}

void EnsureBuiltins() {
  if (!g_Styles.empty()) return;
  auto add = [](const char* Name, const char* Accent, QColor Window, QColor Text) {
    g_Styles.push_back({QString::fromLatin1(Name), QStringLiteral("Fusion"),
                        DarkSheet(QString::fromLatin1(Accent)),
                        Window, Text, Window.darker(120), Window.lighter(130), QColor(QString::fromLatin1(Accent))});
  };
  add("Glow", "#3daee9", QColor(0x31, 0x36, 0x3b), QColor(0xef, 0xf0, 0xf1));
  add("Carbon", "#f28c28", QColor(0x2b, 0x2b, 0x2b), QColor(0xe0, 0xe0, 0xe0));
  add("Jet", "#5a9bd5", QColor(0x1e, 0x1e, 0x1e), QColor(0xdc, 0xdc, 0xdc));
  add("Amakrits", "#c8a24a", QColor(0x3a, 0x2f, 0x28), QColor(0xf0, 0xe6, 0xd2));
  add("Charcoal Dark Slate", "#7fa7c9", QColor(0x2f, 0x4f, 0x4f), QColor(0xe8, 0xe8, 0xe8));
  for (const QString& key : QStyleFactory::keys()) g_Styles.push_back({key, key, QString(), {}, {}, {}, {}, {}});
}

const TVisualStyle* FindStyle(const QString& Name) {
  EnsureBuiltins();
  for (const TVisualStyle& s : g_Styles)
    if (SameTextCI(s.Name, Name)) return &s;
  return nullptr;
}

bool Apply(const TVisualStyle& Style) {
  auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!app) return false;
  QStyle* qs = QStyleFactory::create(Style.QtStyle);
  if (!qs) return false;
  QApplication::setStyle(qs);  // the application takes ownership
  QPalette palette = qs->standardPalette();
  if (Style.Window.isValid()) {
    palette.setColor(QPalette::Window, Style.Window);
    palette.setColor(QPalette::WindowText, Style.Text);
    palette.setColor(QPalette::Base, Style.Base);
    palette.setColor(QPalette::Text, Style.Text);
    palette.setColor(QPalette::Button, Style.Button);
    palette.setColor(QPalette::ButtonText, Style.Text);
    palette.setColor(QPalette::Highlight, Style.Highlight);
  }
  QApplication::setPalette(palette);
  app->setStyleSheet(Style.StyleSheet);
  QPixmapCache::setCacheLimit(Style.StyleSheet.isEmpty() ? kPixmapCacheKiB : kPixmapCacheKiB_StyleSheet);
  return true;
}

// A style file is a UTF-8 style sheet; a file that is empty, not text or not closed in its
// braces is no style.
bool ReadStyleFile(const QString& FileName, QString& Sheet) {
  QFile f(FileName);
  if (!f.open(QIODevice::ReadOnly) || f.size() <= 0 || f.size() > 4 * 1024 * 1024) return false;
  const QByteArray bytes = f.readAll();
  auto decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  Sheet = decoder(bytes);
  if (decoder.hasError() || Sheet.contains(QChar(0))) return false;
  int depth = 0;
  for (QChar c : Sheet) {
    if (c == u'{') ++depth;
    if (c == u'}' && --depth < 0) return false;
  }
  return depth == 0 && Sheet.contains(u'{');
}

}  // namespace

QString ApplicationStyleName() { return g_ActiveStyle; }

QStringList RegisteredStyleNames() {
  EnsureBuiltins();
  QStringList names;
  for (const TVisualStyle& s : g_Styles) names << s.Name;
  return names;
}

bool RegisterStyle(const QString& Name, const QString& StyleSheet) {
  if (Name.isEmpty() || StyleSheet.trimmed().isEmpty() || FindStyle(Name)) return false;
  g_Styles.push_back({Name, QStringLiteral("Fusion"), StyleSheet, {}, {}, {}, {}, {}});
  return true;
}

bool IsStyleChanging() { return g_Changing; }

bool ActivateStyle(const QString& StyleName) {
  EnsureBuiltins();
  const TVisualStyle* style = FindStyle(StyleName);
  if (!style) {
    style = FindStyle(g_ActiveStyle.isEmpty() ? QStringLiteral("Glow") : g_ActiveStyle);
    if (!style) style = &g_Styles.front();
    LogEntry(QStringLiteral("Styles: Stylename [") + StyleName + QStringLiteral("] not found -> adjusted to [") +
                 style->Name + QLatin1Char(']'),
             true, false, QLatin1String(kTag));
  }
  const QString name = style->Name;
  if (SameTextCI(name, g_ActiveStyle)) {
    LogEntry(QStringLiteral("Styles: Activate [") + name + QStringLiteral("]: OK (unchanged)"), true, false,
             QLatin1String(kTag));
    return true;
  }
  g_Changing = true;
  if (!ProgramNotRunning.load() && ORV_ThemeManager) ORV_ThemeManager->ActiveThemeNameReset();
  const TVisualStyle chosen = *style;  // Apply may not reorder, but keep a copy all the same
  const bool ok = Apply(chosen);
  if (ok) {
    g_ActiveStyle = chosen.Name;
    RGBColorAdjustBrightness();
  }
  g_Changing = false;
  LogEntry(QStringLiteral("Styles: Activate [") + name + QStringLiteral("]: ") +
               (ok ? QStringLiteral("OK") : QStringLiteral("FAILED")),
           true, false, QLatin1String(kTag));
  return ok;
}

void RequestStyleChange(const QString& StyleName) { g_Requested = StyleName; }

bool ProcessRequestedStyleChange() {
  if (g_Requested.isEmpty() || g_Changing) return false;
  const QString name = g_Requested;
  g_Requested.clear();
  return ActivateStyle(name);
}

void InitializeVisualStyles() {
  LogEntry(QStringLiteral("Initializing Styles..."), true, false, QLatin1String(kTag));
  EnsureBuiltins();
  if (!ThemesFolder.isEmpty()) {
    const QDir dir(ThemesFolder);
    const QStringList files = dir.entryList({QStringLiteral("*.vsf")}, QDir::Files, QDir::Name);
    int number = 0;
    for (const QString& file : files) {
      ++number;
      const QString path = dir.filePath(file);
      QString sheet;
      QString outcome;
      if (!ReadStyleFile(path, sheet)) {
        outcome = QStringLiteral("INVALID -> ignoring");
      } else if (!RegisterStyle(QFileInfo(file).completeBaseName(), sheet)) {
        outcome = QStringLiteral("VALID but already installed -> ignoring");
      } else {
        outcome = QStringLiteral("VALID");
      }
      LogEntry(QStringLiteral("Styles... checking style ") + QString::number(number) + QStringLiteral(": (") + path +
                   QStringLiteral(")...") + outcome,
               true, false, QLatin1String(kTag));
    }
  }
  ActivateStyle(GlobalSettings_ReadString(QStringLiteral("Global Settings"), QStringLiteral("Application_Style"),
                                          QStringLiteral("Carbon")));
}

void InstallSysColorHook() {
  // ColorToRGBValue reads the application palette, which ActivateStyle sets: nothing to
  // patch, only the derived highlight to compute once.
  if (g_SysColorHookInstalled) return;
  g_SysColorHookInstalled = true;
  RGBColorAdjustBrightness();
}
