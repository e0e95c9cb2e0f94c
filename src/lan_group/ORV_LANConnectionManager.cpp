/*
 * Finds the computers on the local networks, turns host names into addresses and back, and builds
 * and reads the texts with which a LAN server and its clients share status, clock times, device
 * switches and head set-ups. UpdateStatus fills two parallel lists, names and addresses, on which
 * the look-ups fall back when the system resolver gives nothing. Clock sync goes in turns:
 * LiveClockStreams_CheckRequestSync issues a numbered request, LiveClockStreams_SyncString answers
 * it, and LiveClockStreams_EvaluateSyncString accepts one answer per request and corrects the
 * clocks. Server file names pass through AdjustFileNameToDUDEVOPath, which places them in the
 * client's folders. One lazily made instance holds the caches and the sync state; the install and
 * remove functions at the end tie it to the program's hooks.
 */
#include "lan_group/ORV_LANConnectionManager.h"

#include "multihead/QMT_MultiheadPresentationPreset.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Formats.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Shell.h"
#include "lan_group/Form_ORV_NETClient.h"
#include "lan_group/Form_ORV_NETServer.h"
#include "lan_group/LANProtocol.h"
#include "lan_group/LANServingRule.h"
#include "audio/WaveMixer.h"
#include "playback/GlobalMedia_Manager.h"
#include "timeline/Control_Manager_Types.h"
#include "visual/LumaVISO_GlobalDevice.h"
#include "visual/LumaVISO_Manager.h"
#include "visual/LumaVISO_ObjectDevice.h"
#include "remote/Frame_ORV_TCPIPClient.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>

#include <algorithm>
#include <cmath>

namespace {

const QString kLogTag = QStringLiteral("ORV-NET manager");

void Log(const QString& Text) { LogEntry(Text, true, false, kLogTag); }

// Serves as the test for "already an address": text beginning with a digit is passed on without a
// forward look-up.
bool StartsWithDigit(const QString& Text) { return !Text.isEmpty() && Text[0].isDigit(); }

// The first IPv4 address of a name, or empty. Never called for a text beginning with a digit.
QString LookUpIPv4(const QString& Name) {
  // Blocks the calling thread until the resolver answers or gives up, so a list of unknown hosts
  // can take a while.
  const QHostInfo info = QHostInfo::fromName(Name);
  if (info.error() != QHostInfo::NoError) return QString();
  for (const QHostAddress& a : info.addresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol) return a.toString();
  return QString();
}

// Path strictly inside Folder, links of the existing part resolved: the nearest existing ancestor is made
// canonical and the rest appended, so a link planted in the client folder cannot lead out.
bool StaysInside(const QString& Path, const QString& Folder) {
  // Both sides must be canonical to compare: if the folder itself is reached through a link, its
  // plain text would not match the resolved path.
  const QString base = QFileInfo(Folder).exists() ? QFileInfo(Folder).canonicalFilePath() : QDir::cleanPath(Folder);
  QString existing = QDir::cleanPath(Path);
  QString tail;
  // Moves missing parts from the end of the path into tail. With only "/p" existing, "/p/new/a.x"
  // gives tail "/a.x", then "/new/a.x", and existing ends as "/p". The break ends the walk at the
  // root or at a name without a slash.
  while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
    const qsizetype slash = existing.lastIndexOf(u'/');
    if (slash <= 0) break;
    tail = existing.mid(slash) + tail;
    existing = existing.left(slash);
  }
  const QString real = (QFileInfo::exists(existing) ? QFileInfo(existing).canonicalFilePath() : existing) + tail;
  // The added slash also keeps a sibling with the same beginning out: "/data/projects2/x" does not
  // count as inside "/data/projects".
  return real.startsWith(base + u'/');  // strictly inside: the folder itself is no file name
}

// Compares whole path parts, so "a..b" passes while "a/../b" and "a\..\b" are found.
bool HasDotDot(const QString& Path) {
  // ":" too: "D:.." names the drive's parent as well.
  for (const QString& part : QString(Path).replace(u'\\', u'/').replace(u':', u'/').split(u'/'))
    if (part == u"..") return true;
  return false;
}

// Without a separator lastIndexOf gives -1 and the whole name is kept. A name ending in a
// separator gives an empty result, which AdjustFileNameToDUDEVOPath refuses.
QString PlainFileName(const QString& Name) {
  QString n = Name;
  n.replace(u'\\', u'/');
  return n.mid(n.lastIndexOf(u'/') + 1);
}

std::unique_ptr<TORV_LANConnectionManager> g_Manager;

QString g_NeighbourTablePath;  // empty: the kernel's IPv4 neighbour table

}  // namespace

TORV_LANConnectionManager::TORV_LANConnectionManager()
    : FStartTimeText(DateTimeToStrProgram(QDateTime::currentDateTime())) {}
TORV_LANConnectionManager::~TORV_LANConnectionManager() = default;

int64_t TORV_LANConnectionManager::Now() const { return FClock ? FClock() : GetGlobalMSecClock(); }

