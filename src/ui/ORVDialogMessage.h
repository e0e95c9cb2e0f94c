#pragma once
// The program's only way to ask the user: a modal box with the system's standard button sets,
// a default button and a count-down after which the focused button answers. Every question
// and every answer is logged under the tag "Message Dialog". Callable from any thread: a call
// off the GUI thread waits for the box shown on the GUI thread.

#include "platform/Win32_Types.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

class TORVDialogWithTimeOut : public QDialog {
  Q_OBJECT
 public:
  // TimeOut in ms, 0 (or less) for none. Destructive: Yes/OK destroys data that cannot be
  // recovered, so the count-down answers Cancel or No whatever the focus.
  static int32_t MessageBox(const QString& Text, const QString& Caption, int32_t Flags, int32_t TimeOut,
                            bool Destructive = false);
  // A Yes/No (or OK/Cancel) question with a stop-timer button; answers Yes (OK) at once while
  // the system shuts down, a destructive one No (Cancel).
  static int32_t Execute(const QString& CaptionText, const QString& MessageText, bool TrueYesNO_FalseOKCancel,
                         bool DefaultIsYesOK, int64_t TimeOut, bool Destructive = false);

  // The English name of an answer code ("Yes", "Cancel", ...).
  static QString AnswerText(int32_t Answer);
  // True while a box is shown: the program's stay-on-top windows leave it above them.
  static bool AnyShown();

  // Called with every box once its modal loop runs (tests press buttons or drive the
  // count-down through it); nullptr clears it.
  using TShownHook = std::function<void(TORVDialogWithTimeOut*)>;
  static void SetShownHook(TShownHook Hook);

  TORVDialogWithTimeOut(QWidget* Owner, const QString& Caption, const QString& Text, int32_t Flags, int64_t TimeOutMS,
                        bool StopTimerButton, bool Destructive);
  ~TORVDialogWithTimeOut() override;

  const QList<QPushButton*>& Buttons() const { return FButtons; }
  int32_t ButtonResult(const QPushButton* Button) const;
  QPushButton* DefaultAnswerButton() const { return FDefault; }
  QPushButton* StopTimerButton() const { return FStopTimer; }
  int64_t RemainingMS() const { return FRemainingMS; }
  bool TimerStopped() const { return FTimerStopped; }
  // Moves the count-down on by ElapsedMS; at 0 the box answers.
  void AdvanceCountDown(int64_t ElapsedMS);
  void StopTimer();
  // Answers as if the button of that result was clicked; false when the box has none.
  bool Press(int32_t Result);
  bool AnsweredByTimeOut() const { return FByTimeOut; }
  // The answer a count-down ending now would give.
  int32_t TimeOutAnswer() const;
  // Escape and the close box: Cancel where there is one, OK for OK only; else nothing.
  void reject() override;

 protected:
  void showEvent(QShowEvent* Event) override;
  // A close from the window system while the count-down runs (the desktop closing every window
  // at logout) leaves the box open: the count-down answers it.
  void closeEvent(QCloseEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;

 private:
  void Tick();
  void Answer(int32_t Result, bool ByTimeOut);
  void UpdateCountDownDisplay();

  QList<QPushButton*> FButtons;
  QList<int32_t> FResults;
  QPushButton* FDefault = nullptr;
  QPushButton* FStopTimer = nullptr;
  QProgressBar* FBar = nullptr;
  QTimer* FTimer = nullptr;
  int64_t FTimeOutMS = 0;
  int64_t FRemainingMS = 0;
  int64_t FLastTickClock = -1;
  bool FTimerStopped = false;
  bool FDestructive = false;
  bool FByTimeOut = false;
  bool FAnswered = false;
  bool FHookCalled = false;
  bool FCountedAsShown = false;
};
