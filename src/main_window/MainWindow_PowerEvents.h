#pragma once
// The system's sleep and wake-up, as the main window hears of them: logind's PrepareForSleep
// signal (true before the system sleeps, false after it woke up) on the system bus. Where no
// bus or no logind exists the listener logs that once and stays silent. Main thread only.

#include <QDBusConnection>
#include <QObject>

#include <functional>

class TPowerEventsListener : public QObject {
  Q_OBJECT
 public:
  // OnSleep(true) before the system sleeps, OnSleep(false) after it woke up.
  TPowerEventsListener(const QDBusConnection& Bus, std::function<void(bool)> OnSleep, QObject* Parent = nullptr);
  bool Listening() const { return FListening; }

 private slots:
  void PrepareForSleep(bool Start);

 private:
  std::function<void(bool)> FOnSleep;
  bool FListening = false;
};
