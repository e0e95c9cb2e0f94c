#pragma once
// The one process-wide progress window: title, two text lines, a bar with its percentage and
// the elapsed and remaining time. Every operation may be called from any thread and before
// the window exists: values are kept under the window's own lock and the window, created on
// the GUI thread, follows them there. Show requests are counted; nothing shows while the
// set-up's SilentStart flag is set.

#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>

class QWidget;

class TProgressDialog {
 public:
  static void SetTitel(const QString& Value);
  static void SetText1(const QString& Value);
  static void SetText2(const QString& Value);
  static QString Titel();
  static QString Text1();
  static QString Text2();
  // Values below 1 count as 1; the progress is clamped to the new maximum.
  static void SetMaxProgress(int64_t Value);
  static int64_t MaxProgress() { return FMaxProgress.load(); }
  // Clamped to 0..MaxProgress; while shown it moves the bar and lets the GUI thread process
  // its messages at most once per 1000 ms.
  static void SetProgress(int64_t Value);
  static int64_t Progress() { return FProgress.load(); }

  static void Show();
  // Counts a request down and hides at 0, or hides at once when forced.
  static void Hide(bool HideInAnyCase = false);
  // The window is visible.
  static bool Showing();
  static int32_t ShowRequests();
  // "42.5% ": the percentage with one decimal.
  static QString PercentText();
  // Updates the elapsed and remaining time while shown; IdleTime in program-clock ms.
  static void IdleAction(int64_t IdleTime);
  static QString TimeText();

  // The window; nullptr until the first show request reached the GUI thread.
  static QWidget* Window();
  // Frees the window and forgets every value (at shutdown).
  static void Reset();

  static std::atomic<int64_t> FProgress;
  static std::atomic<int64_t> FMaxProgress;

 private:
  // GUI thread: brings the window in line with the values.
  static void SyncWindow();
  static void RequestSync();
};
