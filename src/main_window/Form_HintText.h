#pragma once
// The program's own hint window: controls' hints appear here instead of the system's tooltips.
// A long text first shows its first paragraph and after 2 s without mouse movement in full;
// the window hides after 60 s, on an empty text or while the application is minimised. It
// never takes input or focus. Main thread only; the texts are guarded for the layout step.

#include "ui/Form_ORVBaseClass.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>

class QLabel;
class QWidget;

class TFormHintText : public TFormORVBaseClass {
  Q_OBJECT
 public:
  // What the window reads of the program and the desktop; tests replace them.
  struct TEnvironment {
    std::function<bool()> EngineInitialized = [] { return false; };
    // Default: the main window is minimised or hidden, or a menu is open.
    std::function<bool()> ApplicationMinimized;
    std::function<QPoint()> CursorPos;           // default: QCursor::pos()
    std::function<bool()> MouseButtonHeld;       // default: primary or secondary button down
    std::function<QRect(QPoint)> MonitorAt;      // default: the screen under the point
    std::function<int()> Transparency = [] { return 255; };  // 0..255, 255 opaque
    std::function<int64_t()> Clock;              // default: the program clock
  };

  explicit TFormHintText(QWidget* Owner = nullptr);
  ~TFormHintText() override;

  void SetEnvironment(TEnvironment Environment);

  void SetHintText(const QString& NextText, bool DirectUpdate);
  bool IsFirstHint() const { return FFirstHint; }
  void IdleAction(QObject* Sender, int64_t IdleTime) override;
  void UpdateHintWindow(int64_t IdleTime, bool DirectUpdate);

  QString ActualHintText() const;
  bool WindowVisible() const { return FWindowVisible_Ist; }
  bool StayVisible = false;

  // Breaks a line behind ". " once it has run past 100 characters.
  static QString WrapLongSentences(const QString& Text);
  // The text up to its first empty line.
  static QString FirstParagraph(const QString& Text);
  // Where a window of Size goes beside the cursor, kept on Monitor.
  static QPoint PlaceBesideCursor(QPoint Cursor, QSize Size, const QRect& Monitor);

 private:
  void ApplyVisibility();
  QSize TextSize(const QString& Text, const QRect& Monitor) const;

  TEnvironment FEnv;
  QLabel* Memo_HintText = nullptr;
  mutable std::mutex FTextLock;
  QString Actual_HintText;
  QString Next_HintText;
  bool FFirstHint = true;
  bool RebuilItemsNeeded = false;
  bool FWindowVisible_Soll = false;
  bool FWindowVisible_Ist = false;
  int64_t NextIdleTime = 0;
  int64_t NextUpdateHintTextFullTime = 0;
  int64_t Next_HideTime = 0;
  QPoint FActualCursorPos;
  QPoint FLastCursorPos;
};
