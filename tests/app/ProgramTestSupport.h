#pragma once
// What the program tests share: the program's log read back, waiting for a line in it, the
// environment of a run in a home folder of its own, its settings written before a start.

#include "common/FreePorts.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "visual/LumaVISO_DeviceCommandValues.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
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

// A show of one object track (address 3) that holds the picture file Picture from 0 s for 60 s,
// white and opaque. Extra holds whole sections written before the track's. Gives the file's name.
inline QString WritePictureShow(const QString& File, const QString& Picture, const QString& Extra = QString()) {
  constexpr int64_t Sec = 10'000'000;
  constexpr int32_t Address = 3;
  QString text = QStringLiteral(
                     "[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\nVersion=5.80\r\n\r\n"
                     "[Global_Settings]\r\nLength=600000000\r\nTrackCount=1\r\n\r\n") +
                 Extra +
                 QStringLiteral("[TrackInfos_0]\r\nType=TLumaVISOObjectSpurControl\r\nAddress=%1\r\nEnabled=1\r\nName=picture\r\n\r\n")
                     .arg(Address);
  int n = 0;
  QString commands;
  auto command = [&](int32_t Type, int64_t Duration, const QString& Keys) {
    commands += QStringLiteral("[Command_%1]\r\nType=%2\r\nCommandGUID=%3\r\nAddress=%4\r\nStartTime=0\r\n"
                               "Duration=%5\r\nInterpolation=0\r\n")
                    .arg(n)
                    .arg(Type)
                    .arg(n + 1)
                    .arg(Address)
                    .arg(Duration) +
                Keys + QStringLiteral("\r\n");
    ++n;
  };
  command(devclass::ObjectLoadObject, 60 * Sec, QStringLiteral("ImageFile=") + Picture + QStringLiteral("\r\n"));
  command(devclass::ObjectFadeColorRGB, 0, QStringLiteral("Red=1.0\r\nGreen=1.0\r\nBlue=1.0\r\n"));
  command(devclass::ObjectFadeColorA, 0, QStringLiteral("Alpha=1.0\r\n"));
  text += QStringLiteral("[Project_Globals]\r\nCommandCount=%1\r\n\r\n").arg(n) + commands;
  return lvtest::WriteFile(File, text.toUtf8()) ? File : QString();
}

}  // namespace apptest
