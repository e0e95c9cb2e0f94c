#pragma once
// Keeps the desktop's screensaver and display sleep away while the show is on screen, through
// the freedesktop screensaver service on the session bus. Without a session bus or service
// there is nothing to keep away: the calls answer true. False only when the service refused.

#include <QString>

#include <cstdint>
#include <mutex>

class TScreenSaverInhibitor {
 public:
  explicit TScreenSaverInhibitor(QString ApplicationName) : FApplicationName(std::move(ApplicationName)) {}
  ~TScreenSaverInhibitor();
  // Once inhibited, further calls keep the one inhibition.
  bool Inhibit(const QString& Reason);
  // Gives the inhibition back; true when none is held afterwards.
  bool Release();
  bool Inhibited() const;

 private:
  QString FApplicationName;
  mutable std::mutex FLock;
  uint32_t FCookie = 0;
  bool FHeld = false;
};