QStringList lan::NeighbourTableHosts(const QByteArray& Table) {
  QStringList hosts;
  // A table cut at the limit may end in half a line; with fewer than four fields left, that line
  // is skipped below.
  const QList<QByteArray> lines = Table.left(kMaxNeighbourTableBytes).split('\n');
  // The first line names the columns: address, hardware type, flags, hardware address, mask, device.
  for (qsizetype i = 1; i < lines.size() && hosts.size() < kMaxNeighbourHosts; ++i) {
    const QList<QByteArray> f = lines[i].simplified().split(' ');
    if (f.size() < 4) continue;
    bool ok = false;
    // The flags are hexadecimal text such as "0x2"; base 16 accepts the prefix.
    const uint flags = f[2].toUInt(&ok, 16);
    // Complete entries only: an incomplete one is a host that never answered.
    if (!ok || !(flags & 0x2) || f[3] == "00:00:00:00:00:00") continue;
    const QHostAddress a(QString::fromLatin1(f[0]));
    // Text that is no address at all has an unknown protocol, so this drops it together with IPv6
    // entries.
    if (a.protocol() != QAbstractSocket::IPv4Protocol) continue;
    // The address is written out again from its parsed form, so the duplicate test compares one
    // spelling per address. The same host can be listed once per network device.
    const QString text = a.toString();
    if (!hosts.contains(text)) hosts << text;
  }
  return hosts;
}

void SetNeighbourTableForTest(const QString& Path) { g_NeighbourTablePath = Path; }

QString TORV_LANConnectionManager::ComputerName() {
  // A failed read leaves the field empty, so the next call tries again; a name once found is kept
  // until UpdateStatus(true) clears it.
  if (FComputerName.isEmpty()) {
    Log(QStringLiteral("getting workstation-name..."));
    const QString host = QHostInfo::localHostName();
    FComputerName = host.section(u'.', 0, 0).toUpper();
    if (FComputerName.isEmpty())
      Log(QStringLiteral("getting workstation-name failed..."));
    else
      Log(QStringLiteral("getting workstation-name...OK [") + FComputerName + u']');
  }
  return FComputerName;
}

QString TORV_LANConnectionManager::ComputerIP() {
  if (FComputerIP.isEmpty()) {
    const QString name = ComputerName();
    if (name.isEmpty()) return QString();
    Log(QStringLiteral("getting IP address for [") + name + QStringLiteral("]..."));
    FComputerIP = LookUpIPv4(name);
    if (!FComputerIP.isEmpty())
      Log(QStringLiteral("getting IP address for [") + name + QStringLiteral("]...OK: ") + FComputerIP);
  }
  return FComputerIP;
}

// The first call reads the network even without ForceGetNetwork, because N does not exist yet;
// later calls with false leave both lists as they are. A forced read looks up the hosts one after
// another and blocks for that time. FAvailableComputers and FAvailableComputerIPs must keep equal
// length and order, since the look-ups pair them by index.
void TORV_LANConnectionManager::UpdateStatus(bool ForceGetNetwork) {
  Log(QStringLiteral("Getting network-neighborhood..."));
  if (ForceGetNetwork) {
    FComputerName.clear();
    FComputerIP.clear();
  }
  ComputerName();
  bool forced = ForceGetNetwork;
  if (!N) {
    N = std::make_unique<TNetworkNeighborhood>();
    forced = true;
  }
  if (forced) {
    N->Refresh();
    // Set whatever the read finds, so an empty network is not read again on every list request.
    FNeighbourhoodRead = true;
    FAvailableComputers.clear();
    FAvailableComputerIPs.clear();
    QStringList items;
    if (N->NeighborhoodAvailable()) N->ListComputers(items);
    // The hosts this computer talks to on its own networks, beside the network mounts' hosts.
    QFile table(g_NeighbourTablePath.isEmpty() ? QStringLiteral("/proc/net/arp") : g_NeighbourTablePath);
    if (table.open(QIODevice::ReadOnly)) items += lan::NeighbourTableHosts(table.read(lan::kMaxNeighbourTableBytes));
    // A readable mount table with no network host on it is no neighbourhood either.
    if (!items.isEmpty()) {
      for (const QString& item : items) {
        // Mount hosts and neighbour table addresses are brought to the same upper-case form first,
        // so one spelled two ways is listed once.
        const QString name = RemoveComputerDescription(item);
        if (!name.isEmpty() && !FAvailableComputers.contains(name)) FAvailableComputers << name;
      }
      // Sorted before the addresses are looked up: sorting afterwards would break the pairing by
      // index.
      FAvailableComputers.sort();
      Log(QStringLiteral("Getting network-neighborhood IP addresses..."));
      for (const QString& name : FAvailableComputers) {
        Log(QStringLiteral("getting IP address for [") + name + QStringLiteral("]..."));
        const QString ip = StartsWithDigit(name) ? name : LookUpIPv4(name);
        if (ip.isEmpty()) {
          Log(QStringLiteral(" getting IP address for [") + name + QStringLiteral("] FAILED (host not found)"));
          // The name fills the address slot of a host that did not resolve. Leaving it out would
          // shift the addresses of the hosts that follow.
          FAvailableComputerIPs << name;
        } else {
          Log(QStringLiteral(" getting IP address for [") + name + QStringLiteral("] OK = ") + ip);
          FAvailableComputerIPs << ip;
        }
      }
      Log(QStringLiteral("Getting network-neighborhood IP addresses OK"));
    } else {
      Log(QStringLiteral("Network-neighborhood not available"));
    }
  }
  Log(QStringLiteral("Getting network-neighborhood DONE"));
}

