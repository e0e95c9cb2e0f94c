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
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QThread>

namespace apptest {

// The log is UTF-16.
inline QString ReadUtf16(const QString& Path) {
  const QByteArray b = lvtest::ReadFile(Path);
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(b.constData()), b.size() / 2);
}

// A file the program writes in either form (shows, presets, settings): UTF-16 holds NULs.
inline QString ReadStoredText(const QString& Path) {
  const QByteArray b = lvtest::ReadFile(Path);
  return b.contains('\0') ? ReadUtf16(Path) : QString::fromUtf8(b);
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

// The lines of a log that tell of an error (an exception, "ERROR", "FAILED"), less those that
// hold one of Expected. A load overtaken by its address's next load ends "FAILED (aborted)": no
// error, the next load shows the object (a slow host sees it more often).
inline QStringList UnexpectedErrorLines(const QString& Log, const QStringList& Expected = {}) {
  QStringList found;
  for (const QString& line : Log.split(QLatin1Char('\n'))) {
    const bool error = line.contains(QStringLiteral("exception"), Qt::CaseInsensitive) ||
                       line.contains(QStringLiteral("ERROR")) || line.contains(QStringLiteral("FAILED"));
    if (!error || line.contains(QStringLiteral("FAILED (aborted)"))) continue;
    bool expected = false;
    for (const QString& e : Expected) expected = expected || line.contains(e);
    if (!expected) found << line.trimmed();
  }
  return found;
}

// The server edition's log under Home.
inline QString ProgramLog(const QString& Home) {
  return Home + QStringLiteral("/Documents/lumaVISO/Logs/lumaVISO_server_log.txt");
}

// The server edition's settings under Home, written before a start: Write runs while the
// settings file is open. Gives the settings file's name.
template <class TWrite>
QString WriteProgramSettings(const QString& Home, TWrite&& Write) {
  // Settings another test of this process left open would take the writes.
  CloseGlobalSettings();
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

// A 64 x 64 picture of four quarters (red top left, green top right, blue bottom left, yellow
// bottom right) saved as Home + "/quarters.png"; empty when it could not be written.
inline QString WriteQuartersPicture(const QString& Home) {
  QImage picture(64, 64, QImage::Format_RGB32);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x)
      picture.setPixel(x, y, y < 32 ? (x < 32 ? qRgb(255, 0, 0) : qRgb(0, 255, 0))
                                    : (x < 32 ? qRgb(0, 0, 255) : qRgb(255, 255, 0)));
  const QString png = Home + QStringLiteral("/quarters.png");
  return picture.save(png) ? png : QString();
}

// Within a settings write: the LAN server switched on, on loopback Port.
inline void WriteLANServerKeys(uint16_t Port) {
  const QString s = QStringLiteral("ORV_LAN_SERVER_Settings");
  GlobalSettings_WriteString(s, QStringLiteral("Port"), QString::number(Port));
  GlobalSettings_WriteString(s, QStringLiteral("BindAddress"), QStringLiteral("127.0.0.1"));
  GlobalSettings_WriteBool(s, QStringLiteral("Enabled"), true);
}

// Within a settings write: the LAN client switched on, following the server on loopback Port
// from 127.0.0.2.
inline void WriteLANClientKeys(uint16_t Port) {
  const QString s = QStringLiteral("ORV_LAN_CLIENT_Settings");
  GlobalSettings_WriteString(s, QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
  GlobalSettings_WriteString(s, QStringLiteral("Port"), QString::number(Port));
  GlobalSettings_WriteString(s, QStringLiteral("LocalAddress"), QStringLiteral("127.0.0.2"));
  GlobalSettings_WriteBool(s, QStringLiteral("Enabled"), true);
}

// The remote server (TCP/IP) on a loopback port in the user's earlier session; OutputOff switches
// the visual output off.
inline QString WriteRemoteServerSettings(const QString& Home, int Port, bool OutputOff = false) {
  return WriteProgramSettings(Home, [&] {
    const QString server = QStringLiteral("ORV_TCPIP_Server");
    GlobalSettings_WriteBool(server, QStringLiteral("Enabled"), true);
    GlobalSettings_WriteInteger(server, QStringLiteral("Port"), Port);
    GlobalSettings_WriteString(server, QStringLiteral("BindAddress"), QStringLiteral("127.0.0.1"));
    if (OutputOff) GlobalSettings_WriteBool(QStringLiteral("LumaVISO_Manager"), QStringLiteral("Enabled"), false);
  });
}

// Text sent to the program's TCP/IP server on the loopback Port as one line, retried until the
// server listens (at most 60 s). False when it never connected or the bytes did not go out.
inline bool SendRemoteText(uint16_t Port, const QByteArray& Command) {
  QTcpSocket peer;
  QDeadlineTimer deadline(60000);
  while (peer.state() != QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
    peer.abort();
    peer.connectToHost(QHostAddress::LocalHost, Port);
    if (!peer.waitForConnected(1000)) QThread::msleep(100);
  }
  if (peer.state() != QAbstractSocket::ConnectedState) return false;
  peer.write(Command + "\r\n");
  const bool written = peer.waitForBytesWritten(5000);
  peer.disconnectFromHost();
  return written;
}

// A project's text as a test writes it: the header, then sections (tracks, managers) as given,
// then the commands added, numbered in order.
class TShowText {
 public:
  explicit TShowText(int TrackCount, int64_t Length = 600000000) {
    FText = QStringLiteral(
                "[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\nVersion=5.80\r\n\r\n"
                "[Global_Settings]\r\nLength=%1\r\nTrackCount=%2\r\n\r\n")
                .arg(Length)
                .arg(TrackCount);
  }
  // An object track (or another Type) at Address.
  void Track(int Index, int32_t Address, const QString& Name,
             const QString& Type = QStringLiteral("TLumaVISOObjectSpurControl")) {
    FText += QStringLiteral("[TrackInfos_%1]\r\nType=%2\r\nAddress=%3\r\nEnabled=1\r\nName=%4\r\n\r\n")
                 .arg(Index)
                 .arg(Type)
                 .arg(Address)
                 .arg(Name);
  }
  void Section(const QString& Text) { FText += Text; }
  // Keys: further "Key=Value\r\n" lines of the command.
  void Command(int32_t Type, int32_t Address, int64_t Start, int64_t Duration, const QString& Keys) {
    FCommands += QStringLiteral("[Command_%1]\r\nType=%2\r\nCommandGUID=%3\r\nAddress=%4\r\nStartTime=%5\r\n"
                                "Duration=%6\r\nInterpolation=0\r\n")
                     .arg(FCount)
                     .arg(Type)
                     .arg(FCount + 1)
                     .arg(Address)
                     .arg(Start)
                     .arg(Duration) +
                 Keys + QStringLiteral("\r\n");
    ++FCount;
  }
  QString Text() const {
    return FText + QStringLiteral("[Project_Globals]\r\nCommandCount=%1\r\n\r\n").arg(FCount) + FCommands;
  }
  // Written to File: its name, empty when it could not be written.
  QString Write(const QString& File) const { return lvtest::WriteFile(File, Text().toUtf8()) ? File : QString(); }

 private:
  QString FText, FCommands;
  int FCount = 0;
};

// A show of one control track, a minute long, on the computer's clock, with the headers as the
// program saves them, written as Home's "Minute" project. Gives the file's name (empty when it
// could not be written).
inline QString WriteMinuteShow(const QString& Home) {
  constexpr int64_t Sec = 10'000'000;
  const QString text = QStringLiteral(
      "[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\nVersion=5.80\r\n\r\n"
      "[Global_Settings]\r\nLength=%1\r\nTrackCount=1\r\nTrackHeaderPanelWidth=160\r\n\r\n"
      "[TrackInfos_0]\r\nType=TControlSpurControl\r\nAddress=0\r\nHeight=100\r\nEnabled=1\r\nName=control\r\n\r\n"
      "[GlobalMediaManager]\r\nSyncmode=1\r\n\r\n[Project_Globals]\r\nCommandCount=0\r\n\r\n")
                           .arg(60 * Sec);
  const QString file = Home + QStringLiteral("/Minute.ORV_Project_lumaVISO_dedovodedada");
  return lvtest::WriteFile(file, text.toUtf8()) ? file : QString();
}

// A show of one object track (address 3) that holds the picture file Picture from 0 s for 60 s,
// white and opaque. Extra holds whole sections written before the track's. Gives the file's name.
inline QString WritePictureShow(const QString& File, const QString& Picture, const QString& Extra = QString()) {
  constexpr int64_t Sec = 10'000'000;
  constexpr int32_t Address = 3;
  TShowText show(1);
  show.Section(Extra);
  show.Track(0, Address, QStringLiteral("picture"));
  // Edge to edge, without the default one-pixel black border: the tests measure the picture's
  // own edges.
  show.Command(devclass::ObjectLoadObject, Address, 0, 60 * Sec,
               QStringLiteral("ImageFile=") + Picture + QStringLiteral("\r\nImageBordered=0\r\n"));
  show.Command(devclass::ObjectFadeColorRGB, Address, 0, 0, QStringLiteral("Red=1.0\r\nGreen=1.0\r\nBlue=1.0\r\n"));
  show.Command(devclass::ObjectFadeColorA, Address, 0, 0, QStringLiteral("Alpha=1.0\r\n"));
  return show.Write(File);
}

// The quarters picture (WriteQuartersPicture) in a picture show Home + "/Cached..." of its own: the
// show's name, empty when either could not be written; the picture's into *Picture.
inline QString WriteQuartersShow(const QString& Home, QString* Picture = nullptr) {
  const QString picture = WriteQuartersPicture(Home);
  if (Picture) *Picture = picture;
  return picture.isEmpty() ? QString()
                           : WritePictureShow(Home + QStringLiteral("/Cached.ORV_Project_lumaVISO_dedovodedada"), picture);
}

}  // namespace apptest
