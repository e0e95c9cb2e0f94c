#pragma once
// The main window's Screen menu as a program test reaches it under Xvfb: where an entry stands
// among the menu's shown entries (from a window built in the test), the text lines of the open
// menu and the changed area of the screen, read from screen shots, and an entry clicked there.

#include "XvfbInput.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "main_window/Form_MehrspurEditor.h"
#include "playback/GlobalMedia_Manager.h"

#include <gtest/gtest.h>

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
#include <optional>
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

// The position of the action Name among the shown entries of the main-menu menu Menu (its object
// name, such as "MI_Screen"; each entry a text line, separators have none), as the program builds
// it, -1 when it has none; the count of shown entries into Lines, the title's centre into TitleX.
inline int MenuLine(const QString& Menu, const QString& Name, int& Lines, int& TitleX) {
  int line = -1;
  WithBuiltMainWindow([&](TFormMehrspurEditor& Window) {
    QMenu* menu = Window.findChild<QMenu*>(Menu);
    if (!menu) return;
    TitleX = Window.MainMenu->actionGeometry(menu->menuAction()).center().x();
    int i = 0;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator() || !a->isVisible()) continue;
      if (a->objectName() == Name) line = i;
      ++i;
    }
    Lines = i;
  });
  return line;
}

// The same in the Screen menu.
inline int ScreenMenuLine(const QString& Name, int& Lines, int& TitleX) {
  return MenuLine(QStringLiteral("MI_Screen"), Name, Lines, TitleX);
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

// Opens the menu-bar menu whose title stands at TitleX as the operator does: the pointer to the
// title and one click. The X server maps the menu's window once the program opened the menu, so
// keys and clicks sent afterwards reach the menu. A menu already open there is taken as it is (a
// second click would close it). A LAN tool window over the menu bar is moved below it first.
// The menu's rectangle; empty, with what was shown instead in *Why, when none opened in 30 s.
inline QRect OpenMenuBarMenu(TXvfbInput& Input, int TitleX, QString* Why = nullptr) {
  // The main window: titled by its active project once one is open, by the program before.
  const auto mainWindowShown = [&] {
    return !Input.MappedWindowRect(QStringLiteral("Active: [")).isEmpty() ||
           !Input.MappedWindowRect(QStringLiteral("lumaVISO")).isEmpty();
  };
  for (QDeadlineTimer d(30000); !mainWindowShown() && !d.hasExpired();) QThread::msleep(100);
  MoveLANWindowsBelowMenuBar(Input);
  QRect menu = OpenMenuBelowTitle(Input, TitleX);
  if (!menu.isEmpty()) return menu;
  Input.Click(TitleX, 8);
  for (QDeadlineTimer d(30000); menu.isEmpty() && !d.hasExpired(); QThread::msleep(100)) menu = OpenMenuBelowTitle(Input, TitleX);
  if (menu.isEmpty() && Why)
    *Why = QStringLiteral("no menu opened below the title at x %1; shown: %2; focus: %3")
               .arg(TitleX)
               .arg(Input.MappedTitles().join(QStringLiteral(" | ")), Input.FocusedTitle());
  return menu;
}

// An open menu as the screen showed it. Without a compositor the X server leaves a closed
// menu's pixels where it stood until the window below repaints them: a read of the screen after
// a menu waits for its image to go, not only for its window.
struct TMenuImage {
  QRect Rect;
  QImage Before;  // the rectangle before the menu opened; null when it was open then
  QImage Shown;   // the rectangle with the menu drawn
};

// The menu at Rect once it is drawn: its rectangle differs from Before (the whole screen before
// the menu opened, null when it was open then) and holds over two looks 100 ms apart; empty,
// with what was seen in *Why, when it was not drawn in 30 s.
inline std::optional<TMenuImage> DrawnMenu(TXvfbInput& Input, QRect Rect, const QImage& Before, QString* Why) {
  if (!Before.isNull()) Rect &= Before.rect();
  TMenuImage menu{Rect, Before.isNull() ? QImage() : Before.copy(Rect), QImage()};
  QImage last;
  for (QDeadlineTimer d(30000); !d.hasExpired(); QThread::msleep(100)) {
    const QImage now = Input.Grab(Rect);
    const bool drawn = now.size() == Rect.size() && (menu.Before.isNull() || !Changed(menu.Before, now, now.rect()).isEmpty());
    if (drawn && now == last) {
      menu.Shown = now;
      return menu;
    }
    last = drawn ? now : QImage();
  }
  if (Why)
    *Why = QStringLiteral("the menu at %1,%2 %3x%4 was mapped but never drawn over what stood there")
               .arg(Rect.x()).arg(Rect.y()).arg(Rect.width()).arg(Rect.height());
  return std::nullopt;
}

// Returns once the screen no longer shows Menu's image where it stood: fewer than half of the
// pixels the menu drew (those unlike what stood there before; all of them when that is unknown)
// still show the menu's. A highlight moved by a key changes a row only; the window below
// repainting changes nearly all.
inline testing::AssertionResult MenuImageGone(TXvfbInput& Input, const TMenuImage& Menu, int TimeoutMs = 30000) {
  qsizetype marks = 0, still = 0;
  for (QDeadlineTimer d(TimeoutMs);; QThread::msleep(100)) {
    const QImage now = Input.Grab(Menu.Rect);
    marks = still = 0;
    for (int y = 0; now.size() == Menu.Shown.size() && y < now.height(); ++y) {
      const auto* shown = reinterpret_cast<const QRgb*>(Menu.Shown.constScanLine(y));
      const auto* seen = reinterpret_cast<const QRgb*>(now.constScanLine(y));
      const auto* before = Menu.Before.isNull() ? nullptr : reinterpret_cast<const QRgb*>(Menu.Before.constScanLine(y));
      for (int x = 0; x < now.width(); ++x) {
        if (before && before[x] == shown[x]) continue;
        ++marks;
        if (seen[x] == shown[x]) ++still;
      }
    }
    if (marks > 0 && still * 2 < marks) return testing::AssertionSuccess();
    if (d.hasExpired()) break;
  }
  return testing::AssertionFailure() << "the menu's window went, but after " << TimeoutMs << " ms the screen at "
                                     << Menu.Rect.x() << "," << Menu.Rect.y() << " " << Menu.Rect.width() << "x"
                                     << Menu.Rect.height() << " still shows " << still << " of the " << marks
                                     << " pixels the menu drew";
}

// Every opened project starts with editing locked: the Modes menu's first entry ("Unlock: Editing
// and playback") unlocks it. The call returns once the menu is gone, its window and its image on
// the screen: the entry ran before any input sent afterwards, and the screen read next shows
// the window below. ModesX: MenuTitleX("MI_Modes").
inline testing::AssertionResult UnlockEditingThroughModes(TXvfbInput& Input, int ModesX) {
  constexpr unsigned long kDown = 0xff54, kReturn = 0xff0d;
  const QImage before = OpenMenuBelowTitle(Input, ModesX).isEmpty() ? Input.Grab() : QImage();
  QString why;
  const QRect rect = OpenMenuBarMenu(Input, ModesX, &why);
  if (rect.isEmpty()) return testing::AssertionFailure() << why.toStdString();
  const std::optional<TMenuImage> menu = DrawnMenu(Input, rect, before, &why);
  if (!menu) return testing::AssertionFailure() << why.toStdString();
  Input.Press(kDown);
  Input.Press(kReturn);
  bool closed = false;
  for (QDeadlineTimer d(15000); !(closed = OpenMenuBelowTitle(Input, ModesX).isEmpty()) && !d.hasExpired();)
    QThread::msleep(100);
  if (!closed)
    return testing::AssertionFailure() << "the Modes menu stayed open after Down and Return; focus: "
                                       << Input.FocusedTitle().toStdString();
  return MenuImageGone(Input, *menu);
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

// The mapped window whose title begins with Title once its place holds over two looks 100 ms
// apart (a form may take its saved place after it mapped), waited for at most Ms; empty when
// none came.
inline QRect WaitForWindow(TXvfbInput& Input, const QString& Title, int Ms) {
  QRect last;
  for (QDeadlineTimer d(Ms); !d.hasExpired(); QThread::msleep(100)) {
    const QRect now = Input.MappedWindowRect(Title);
    if (!now.isEmpty() && now == last) return now;
    last = now;
  }
  return last;
}

// Opens the Screen menu by a click on its title (TitleX) and clicks its entry at Line of Entries
// (ScreenMenuLine) once the menu shows all its entries. MenuRead tells whether the open menu
// could be read from the screen at all; the rectangle of the window titled Title the entry
// opened, empty when none came (what was shown instead is printed).
inline QRect OpenFromScreenMenu(TXvfbInput& Input, const std::function<QImage()>& Shot, int TitleX, int Line,
                                int Entries, const QString& Title, bool& MenuRead) {
  MenuRead = false;
  QString why;
  const QRect popup = OpenMenuBarMenu(Input, TitleX, &why);
  if (popup.isEmpty()) {
    std::printf("the Screen menu did not open: %s\n", qPrintable(why));
    return QRect();
  }
  std::vector<int> lines;
  for (QDeadlineTimer d(15000); int(lines.size()) != Entries && !d.hasExpired(); QThread::msleep(100))
    lines = TextLines(Shot(), popup);
  if (int(lines.size()) != Entries) {
    std::printf("the Screen menu showed %d of %d lines in %d,%d %dx%d\n", int(lines.size()), Entries, popup.x(),
                popup.y(), popup.width(), popup.height());
    return QRect();
  }
  MenuRead = true;
  Input.Click(popup.left() + 40, lines[size_t(Line)]);
  const QRect window = WaitForWindow(Input, Title, 30000);
  if (window.isEmpty())
    std::printf("the entry opened no %s; shown: %s; focus: %s\n", qPrintable(Title),
                qPrintable(Input.MappedTitles().join(QStringLiteral(" | "))), qPrintable(Input.FocusedTitle()));
  return window;
}

// Opens the Project menu's entry Ups steps up from its end (the last enabled entries are the
// audio/video export, "WAVE export..." and the older export) and waits until the window Title is
// mapped.
inline testing::AssertionResult OpenProjectMenuEntryFromEnd(TXvfbInput& Input, int Ups, const QString& Title) {
  constexpr unsigned long kUp = 0xff52, kReturn = 0xff0d;
  const int projectX = MenuTitleX(QStringLiteral("MI_Project"));
  if (projectX <= 0) return testing::AssertionFailure() << "the main window has no Project menu";
  QString why;
  if (OpenMenuBarMenu(Input, projectX, &why).isEmpty()) return testing::AssertionFailure() << why.toStdString();
  for (int i = 0; i < Ups; ++i) Input.Press(kUp);
  Input.Press(kReturn);
  if (!WaitForWindow(Input, Title, 30000).isEmpty()) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the entry " << Ups << " up from the end opened no " << Title.toStdString()
                                     << "; shown: " << Input.MappedTitles().join(QStringLiteral(" | ")).toStdString()
                                     << "; focus: " << Input.FocusedTitle().toStdString();
}

}  // namespace apptest