QStringList TORV_LANConnectionManager::GetAvailableComputers() {
  if (!FNeighbourhoodRead) UpdateStatus(false);
  return FAvailableComputers;
}

QStringList TORV_LANConnectionManager::GetAvailableComputerIPs() {
  if (!FNeighbourhoodRead) UpdateStatus(false);
  return FAvailableComputerIPs;
}

// Does not start a read: before the first UpdateStatus there is no N and the answer is false.
bool TORV_LANConnectionManager::NetworkAvailable() const { return N && N->NeighborhoodAvailable(); }

// Asks the resolver first, then the neighbourhood list. When both fail the name itself comes back,
// so a caller sees a failure by the result not being an address. The list is read here if that has
// not happened yet, but not refreshed.
QString TORV_LANConnectionManager::HostNameToHostIP(const QString& HostName, bool TryUpdate) {
  if (HostName.isEmpty() || StartsWithDigit(HostName)) return HostName;
  const QString ip = LookUpIPv4(HostName);
  if (StartsWithDigit(ip)) return ip;
  if (TryUpdate) {
    if (!N) UpdateStatus(false);
    for (qsizetype i = 0; i < FAvailableComputers.size() && i < FAvailableComputerIPs.size(); ++i)
      if (FAvailableComputers[i].compare(HostName, Qt::CaseInsensitive) == 0) return FAvailableComputerIPs[i];
  }
  return HostName;
}

// Tries the reverse look-up, then the neighbourhood list, and falls back to the address text. Text
// that does not begin with a digit counts as a name already and returns unchanged.
QString TORV_LANConnectionManager::IPToHostName(const QString& HostIP, bool TryUpdate) {
  if (HostIP.isEmpty() || !StartsWithDigit(HostIP)) return HostIP;
  if (HostIP == u"255.255.255.255") return QStringLiteral("broadcast");
  QHostAddress address;
  if (!address.setAddress(HostIP) || address.protocol() != QAbstractSocket::IPv4Protocol) {
    Log(QStringLiteral("ORV_LANConnectionManager.IPToHostName(") + lan::CutForLog(HostIP) +
        QStringLiteral(") exception: Invalid address entered"));
  } else {
    const QHostInfo info = QHostInfo::fromName(HostIP);  // reverse look-up for an address text
    // Without a reverse entry the resolver hands the address back as the host name, so an equal
    // text counts as not found.
    if (info.error() == QHostInfo::NoError && !info.hostName().isEmpty() && info.hostName() != HostIP)
      return RemoveComputerDescription(info.hostName());
    Log(QStringLiteral("ORV_LANConnectionManager.IPToHostName(") + HostIP +
        QStringLiteral(") exception: WinSSock.GetHostByAddr(") + HostIP + QStringLiteral(") error: ") +
        info.errorString());
  }
  QString result = HostIP.toUpper();
  if (TryUpdate) {
    if (!N) UpdateStatus(false);
    // A host known only from the neighbour table stands with its address in both lists. The hit is
    // then the address itself, which is not empty and so causes no refresh.
    auto search = [&] {
      for (qsizetype i = 0; i < FAvailableComputerIPs.size() && i < FAvailableComputers.size(); ++i)
        if (FAvailableComputerIPs[i].compare(HostIP, Qt::CaseInsensitive) == 0) return FAvailableComputers[i];
      return QString();
    };
    QString hit = search();
    // The field holds the time of the last forced refresh made here. After one at 100000 ms, the
    // next miss may refresh from 160000 ms on. Without this limit each unknown address would start
    // a full, blocking network read. As the field starts at 0, no refresh happens while the clock
    // is below 60000.
    if (hit.isEmpty() && Now() - NextAllowedTime_UpdateNetworkNeighbourhood >= 60000) {
      NextAllowedTime_UpdateNetworkNeighbourhood = Now();
      UpdateStatus(true);
      hit = search();
    }
    if (!hit.isEmpty()) result = hit;
  }
  return RemoveComputerDescription(result);
}

QString TORV_LANConnectionManager::RemoveComputerDescription(const QString& HostNameWithDescription) {
  QString s = HostNameWithDescription.toUpper();
  const qsizetype open = s.lastIndexOf(u'(');
  const qsizetype close = s.lastIndexOf(u')');
  if (open >= 0 && close > open) s = s.mid(open + 1, close - open - 1);
  const qsizetype dot = s.indexOf(u'.');
  auto letter = [](QChar c) { return c >= u'A' && c <= u'Z'; };
  if (dot >= 1 && dot < s.size() - 1 && letter(s[dot - 1]) && letter(s[dot + 1])) s = s.left(dot);
  return s;
}

