#pragma once
// The main window's Screen menu as a program test reaches it under Xvfb: where an entry stands
// among the menu's shown entries (from a window built in the test), the text lines of the open
// menu and the changed area of the screen, read from screen shots, and an entry clicked there.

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

#include <cstdio>
#include <functional>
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

// A LAN tool window undocked from "Tools" would stand over the menu bar without a window
// manager: one that is mapped is moved below it (they are pages of Tools as arranged at start).
inline void MoveLANWindowsBelowMenuBar(TXvfbInput& Input) {
  Input.MoveWindow(QStringLiteral("ORV-NET Server"), 0, 960);
  Input.MoveWindow(QStringLiteral("ORV-NET Client"), 0, 960);
}

// The open menu below the menu-bar title at TitleX (an override-redirect window hanging from the
// bar; tool tips are smaller), empty when none is mapped.
inline QRect OpenMenuBelowTitle(TXvfbInput& Input, int TitleX) {
  for (const QRect& r : Input.MappedPopupRects())
    if (r.top() >= 10 && r.top() <= 40 && r.left() <= TitleX && r.right() >= TitleX && r.height() > 40) return r;
  return QRect();
}

// Every opened project starts with editing locked: the Modes menu's first entry ("Unlock: Editing
// and playback") unlocks it. The keys go only once the X server shows the menu open (a key sent
// before lands in the main window on a busy host), and the call returns once the menu is gone:
// the entry ran before any input sent afterwards. A LAN tool window over the menu bar is moved
// below it first. ModesX: MenuTitleX("MI_Modes"). False when the menu never opened or closed.
inline bool UnlockEditingThroughModes(TXvfbInput& Input, int ModesX) {
  constexpr unsigned long kDown = 0xff54, kReturn = 0xff0d, kEscape = 0xff1b;
  for (int attempt = 0; attempt < 5; ++attempt) {
    MoveLANWindowsBelowMenuBar(Input);
    QRect menu = OpenMenuBelowTitle(Input, ModesX);
    if (menu.isEmpty()) {
      // The pointer comes to the title first: the menu bar opens a menu for a press over a
      // title it has seen the pointer on.
      Input.MoveTo(ModesX, 8);
      Input.Click(ModesX, 8);
      for (QDeadlineTimer d(15000); menu.isEmpty() && !d.hasExpired(); QThread::msleep(100))
        menu = OpenMenuBelowTitle(Input, ModesX);
    }
    if (menu.isEmpty()) {
      // A window lay over the title or the press came before the bar was ready: once more.
      std::printf("the Modes menu did not open (attempt %d); shown: %s\n", attempt,
                  qPrintable(Input.MappedTitles().join(QStringLiteral(" | "))));
      continue;
    }
    Input.Press(kDown);
    Input.Press(kReturn);
    bool closed = false;
    for (QDeadlineTimer d(15000); !(closed = OpenMenuBelowTitle(Input, ModesX).isEmpty()) && !d.hasExpired();)
      QThread::msleep(100);
    if (closed) return true;
    Input.Press(kEscape);
  }
  return false;
}

// Shot once Area has not changed for half a second (at most 15 s).
inline QImage StillShot(const std::function<QImage()>& Shot, QRect Area) {
  QImage last = Shot();
  QDeadlineTimer calm(15000);
  for (int still = 0; still < 5 && !calm.hasExpired();) {
    QThread::msleep(100);
    const QImage now = Shot();
    still = Changed(last, now, Area).isEmpty() ? still + 1 : 0;
    last = now;
  }
  return last;
}

// The mapped window whose title begins with Title, waited for at most Ms.
inline QRect WaitForWindow(TXvfbInput& Input, const QString& Title, int Ms) {
  QRect r;
  for (QDeadlineTimer d(Ms); r.isEmpty() && !d.hasExpired(); QThread::msleep(100)) r = Input.MappedWindowRect(Title);
  return r;
}

