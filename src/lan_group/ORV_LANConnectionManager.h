#pragma once
// The LAN group's one service object: this computer's name and address, the network
// neighbourhood, name and address look-ups, the shared message texts (complete status,
// live-clock times) and the mapping of a server's file names into this client's folders.
// Main thread.

#include <QString>
#include <QByteArray>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TNetworkNeighborhood;
class TQMT_MultiAdapterPresentationConfiguration_Preset;

// The transport's live clock streams as the live-clock sync sees them; the transport implements
// it, tests a fake. Positions in 100 ns units, times of the program clock in ms.
struct ILANLiveClocks {
  virtual ~ILANLiveClocks() = default;
  virtual int Count() const = 0;
  virtual int64_t Position(int Index) const = 0;
  virtual double SpeedRate(int Index) const = 0;
  virtual void SetPosition(int Index, int64_t Position) = 0;
  virtual void SetSpeedRate(int Index, double Rate) = 0;
  virtual void SetServerSpeedRate(int Index, double Rate) = 0;
  // 0 clears it; after it the stream returns to the server's rate.
  virtual void SetResyncTimeOut(int Index, int64_t TimeMS) = 0;
  // Every stream whose resync time has come takes the server's rate again.
  virtual void EndResyncs(int64_t NowMS) { (void)NowMS; }
};

// Where a received head configuration goes: the renderer's multi-head set-up in the program,
// a fake in tests.
struct ILANMultiheadTarget {
  virtual ~ILANMultiheadTarget() = default;
  // Preset (marked as received from a server) becomes the current one; true when it did.
  virtual bool ApplyPreset(TQMT_MultiAdapterPresentationConfiguration_Preset& Preset) = 0;
  virtual bool MultiheadOff() = 0;
};

// The transport's state as the complete status carries it.
struct TLANTransportState {
  int Status = 0;         // 0 closed, 1 stopped, 2 paused, 3 playing, 4 recording
  int64_t Position = 0;   // 100 ns
  double Rate = 1.0;
};

class TORV_LANConnectionManager {
 public:
  TORV_LANConnectionManager();
  ~TORV_LANConnectionManager();
  TORV_LANConnectionManager(const TORV_LANConnectionManager&) = delete;
  TORV_LANConnectionManager& operator=(const TORV_LANConnectionManager&) = delete;

  // Host name to its first '.', upper case; read once.
  QString ComputerName();
  // Resolved once; empty (and retried next time) while the name does not resolve.
  QString ComputerIP();
  void UpdateStatus(bool ForceGetNetwork);
  QStringList GetAvailableComputers();
  QStringList GetAvailableComputerIPs();
  bool NetworkAvailable() const;

  QString HostNameToHostIP(const QString& HostName, bool TryUpdateNetworkNeighbourhoodIfFailed);
  QString IPToHostName(const QString& HostIP, bool TryUpdateNetworkNeighbourhoodIfFailed);
  static QString RemoveComputerDescription(const QString& HostNameWithDescription);

  // The program's start time as date-time text, taken when the manager was made.
  QString ServerSessionDataText() const { return FStartTimeText; }

  static QString CompleteStatusString(const TLANTransportState& Transport, int ClientDelayMS,
                                      bool aStretchOutputToScreen, bool aSyncToPCClockNoAudio, int aSyncMode_NETClient);

  // Live-clock sync of a client: the request to send now, or empty.
  QString LiveClockStreams_CheckRequestSync(bool SocketIsConnected);
  // "^Deliver_LiveClockStreamTimes=" answer to a request's parameter text.
  static QString LiveClockStreams_SyncString(const QString& RequestParams, const ILANLiveClocks& Clocks);
  bool LiveClockStreams_EvaluateSyncString(QString Params, ILANLiveClocks& Clocks);
  int32_t LiveClocksSync_Ping() const { return FLiveClocksSync_Ping; }