QString TORV_LANConnectionManager::CompleteStatusString(const TLANTransportState& Transport, int ClientDelayMS,
                                                        bool aStretchOutputToScreen, bool aSyncToPCClockNoAudio,
                                                        int aSyncMode_NETClient) {
  // The delay goes from ms to the 100 ns units of the position: 40 ms becomes 400000. It is
  // widened before the multiplication because 300000 ms would already exceed 32 bits. The fields
  // have no names, so their order is the format.
  return QStringLiteral("CS") + QString::number(Transport.Status) + u';' + QString::number(Transport.Position) +
         u';' + QString::number(int64_t(ClientDelayMS) * 10000) + u';' + lan::FixedRateText(Transport.Rate) + u';' +
         DateTimeToStrProgram(QDateTime::currentDateTime()) + u';' + lan::BoolText(aStretchOutputToScreen) + u';' +
         lan::BoolText(aSyncToPCClockNoAudio) + u';' + QString::number(aSyncMode_NETClient) + u';';
}

// Meant to be called again and again; at most one request is open at a time. A lost connection
// clears the open request, so an answer arriving after a reconnect is not matched to it.
QString TORV_LANConnectionManager::LiveClockStreams_CheckRequestSync(bool SocketIsConnected) {
  const int64_t now = Now();
  if (!SocketIsConnected) {
    FLiveClocksSync_PingRequestTime = 0;
    FLiveClocksSync_PingRequestOutstanding = false;
    return QString();
  }
  // Counted from the sending of the last request, not from its answer: one sent at 5000 and
  // answered at 5040 is followed by the next from 6001 on.
  if (!FLiveClocksSync_PingRequestOutstanding && now - FLiveClocksSync_PingRequestTime > 1000) {
    FLiveClocksSync_PingRequestOutstanding = true;
    FLiveClocksSync_PingRequestTime = now;
    ++FLiveClocksSync_PingRequestID;
    return lan::Message(u"^Request_LiveClockStreamTimes=", QString::number(FLiveClocksSync_PingRequestID));
  }
  // An answer missing for more than 10 seconds is given up and the ping becomes unknown (-1). The
  // zeroed time lets the next call send a new request without the one-second wait.
  if (FLiveClocksSync_PingRequestOutstanding && now - FLiveClocksSync_PingRequestTime > 10000) {
    FLiveClocksSync_PingRequestOutstanding = false;
    FLiveClocksSync_PingRequestTime = 0;
    FLiveClocksSync_Ping = -1;
  }
  return QString();
}

QString TORV_LANConnectionManager::LiveClockStreams_SyncString(const QString& RequestParams,
                                                               const ILANLiveClocks& Clocks) {
  // The request's number goes back unchanged, as the client compares it with its own. Two clocks
  // answering request 7 give "7;2;" and then position and rate for each.
  QString text = RequestParams.trimmed() + u';' + QString::number(Clocks.Count()) + u';';
  for (int i = 0; i < Clocks.Count(); ++i)
    text += QString::number(Clocks.Position(i)) + u';' + lan::FloatText(Clocks.SpeedRate(i)) + u';';
  return lan::Message(u"^Deliver_LiveClockStreamTimes=", text);
}

