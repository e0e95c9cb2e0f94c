#pragma once
// The main window's Screen menu as a program test reaches it under Xvfb: where an entry stands
// among the menu's shown entries (from a window built in the test), and the text lines of the
// open menu and the changed area of the screen, read from screen shots.

#include "XvfbInput.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "main_window/Form_MehrspurEditor.h"
#include "playback/GlobalMedia_Manager.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QRect>
#include <QThread>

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

// Runs Look on a main window built in the test as the program builds it (shown: the menu bar
// lays its titles out then), in settings of its own that are gone afterwards.
template <class TLook>
void WithBuiltMainWindow(TLook&& Look) {
  CloseGlobalSettings();
  SetGlobalSettingsFolder(lvtest::NewTempDir(QStringLiteral("menubar")) + QLatin1Char('/'), QStringLiteral("lumaVISO_test"));
  GlobalMediaManager = new TGlobalMediaManager(true, false);
  {
    TFormMehrspurEditor window;
    window.show();
    Look(window);
  }
  FreeGlobalMediaManager();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  CloseGlobalSettings();
  SetGlobalSettingsFolder(QString(), QString());
}

// The centre of a main-menu title (the menu's object name, such as "MI_Modes") in the menu bar, -1
// when the window has no such menu.
inline int MenuTitleX(const QString& MenuName) {
  int x = -1;
  WithBuiltMainWindow([&](TFormMehrspurEditor& Window) {
    if (QMenu* menu = Window.findChild<QMenu*>(MenuName))
      x = Window.MainMenu->actionGeometry(menu->menuAction()).center().x();
  });
  return x;
}

// The position of the action Name among the shown entries of the main window's Screen menu (each
// a text line; separators have none), as the program builds it, -1 when it has none; the count
// of shown entries into Lines.
inline int ScreenMenuLine(const QString& Name, int& Lines, int& TitleX) {
  int line = -1;
  WithBuiltMainWindow([&](TFormMehrspurEditor& Window) {
    QMenu* screen = Window.findChild<QMenu*>(QStringLiteral("MI_Screen"));
    if (!screen) return;
    TitleX = Window.MainMenu->actionGeometry(screen->menuAction()).center().x();
    int i = 0;
    for (QAction* a : screen->actions()) {
      if (a->isSeparator() || !a->isVisible()) continue;
      if (a->objectName() == Name) line = i;
      ++i;
    }
    Lines = i;
  });
  return line;
}

// Every opened project starts with editing locked: the Modes menu's first entry ("Unlock: Editing
// and playback") unlocks it. Without a window manager the LAN tool windows stand over the menu
// bar, so they are moved below it first. ModesX: MenuTitleX("MI_Modes").
// Without a window manager the LAN tool windows stand over the menu bar: each is moved below it
// once it is mapped (they may appear a moment after the main window), waiting at most 10 s.
inline void MoveLANWindowsBelowMenuBar(TXvfbInput& Input) {
  QDeadlineTimer deadline(10000);
  bool server = false, client = false;
  while (!(server && client) && !deadline.hasExpired()) {
    server = server || Input.MoveWindow(QStringLiteral("ORV-NET Server"), 0, 960);
    client = client || Input.MoveWindow(QStringLiteral("ORV-NET Client"), 0, 960);
    if (!(server && client)) QThread::msleep(100);
  }
  QThread::msleep(300);
}

inline void UnlockEditingThroughModes(TXvfbInput& Input, int ModesX) {
  constexpr unsigned long kDown = 0xff54, kReturn = 0xff0d;
  QThread::msleep(1000);
  MoveLANWindowsBelowMenuBar(Input);
  Input.MoveTo(ModesX, 8);
  QThread::msleep(300);
  Input.Click(ModesX, 8);
  QThread::msleep(500);
  Input.Press(kDown);
  Input.Press(kReturn);
  QThread::msleep(500);
}

}  // namespace apptest