// Opens the Screen menu by a click on its title (TitleX) and clicks its entry at Line of Entries
// (ScreenMenuLine), until a window titled Title maps (five attempts). MenuRead tells whether the
// open menu could be read from the screen at all; the window's rectangle, empty when none came.
inline QRect OpenFromScreenMenu(TXvfbInput& Input, const std::function<QImage()>& Shot, int TitleX, int Line,
                                int Entries, const QString& Title, bool& MenuRead) {
  // Below the menu bar, left of the meters and the log window and above the status bar, which
  // change all the time; tall enough for the whole Screen menu.
  const QRect area(0, 20, 760, 920);
  QImage still = StillShot(Shot, area);
  QRect window;
  MenuRead = false;
  for (int attempt = 0; attempt < 5 && window.isEmpty(); ++attempt) {
    // A window the last attempt's click opened late (a busy host builds a big dialog slowly)
    // is the one wanted; its modality keeps the menu bar from opening again anyway.
    if (!(window = Input.MappedWindowRect(Title)).isEmpty()) break;
    // The pointer comes to the title first: the menu bar opens a menu for a press over a title
    // it has seen the pointer on.
    Input.MoveTo(TitleX, 8);
    QThread::msleep(300);
    Input.Click(TitleX, 8);
    QRect popup;
    std::vector<int> lines;
    for (QDeadlineTimer d(5000); !d.hasExpired() && int(lines.size()) != Entries; QThread::msleep(200)) {
      const QImage menu = Shot();
      // The open menu's own window where the X server shows one below the title; else what
      // changed (other windows repainting meanwhile widen that box).
      popup = QRect();
      for (const QRect& r : Input.MappedPopupRects())
        if (r.top() >= 10 && r.top() <= 40 && r.left() <= TitleX && r.right() >= TitleX && r.height() > 100) popup = r;
      if (popup.isEmpty()) popup = Changed(still, menu, area);
      lines = popup.isEmpty() ? std::vector<int>{} : TextLines(menu, popup);
    }
    if (int(lines.size()) != Entries) {
      // What stood there instead (a question, a window over the menu bar, no open menu).
      std::printf("the Screen menu showed %d of %d lines in %d,%d %dx%d; shown: %s; focus: %s\n", int(lines.size()),
                  Entries, popup.x(), popup.y(), popup.width(), popup.height(),
                  qPrintable(Input.MappedTitles().join(QStringLiteral(" | "))), qPrintable(Input.FocusedTitle()));
      Input.Press(0xff1b);  // Escape: the next attempt opens it afresh
      QThread::msleep(300);
      still = StillShot(Shot, area);
      continue;
    }
    MenuRead = true;
    Input.Click(popup.left() + 40, lines[size_t(Line)]);
    window = WaitForWindow(Input, Title, 30000);
    if (window.isEmpty()) std::printf("the entry opened no %s (attempt %d)\n", qPrintable(Title), attempt);
  }
  return window;
}

// Opens the Project menu's entry Ups steps up from its end (the last enabled entries are the
// audio/video export, "WAVE export..." and the older export) and waits until the window Title is
// mapped. A key that comes before the menu is up is lost on a busy host, so the menu is opened
// again until the window shows.
inline bool OpenProjectMenuEntryFromEnd(TXvfbInput& Input, int Ups, const QString& Title) {
  constexpr unsigned long kUp = 0xff52, kReturn = 0xff0d;
  const int projectX = MenuTitleX(QStringLiteral("MI_Project"));
  if (projectX <= 0) return false;
  QThread::msleep(1000);
  MoveLANWindowsBelowMenuBar(Input);
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (!Input.MappedWindowRect(Title).isEmpty()) return true;
    Input.MoveTo(projectX, 8);
    QThread::msleep(300);
    Input.Click(projectX, 8);
    QThread::msleep(1000);
    for (int i = 0; i < Ups; ++i) {
      Input.Press(kUp);
      QThread::msleep(200);
    }
    Input.Press(kReturn);
    QDeadlineTimer shown(20000);
    while (!shown.hasExpired()) {
      if (!Input.MappedWindowRect(Title).isEmpty()) return true;
      QThread::msleep(100);
    }
  }
  return false;
}

}  // namespace apptest