bool TORV_LANConnectionManager::LiveClockStreams_EvaluateSyncString(QString Params, ILANLiveClocks& Clocks) {
  if (!FLiveClocksSync_PingRequestOutstanding) return false;
  // Cleared before the checks, so an answer that fails them still uses up the request and a second
  // copy of it is ignored.
  FLiveClocksSync_PingRequestOutstanding = false;
  const int64_t now = Now();
  const int64_t rtt = now - FLiveClocksSync_PingRequestTime;
  FLiveClocksSync_Ping = int32_t(std::clamp<int64_t>(rtt, INT32_MIN, INT32_MAX));
  bool ok = false;
  // Positions that took a second or more to arrive are too old to steer by. The ping is already
  // stored, so it still shows the slow connection.
  if (rtt < 0 || rtt >= 1000) return false;
  // The number rejects a late answer to a request that was given up after another has been sent.
  if (lan::ExtractToNextSpacer_A(Params, true).toInt(&ok) != FLiveClocksSync_PingRequestID || !ok) return false;
  const int n = lan::ExtractToNextSpacer_A(Params, true).toInt(&ok);
  if (!ok || n != Clocks.Count()) return false;
  struct Row { int64_t limit; double factor; };
  // Limits in ms of error with the speed factor for each, largest first; the first limit exceeded
  // decides. 600 gives 1.5, 300 gives 1.2, and 4 or less gives 1.0025.
  static constexpr Row kRows[] = {{1000, 2}, {500, 1.5}, {100, 1.2}, {50, 1.1}, {10, 1.01}, {4, 1.005}};
  bool handled = false;
  // Stops at the announced count, so fields without ";" cannot loop.
  for (int i = 0; i < n; ++i) {
    bool okP = false, okR = false;
    const int64_t p = lan::ExtractToNextSpacer_A(Params, true).toLongLong(&okP);
    const double r = lan::ExtractToNextSpacer_A(Params, true).toDouble(&okR);
    if (!okP || !okR) break;
    handled = true;
    Clocks.SetServerSpeedRate(i, r);
    // The difference in ms, positive when this client is ahead of the server.
    const int64_t d = (Clocks.Position(i) - p) / 10000;
    float s = float(Clocks.SpeedRate(i));
    // Keeps the divisor below away from zero for a stopped or nearly stopped stream, with its sign
    // preserved.
    if (s >= 0 && s < 0.0001f) s = 0.0001f;
    if (s < 0 && s > -0.0001f) s = -0.0001f;
    // The difference as running time at the stream's present speed: 300 ms ahead at rate 1.5 is
    // 200 ms.
    const int64_t e = int64_t(double(d) / double(s));
    // More than two seconds apart is too far to catch up by speed, so the stream jumps to the
    // server's position and its rate stays as it is.
    if (d > 2000 || d < -2000) {
      Clocks.SetPosition(i, p);
      continue;
    }
    auto factor = [&](int64_t size) {
      for (const Row& row : kRows)
        if (size > row.limit) return row.factor;
      return 1.0025;
    };
    // An error within twice the round trip may come from the message's travel time and is not
    // acted on. With a round trip of 40 ms, 300 ms behind at rate 1 gives e = -300, below -80, so
    // the stream runs at 1.2 times the server's rate. The time-out ends the correction after two
    // seconds if no further answer does.
    if (e < -2 && e < -2 * rtt) {
      Clocks.SetSpeedRate(i, r * factor(-e));
      Clocks.SetResyncTimeOut(i, now + 2000);
    } else if (e > 2 && e > 2 * rtt) {
      Clocks.SetSpeedRate(i, r / factor(e));
      // Close enough: back to the server's rate with no correction pending. An error of 20 ms or
      // more but within twice the round trip reaches none of the branches and leaves a running
      // correction alone.
      Clocks.SetResyncTimeOut(i, now + 2000);
    } else if (e >= -19 && e <= 19) {
      Clocks.SetSpeedRate(i, r);
      Clocks.SetResyncTimeOut(i, 0);
    }
  }
  // True once one stream has been read, even if a later field did not convert; streams handled
  // before that point keep their new values.
  return handled;
}

QString TORV_LANConnectionManager::DevicesONOFFStatusText(const std::array<bool, kDevicesStatusCount>& Flags) {
  QString text;
  text.reserve(kDevicesStatusCount * 3);
  for (bool f : Flags) text += lan::BoolText(f) + u';';
  return text;
}

QString TORV_LANConnectionManager::BuildMultiheadConfigurationString(
    TQMT_MultiAdapterPresentationConfiguration_Preset& Preset, const std::vector<int>& Heads, const QString& HeadsText) {
  const int available = Preset.GetAdaptersCount();
  // With no heads asked for, or none in the preset, the count is 0, which the receiving side takes
  // as multi-head off. The loop below then does not run, so the clamp never sees an upper bound of
  // -1.
  const int n = std::min<int>(int(Heads.size()), available);
  QString text = QStringLiteral("[#Name:(") + HeadsText + QStringLiteral(") of ") + Preset.GetName() +
                 QStringLiteral("#NumHeads:") + QString::number(n) + u'#' + Preset.PresetMainConfigToString();
  for (int i = 0; i < n; ++i) text += Preset.AdapterConfigToString(std::clamp(Heads[size_t(i)], 0, available - 1));
  return lan::Message(u"^SendHeadConfig=", text + u']');
}

