/*
 * Subscribes a private slot to one D-Bus signal by name, remembers whether that worked, and passes
 * the signal's flag on to the callback given at construction.
 */
#include "main_window/MainWindow_PowerEvents.h"

#include "playback/MainWindowLog.h"

#include <QDBusError>

#include <utility>

TPowerEventsListener::TPowerEventsListener(const QDBusConnection& Bus, std::function<void(bool)> OnSleep,
                                           QObject* Parent)
    : QObject(Parent), FOnSleep(std::move(OnSleep)) {
  QDBusConnection bus = Bus;
  // SLOT() names the slot as text, so a change to its name or its bool argument shows only at run
  // time, as a connect that returns false.
  FListening = bus.isConnected() &&
               bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                           SLOT(PrepareForSleep(bool)));
  if (!FListening)
    MultitrackEditorLog(QStringLiteral("Power events: no system bus (") + bus.lastError().message() +
                        QStringLiteral("), sleep and wake-up are not seen"));
}

void TPowerEventsListener::PrepareForSleep(bool Start) {
  if (FOnSleep) FOnSleep(Start);
}