  // "^DeliverDeviceEnabledStatus=": the global device, the control track, the 300 object
  // devices and the 8 mixer mutes, each followed by ";".
  static constexpr int kDevicesStatusCount = 310;
  static QString DevicesONOFFStatusText(const std::array<bool, kDevicesStatusCount>& Flags);
  // One entry per field in that order; a missing or non-boolean field keeps Flags' value.
  // Reads at most the 310 fields, whatever the text holds.
  static void EvaluateDevicesONOFFStatusText(QString Text, std::array<bool, kDevicesStatusCount>& Flags);
  // "^SendHeadConfig=" for a client showing Heads (head numbers of Preset; HeadsText their short
  // form): at most the preset's head count of head texts, a number beyond the preset taking its
  // last head.
  static QString BuildMultiheadConfigurationString(TQMT_MultiAdapterPresentationConfiguration_Preset& Preset,
                                                   const std::vector<int>& Heads, const QString& HeadsText);
  // Applies a received "^SendHeadConfig=" text: "#NumHeads:" 0 switches multi-head off, else a
  // preset of that many heads is read whole (warp and mask names mapped into the client's
  // folders) and handed to Target. False, nothing changed, on any fault or while one runs.
  bool EvaluateMultiheadConfigurationString(const QString& Text, bool CalledFromClient, ILANMultiheadTarget& Target);
  bool EvaluateMultiheadConfigurationStringInProgress() const { return FEvaluateMultiheadRekursion; }
  // Current index, then one description per mode up to the first empty field; a last field
  // without ";" ends the list. False (list empty) when the index does not convert.
  static bool EvaluateFullscreenResolutionText(QString Text, int& CurrentIndex, QStringList& Modes);

  // Client folders (default: the program's client projects, warp and mask folders).
  void SetClientFolders(const QString& Projects, const QString& Warp, const QString& Mask);
  // The local name of a server file name, always inside the client's folders; empty (logged)
  // for a name that would leave them.
  QString AdjustFileNameToDUDEVOPath(const QString& aFileName, bool AdjustAnyway, bool CreateFolderIfNotExist);
  static QString AdjustFileNameFromDUDEVOPath(const QString& aFileName);

  // The clock the manager reads (tests drive it).
  using TClock = int64_t (*)();
  void SetClockForTest(TClock Clock) { FClock = Clock; }

 private:
  int64_t Now() const;
  QString ProjectsFolder() const;
  QString RefuseName(const QString& Name);

  std::unique_ptr<TNetworkNeighborhood> N;
  QStringList FAvailableComputers;
  QStringList FAvailableComputerIPs;
  int64_t NextAllowedTime_UpdateNetworkNeighbourhood = 0;
  bool FNeighbourhoodRead = false;
  QString FComputerName;
  QString FComputerIP;
  int32_t FLiveClocksSync_PingRequestID = 0;
  bool FLiveClocksSync_PingRequestOutstanding = false;
  int64_t FLiveClocksSync_PingRequestTime = 0;
  int32_t FLiveClocksSync_Ping = -1;
  QString FProjectsFolder, FWarpFolder, FMaskFolder;
  QString FStartTimeText;
  TClock FClock = nullptr;
  bool FEvaluateMultiheadRekursion = false;
};

// The program's devices in the order of the devices status (the global device, the control
// track's switch, the object devices, the mixer's mutes): read, and applied where a flag differs.
std::array<bool, TORV_LANConnectionManager::kDevicesStatusCount> ReadProgramDevicesStatus();
void ApplyProgramDevicesStatus(const std::array<bool, TORV_LANConnectionManager::kDevicesStatusCount>& Flags);

namespace lan {
inline constexpr qsizetype kMaxNeighbourTableBytes = 1024 * 1024;
inline constexpr qsizetype kMaxNeighbourHosts = 1024;
// The addresses of the complete IPv4 entries of a neighbour table in the kernel's text form
// (a header line, then address, hardware type, flags, hardware address, mask, device).
QStringList NeighbourTableHosts(const QByteArray& Table);
}  // namespace lan

// Tests point the neighbourhood at their own neighbour table; empty: the kernel's.
void SetNeighbourTableForTest(const QString& Path);

// The one instance, made on the first call; freed by the start-up's remove.
TORV_LANConnectionManager* Get_ORV_LANConnectionManager();
void Free_ORV_LANConnectionManager();

// Wiring: the first instance makes the manager at start and logs its name and address once.
void InstallLANGroupHooks();
void RemoveLANGroupHooks();