bool TORV_LANConnectionManager::EvaluateMultiheadConfigurationString(const QString& Text, bool CalledFromClient,
                                                                     ILANMultiheadTarget& Target) {
  // The closing bracket shows that the text arrived complete. The flag turns away a second call
  // made while Target is still applying the first one.
  if (FEvaluateMultiheadRekursion || Text.indexOf(u']', 1) < 0) return false;
  FEvaluateMultiheadRekursion = true;
  // Clears the flag on every way out, including the many early returns; left set, it would block
  // all later configurations.
  struct TReset {
    bool& Flag;
    ~TReset() { Flag = false; }
  } reset{FEvaluateMultiheadRekursion};
  const QString nameTag = QStringLiteral("#Name:"), countTag = QStringLiteral("#NumHeads:");
  const qsizetype name = Text.indexOf(nameTag), count = Text.indexOf(countTag);
  // Also catches a missing "#NumHeads:", whose index -1 is below that of the name.
  if (name < 0 || count < name) return false;
  const QString heads = Text.mid(name + nameTag.size(), count - name - nameTag.size());
  const qsizetype hash = Text.indexOf(u'#', count + countTag.size());
  if (hash < 0) return false;
  bool ok = false;
  // From "#Name:(1,2) of Show#NumHeads:2#" this takes 2, and heads above is "(1,2) of Show".
  int n = Text.mid(count + countTag.size(), hash - count - countTag.size()).trimmed().toInt(&ok);
  if (!ok) return false;
  // Bounds the heads a received text can ask for; a negative count becomes 0 and so switches
  // multi-head off.
  n = std::clamp(n, 0, 100);
  QString rest = Text.mid(hash + 1);
  // Filled apart from the current set-up, so a fault in any head returns before Target has been
  // touched.
  auto preset = std::make_unique<TQMT_MultiAdapterPresentationConfiguration_Preset>(nullptr);
  preset->FORVLANClientMode = CalledFromClient;
  preset->FORVLANServerMode = !CalledFromClient;
  // The main part comes before the heads, in the order BuildMultiheadConfigurationString writes
  // them, and must be readable even when the count is 0.
  if (!preset->StringToPresetMainConfig(rest)) return false;
  if (n == 0) return Target.MultiheadOff();
  preset->SetName(QStringLiteral("ORV-NET client head"));
  preset->SetDescriptionText(QStringList{heads});
  preset->SetAdaptersCount(n);
  for (int i = 0; i < n; ++i)
    if (!preset->StringToAdapterConfig(i, rest)) return false;
  // A name that would leave the client's folders maps to empty: that head shows no warp or mask.
  auto map = [this](QString& Name, const QString& Ending) {
    if (Name.isEmpty()) return;
    // Server names may carry either separator.
    const qsizetype folder = std::max(Name.lastIndexOf(u'/'), Name.lastIndexOf(u'\\'));
    const qsizetype dot = Name.lastIndexOf(u'.');
    // Cuts an ending only if the dot belongs to the file name: in "show.v2/left" the dot lies
    // before the separator and stays.
    if (dot > folder) Name.truncate(dot);
    Name = AdjustFileNameToDUDEVOPath(Name + Ending, true, true);
  };
  for (int i = 0; i < n; ++i) {
    TQMT_SingleAdapterPresentationConfiguration* head = preset->GetAdapterConfig(i);
    if (!head) return false;
    map(head->WarpName, FileType_ORV_Warp.Ending);
    for (size_t a = 0; a < head->SoftedgeMaskName.size(); ++a) {
      // Names are mapped just for soft edges in use, which also avoids creating folders for the
      // others.
      if (!head->Resulting_SoftedgeArea[a]) continue;
      if (head->SoftedgeMaskWarpEnabled[a]) map(head->SoftedgeMaskWarpName[a], FileType_ORV_Softedge_warp.Ending);
      map(head->SoftedgeMaskName[a], FileType_ORV_Softedge_mask.Ending);
    }
  }
  return Target.ApplyPreset(*preset);
}

namespace {
// The transport's control track, whose switch is the devices status' second field.
IGMM_ControlManager* TransportControlManager() {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  return gmm ? gmm->ControlManager() : nullptr;
}
}  // namespace

// Index 0 is the global device, 1 the control track, 2 to 301 the object devices and 302 to 309
// the mixer addresses: object device 5 is at 7, mixer address 7 at 309. A device or control track
// that is not there reads as enabled. The last eight have the opposite sense, true meaning muted,
// and read false without a mixer.
std::array<bool, TORV_LANConnectionManager::kDevicesStatusCount> ReadProgramDevicesStatus() {
  std::array<bool, TORV_LANConnectionManager::kDevicesStatusCount> flags{};
  flags.fill(true);
  if (TLumaVISOManager* engine = GlobalLumaVISOManager.load()) {
    if (TLumaVISO_GlobalDevice* g = engine->GetLumaVISO_GlobalDevice(0)) flags[0] = g->GetEnabled();
    for (int a = 0; a < 300; ++a)
      if (TLumaVISO_ObjectDevice* d = engine->ObjectDevice(a)) flags[size_t(2 + a)] = d->GetEnabled();
  }
  if (IGMM_ControlManager* control = TransportControlManager()) flags[1] = control->Settings().Enabled;
  TWaveMixer* mixer = GlobalWaveMixer();
  for (int a = 0; a < 8; ++a) flags[size_t(302 + a)] = mixer && mixer->MutedForAddress(a);
  return flags;
}

