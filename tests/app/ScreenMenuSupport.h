#pragma once
// The main window's Screen menu as a program test reaches it under Xvfb: where an entry stands
// among the menu's shown entries (from a window built in the test), and the text lines of the
// open menu and the changed area of the screen, read from screen shots.

#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "main_window/Form_MehrspurEditor.h"
#include "playback/GlobalMedia_Manager.h"

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QRect>

#include <vector>

namespace apptest {

// The pixels that differ between two screens within Area, as their bounding box (empty: none).
inline QRect Changed(const QImage& A, const QImage& B, QRect Area) {
  QRect box;
  if (A.size() != B.size()) return box;
  Area = Area.intersected(A.rect());
  for (int y = Area.top(); y <= Area.bottom(); ++y) {
    const auto* a = reinterpret_cast<const QRgb*>(A.constScanLine(y));
    const auto* b = reinterpret_cast<const QRgb*>(B.constScanLine(y));
    for (int x = Area.left(); x <= Area.right(); ++x)
      if (a[x] != b[x]) box |= QRect(x, y, 1, 1);
  }
  return box;
}

// The text lines of an open menu: the rows of its left text column that hold light pixels (the
// greyed text of disabled entries too), as the centre of each run of such rows.
inline std::vector<int> TextLines(const QImage& Screen, QRect Popup) {
  std::vector<int> lines;
  int start = -1;
  for (int y = Popup.top(); y <= Popup.bottom() + 1; ++y) {
    bool light = false;
    for (int x = Popup.left() + 4; x < Popup.left() + 120 && x <= Popup.right() && !light && y <= Popup.bottom(); ++x)
      light = qGray(Screen.pixel(x, y)) > 100;
    if (light && start < 0) start = y;
    if (!light && start >= 0) {
      lines.push_back((start + y - 1) / 2);
      start = -1;
    }
  }
  return lines;
}

// The position of the action Name among the shown entries of the main window's Screen menu (each
// a text line; separators have none), as the program builds it, -1 when it has none; the count
// of shown entries into Lines.
inline int ScreenMenuLine(const QString& Name, int& Lines, int& TitleX) {
  CloseGlobalSettings();
  SetGlobalSettingsFolder(lvtest::NewTempDir(QStringLiteral("screenmenu")) + QLatin1Char('/'), QStringLiteral("lumaVISO_test"));
  GlobalMediaManager = new TGlobalMediaManager(true, false);
  int line = -1;
  {
    TFormMehrspurEditor window;
    if (QMenu* screen = window.findChild<QMenu*>(QStringLiteral("MI_Screen"))) {
      window.show();  // the menu bar lays its titles out when shown
      TitleX = window.MainMenu->actionGeometry(screen->menuAction()).center().x();
      int i = 0;
      for (QAction* a : screen->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        if (a->objectName() == Name) line = i;
        ++i;
      }
      Lines = i;
    }
  }
  FreeGlobalMediaManager();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  CloseGlobalSettings();
  SetGlobalSettingsFolder(QString(), QString());
  return line;
}

}  // namespace apptest
