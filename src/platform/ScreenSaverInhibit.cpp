/*
 * Holds at most one screensaver inhibition per object: Inhibit stores the cookie the service
 * answers with, Release hands it back, and FLock stays held through the blocking D-Bus calls, so
 * even Inhibited waits for a slow service.
 */
#include "platform/ScreenSaverInhibit.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");

}  // namespace

TScreenSaverInhibitor::~TScreenSaverInhibitor() { Release(); }

bool TScreenSaverInhibitor::Inhibit(const QString& Reason) {
  std::lock_guard lock(FLock);
  if (FHeld) return true;
  // No session bus or no screensaver service: nothing would blank the screen.
  QDBusConnection bus = QDBusConnection::sessionBus();
  // True without holding anything: FHeld stays false, so Inhibited() answers false and the next
  // call tries the bus again.
  if (!bus.isConnected()) return true;
  QDBusInterface screenSaver(kService, kPath, kService, bus);
  if (!screenSaver.isValid()) return true;
  const QDBusReply<uint32_t> reply = screenSaver.call(QStringLiteral("Inhibit"), FApplicationName, Reason);
  if (!reply.isValid()) return false;
  FCookie = reply.value();
  FHeld = true;
  return true;
}

bool TScreenSaverInhibitor::Release() {
  std::lock_guard lock(FLock);
  if (!FHeld) return true;
  QDBusConnection bus = QDBusConnection::sessionBus();
  QDBusInterface screenSaver(kService, kPath, kService, bus);
  if (!bus.isConnected() || !screenSaver.isValid()) {
    // The service went away, and with it the inhibition.
    FHeld = false;
    return true;
  }
  const QDBusMessage reply = screenSaver.call(QStringLiteral("UnInhibit"), FCookie);
  // FHeld and FCookie stay as they were, so a later Release repeats the request with the same
  // cookie.
  if (reply.type() == QDBusMessage::ErrorMessage) return false;
  FHeld = false;
  FCookie = 0;
  return true;
}

bool TScreenSaverInhibitor::Inhibited() const {
  std::lock_guard lock(FLock);
  return FHeld;
}