void ApplyProgramDevicesStatus(const std::array<bool, TORV_LANConnectionManager::kDevicesStatusCount>& Flags) {
  // The present state is read once at the start, so that devices already in the wanted state are
  // not switched again.
  const auto now = ReadProgramDevicesStatus();
  if (TLumaVISOManager* engine = GlobalLumaVISOManager.load()) {
    if (TLumaVISO_GlobalDevice* g = engine->GetLumaVISO_GlobalDevice(0); g && Flags[0] != now[0]) g->SetEnabled(Flags[0]);
    for (int a = 0; a < 300; ++a) {
      const size_t i = size_t(2 + a);
      if (TLumaVISO_ObjectDevice* d = engine->ObjectDevice(a); d && Flags[i] != now[i]) d->SetEnabled(Flags[i]);
    }
  }
  if (IGMM_ControlManager* control = TransportControlManager(); control && Flags[1] != now[1]) {
    // The settings are written back as a whole, so they are read first and just the switch is
    // changed.
    TControlManagerSettings settings = control->Settings();
    settings.Enabled = Flags[1];
    control->SetSettings(settings);
  }
  if (TWaveMixer* mixer = GlobalWaveMixer())
    for (int a = 0; a < 8; ++a)
      if (Flags[size_t(302 + a)] != now[size_t(302 + a)]) mixer->SetMutedForAddress(a, Flags[size_t(302 + a)]);
}

void TORV_LANConnectionManager::EvaluateDevicesONOFFStatusText(QString Text,
                                                                std::array<bool, kDevicesStatusCount>& Flags) {
  for (bool& flag : Flags) {
    if (Text.isEmpty()) break;
    flag = lan::TextToBool(lan::ExtractToNextSpacer_A(Text, true), flag);
  }
}

bool TORV_LANConnectionManager::EvaluateFullscreenResolutionText(QString Text, int& CurrentIndex, QStringList& Modes) {
  Modes.clear();
  bool ok = false;
  const int index = lan::ExtractToNextSpacer_A(Text, true).trimmed().toInt(&ok);
  if (!ok) return false;
  // Set only after the index has converted, so on failure the caller's value stays.
  CurrentIndex = index;
  // A field without ";" is taken once and empties the text, so the loop ends.
  while (!Text.isEmpty()) {
    const QString mode = lan::ExtractToNextSpacer_A(Text, true);
    if (mode.isEmpty()) break;
    Modes << mode;
  }
  return true;
}

// An empty argument stays empty after cleaning and selects the program's default folder for that
// kind of file.
void TORV_LANConnectionManager::SetClientFolders(const QString& Projects, const QString& Warp, const QString& Mask) {
  FProjectsFolder = QDir::cleanPath(Projects);
  FWarpFolder = QDir::cleanPath(Warp);
  FMaskFolder = QDir::cleanPath(Mask);
}

QString TORV_LANConnectionManager::ProjectsFolder() const {
  return FProjectsFolder.isEmpty() ? QDir::cleanPath(ClientProjectsFolder) : FProjectsFolder;
}

QString TORV_LANConnectionManager::RefuseName(const QString& Name) {
  Log(QStringLiteral("Refused LAN file name outside the client folder [") + lan::CutForLog(Name) + u']');
  return QString();
}

// Project, warp and mask files lose their server path and go by plain name into their own folder.
// Other files keep the path below a folder named after the drive: "D:\Media\a.wav" becomes
// "[_D_]/Media/a.wav" in the projects folder. A relative name with folders is refused unless
// AdjustAnyway is set. An empty result means refused or no directory, so callers must test for it.
QString TORV_LANConnectionManager::AdjustFileNameToDUDEVOPath(const QString& aFileName, bool AdjustAnyway,
                                                              bool CreateFolderIfNotExist) {
  if (aFileName.isEmpty()) return aFileName;
  const QString projects = ProjectsFolder();
  // A zero character would end the name early in the system's file calls, so the file opened would
  // not be the one checked.
  if (projects.isEmpty() || HasDotDot(aFileName) || aFileName.contains(QChar(0))) return RefuseName(aFileName);
  QString folder = projects;
  QString result;
  const QString plain = PlainFileName(aFileName);
  const bool slashPath = aFileName.startsWith(u'/') || aFileName.startsWith(u'\\');
  if (IsProjectFile(aFileName, true)) {
    result = projects + u'/' + plain;
  } else if (IsWarpFile(aFileName)) {
    folder = FWarpFolder.isEmpty() ? QDir::cleanPath(WarpPresetsFolder) : FWarpFolder;
    result = folder + u'/' + plain;
  } else if (IsSoftedgeMaskFile(aFileName)) {
    folder = FMaskFolder.isEmpty() ? QDir::cleanPath(SoftedgeMaskPresetsFolder) : FMaskFolder;
    result = folder + u'/' + plain;
  } else if (AdjustAnyway || aFileName.contains(u':') || slashPath) {
    QString name = aFileName;
    name.replace(u'\\', u'/');
    const qsizetype open = name.indexOf(QStringLiteral("[_"));
    // The name already carries a drive folder, so it is taken from there on; mapping it once more
    // would nest a second one inside the first.
    if (open >= 0 && name.indexOf(QStringLiteral("_]"), open + 2) > open) {
      result = projects + u'/' + name.mid(open);
    } else {
      // Drive text before ":", its unsafe characters removed; a drive-less path keeps an empty drive.
      QString drive;
      QString rest = name;
      const qsizetype colon = name.indexOf(u':');
      if (colon >= 0) {
        drive = name.left(colon);
        rest = name.mid(colon + 1);
        // Removing the slashes as well keeps the drive text a single folder name.
        for (QChar c : QStringLiteral("*/:<>?\\|")) drive.remove(c);
      }
      const QString prefix = projects + u'/';
      // A path already in the projects folder gives up that prefix, so the folder is not repeated
      // inside itself. With projects "/p", "/p/show/a.wav" becomes "/p/[__]/show/a.wav".
      if (rest.startsWith(prefix, Qt::CaseInsensitive)) rest = rest.mid(prefix.size());
      if (!rest.startsWith(u'/')) rest.prepend(u'/');
      result = projects + QStringLiteral("/[_") + drive + QStringLiteral("_]") + rest;
    }
  } else {
    // A relative name: only a plain file name is taken as it stands.
    return plain == aFileName ? aFileName : RefuseName(aFileName);
  }
  result = QDir::cleanPath(result);
  // An unset warp or mask folder must not put the file into the file system's root.
  if (plain.isEmpty() || folder.isEmpty() || !StaysInside(result, folder)) return RefuseName(aFileName);
  if (CreateFolderIfNotExist) {
    const QString dir = QFileInfo(result).path();
    if (!QDir().mkpath(dir)) {
      Log(QStringLiteral("Could not create directory: \n") + dir);
      return QString();
    }
    // Tested again because the directories exist now: the check resolves links along the whole
    // directory path, where before it could only append the missing parts as text.
    if (!StaysInside(result, folder)) return RefuseName(aFileName);
  }
  return result;
}

