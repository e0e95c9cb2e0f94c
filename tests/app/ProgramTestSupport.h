#pragma once
// What the program tests share: the program's log read back, waiting for a line in it, the
// environment of a run in a home folder of its own, its settings written before a start.

#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QThread>

namespace apptest {

// The log is UTF-16.
inline QString ReadUtf16(const QString& Path) {
  const QByteArray b = lvtest::ReadFile(Path);
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), b.size() / 2);
}

// Waits (polling, with a generous deadline for a busy host) until the file holds the text.
inline bool WaitForText(const QString& Path, const QString& Text, int TimeoutMs = 90000) {
  QDeadlineTimer deadline(TimeoutMs);
  while (!deadline.hasExpired()) {
    if (ReadUtf16(Path).contains(Text)) return true;
    QThread::msleep(20);
  }
  return false;
}

// The program's environment with Home as the user's home (its Documents folder, settings and a
// private runtime folder under it) on the Qt platform Platform.
inline QProcessEnvironment ProgramEnvironment(const QString& Home, const QString& Platform) {
  const QString runtime = Home + QStringLiteral("/runtime");
  QDir().mkpath(runtime);
  QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("HOME"), Home);
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), Home + QStringLiteral("/.config"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), Platform);
  env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
  // No session bus: without one libdbus autolaunches a daemon, whose forked child can deadlock
  // on a sanitizer's lock.
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
  return env;
}

// The server edition's log under Home.
inline QString ProgramLog(const QString& Home) {
  return Home + QStringLiteral("/Documents/lumaVISO/Logs/lumaVISO_server_log.txt");
}

// The server edition's settings under Home, written before a start: Write runs while the
// settings file is open. Gives the settings file's name.
template <class TWrite>
QString WriteProgramSettings(const QString& Home, TWrite&& Write) {
  const QString config = Home + QStringLiteral("/Documents/lumaVISO/lumaVISO server/Configuration/");
  QDir().mkpath(config);
  SetGlobalSettingsFolder(config, QStringLiteral("lumaVISO_server"));
  Write();
  const QString file = GlobalSettingsFileName();
  CloseGlobalSettings();
  SetGlobalSettingsFolder(QString(), QString());
  return file;
}

// Writes Section's Host (loopback), Port and Enabled: how a client window is pointed at a test peer.
inline QString WritePeerSettings(const QString& Home, const QString& Section, int Port) {
  return WriteProgramSettings(Home, [&] {
    GlobalSettings_WriteString(Section, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    GlobalSettings_WriteInteger(Section, QStringLiteral("Port"), Port);
    GlobalSettings_WriteBool(Section, QStringLiteral("Enabled"), true);
  });
}

}  // namespace apptest