// Reverses the drive folder form: "/p/[_D_]/Media/a.wav" gives "D:\Media\a.wav", and an empty
// drive gives back a path with forward slashes. Project, warp and mask names carry no such mark
// and return unchanged, as their server folder was not kept.
QString TORV_LANConnectionManager::AdjustFileNameFromDUDEVOPath(const QString& aFileName) {
  const qsizetype open = aFileName.indexOf(QStringLiteral("[_"));
  if (open < 0) return aFileName;
  const qsizetype close = aFileName.indexOf(QStringLiteral("_]"), open + 2);
  if (close < 0) return aFileName;
  const QString drive = aFileName.mid(open + 2, close - open - 2);
  QString rest = aFileName.mid(close + 2);
  if (drive.isEmpty()) return rest.replace(u'\\', u'/');
  return drive + u':' + rest.replace(u'/', u'\\');
}

// Creation is not locked, which relies on use from the main thread. After
// Free_ORV_LANConnectionManager old pointers are invalid, and the next call makes a new manager
// with empty caches and a new start time.
TORV_LANConnectionManager* Get_ORV_LANConnectionManager() {
  if (!g_Manager) g_Manager = std::make_unique<TORV_LANConnectionManager>();
  return g_Manager.get();
}

void Free_ORV_LANConnectionManager() { g_Manager.reset(); }

namespace {
// True when an enter hook was there to call, so that removal calls the leave hook to match,
// whatever enter returned.
bool g_LANEntered = false;
// True when the enter hook reported the first entry; that install makes the manager, and its
// removal frees it.
bool g_LANFirst = false;

// The TCP/IP client frames' host boxes list the computers this manager knows.
QStringList NetworkComputers(bool Refresh) {
  TORV_LANConnectionManager* m = Get_ORV_LANConnectionManager();
  // Forces a full read, so the caller waits until the hosts have been looked up.
  if (Refresh) m->UpdateStatus(true);
  return m->GetAvailableComputers();
}
}  // namespace

void InstallLANGroupHooks() {
  SetRemoteNetworkComputersHook(&NetworkComputers);
  InstallLANServerTransportHook();
  InstallLANClientHooks();
  SetLANServedFiles(&ProgramLANServedFiles());
  const TStartupManagerStepHook enter = StartupManagerEnterHook();
  g_LANEntered = enter != nullptr;
  g_LANFirst = enter && enter(QStringLiteral("FORV_LANConnectionManager"));
  // Later entries share the hooks set above but do not log the name and address again.
  if (!g_LANFirst) return;
  TORV_LANConnectionManager* m = Get_ORV_LANConnectionManager();
  Log(QStringLiteral("LAN group computer [") + m->ComputerName() + QStringLiteral("] address [") + m->ComputerIP() +
      u']');
}

void RemoveLANGroupHooks() {
  // The hooks go first: a host list request arriving after the manager was freed would make a new
  // one through Get_ORV_LANConnectionManager.
  SetRemoteNetworkComputersHook(nullptr);
  RemoveLANServerTransportHook();
  RemoveLANClientHooks();
  SetLANServedFiles(nullptr);
  if (g_LANFirst) Free_ORV_LANConnectionManager();
  if (g_LANEntered)
    if (const TStartupManagerStepHook leave = StartupManagerLeaveHook()) leave(QStringLiteral("FORV_LANConnectionManager"));
  // Cleared so that a second removal neither frees the manager nor calls the leave hook again.
  g_LANEntered = g_LANFirst = false;
}
