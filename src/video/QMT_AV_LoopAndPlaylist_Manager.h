#pragma once
// The live players of the object addresses and what reaches them from outside: the triggers of
// remote and capture-input commands, the LAN group's four messages (sent and, checked, applied),
// the ownership of each player's broadcast, and the web remote's live-player text.

#include "video/QMT_AV_LoopAndPlaylist_Player.h"
#include "video/QMT_LiveStreamMessages.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <shared_mutex>
#include <vector>

// The loop players; not owned unless removed with freeing or destroyed with the list.
class TQMT_AV_LoopAndPlaylistPlayerlist {
 public:
  TQMT_AV_LoopAndPlaylistPlayerlist() = default;
  ~TQMT_AV_LoopAndPlaylistPlayerlist();
  TQMT_AV_LoopAndPlaylistPlayerlist(const TQMT_AV_LoopAndPlaylistPlayerlist&) = delete;
  TQMT_AV_LoopAndPlaylistPlayerlist& operator=(const TQMT_AV_LoopAndPlaylistPlayerlist&) = delete;

  void AddPlayer(TQMT_AV_LoopAndPlaylist_Player* Player);
  // With FreePlayer the player is freed whether it was listed or not.
  bool RemovePlayer(TQMT_AV_LoopAndPlaylist_Player* Player, bool FreePlayer);
  bool FindPlayer(TQMT_AV_LoopAndPlaylist_Player* Player);
  int32_t Count();
  // Calls F for every player in list order under the read lock; F returns false to stop.
  template <class TF>
  void ForEach(TF&& F) {
    std::shared_lock l(FLock);
    for (TQMT_AV_LoopAndPlaylist_Player* p : FList)
      if (!F(*p)) break;
  }

 private:
  std::shared_mutex FLock;
  std::vector<TQMT_AV_LoopAndPlaylist_Player*> FList;
};

// How the live players reach the LAN-group windows and the transport's time text.
struct IQMT_LivePlayersLink {
  virtual ~IQMT_LivePlayersLink() = default;
  // The LAN-group server window exists and its server is enabled.
  virtual bool ServerEnabled() { return false; }
  virtual void Send_CommandStrToClients(const QString& /*Text*/) {}
  // The client window is connected in slave mode to a server on another computer.
  virtual bool ClientConnectedInSlaveModeToOtherServer() { return false; }
  virtual void SendCommandString(const QString& /*Text*/) {}
  virtual int64_t ClockMS() = 0;
  virtual QString TimeText(int64_t Position) = 0;
  // The live-stream start the object device at Address remembers; -1: none.
  virtual int64_t LiveStreamStartZeit(int32_t /*Address*/) { return -1; }
};

class TQMT_LivePlayerServices {
 public:
  static constexpr int64_t kBroadcastOwnerSilenceMS = 6000;

  explicit TQMT_LivePlayerServices(IQMT_LivePlayersLink* Link);
  TQMT_LivePlayerServices(const TQMT_LivePlayerServices&) = delete;
  TQMT_LivePlayerServices& operator=(const TQMT_LivePlayerServices&) = delete;

  TQMT_AV_LoopAndPlaylistPlayerlist& Players() { return FPlayers; }

  bool TriggerStartForPlayerAtAddress(int32_t Address, int64_t TriggerStartPosition, int32_t FadeInTimeMS,
                                      bool CheckOnly, bool* PlayerAtAddressExists = nullptr,
                                      bool* PlayerAtAddressWasReallyTriggered = nullptr,
                                      int32_t Interactivity_ListID = 0, int32_t Interactivity_ListIndex = 0,
                                      bool Send = true);
  bool TriggerPauseForPlayerAtAddress(int32_t Address, int64_t TriggerPausePosition, int32_t FadeOutTimeMS,
                                      bool IsDUDEVOClientMode, bool Send = true);
  bool TriggerStopForPlayerAtAddress(int32_t Address, int64_t TriggerStopPosition, int32_t FadeOutTimeMS,
                                     bool Send = true);
  bool TriggerPlayPositionForPlayerAtAddress(int32_t Address, int64_t PlayPosition);
  bool TriggerPlayPositionRelativeForPlayerAtAddress(int32_t Address, int64_t Delta);
  // Every player at the address takes the whole state; a player elsewhere that started with the
  // object at Address takes its clock base. False outside 0..299.
  bool SetStreamBaseTimeForPlayerAtAddress(const TQMT_LiveStreamBaseTime& State);

  // Tag: the player's data tag; ClientID: the identified LAN connection, empty: this computer.
  // The first to use a tag keeps it while it sends; after 6000 ms of silence another takes it.
  bool DUDEVO_CheckForBroadcastFirstActiveClient(const QString& Tag, const QString& ClientID);

  // Every live player's rate moves by Offset; the last rate set, 1.0 without a player.
  double ChangeSpeed_ForFirst_AV_LoopAndPlaylist_Player(double Offset);

  // True when the text changed; Text becomes the current one in any case.
  bool ORVWeb_ChannelData_LivePlayers(QString& ResultData);

  // A player's own state, sent by the player's position computation (any thread).
  bool SendLiveStreamBaseTime(const TQMT_LiveStreamBaseTime& State);
  bool SendLiveStreamMessage(const QString& Text, bool AllowClientToSend, const QString& Tag, const QString& ClientID);

  // A message received by the LAN side. FromServer: over this client's connection to its server
  // (triggers and base times apply); else from the identified client connection ClientID, whose
  // base time applies only while it owns the player's tag. True: a checked live-stream message
  // the server may pass on to its other clients.
  bool ProcessReceivedMessage(const QString& Text, bool FromServer, const QString& ClientID);

  // The server's start for an address whose object is between two loads (no player) waits this
  // long for the next player there.
  static constexpr int64_t kHeldStartMS = 10'000;
  // A player was listed (its object loaded): a start held for its address reaches it.
  void PlayerAdded(TQMT_AV_LoopAndPlaylist_Player& Player);

 private:
  IQMT_LivePlayersLink* const FLink;
  TQMT_AV_LoopAndPlaylistPlayerlist FPlayers;
  struct TOwner {
    QString ID;
    int64_t TimeStamp = 0;
  };
  std::mutex FOwnersLock;
  std::map<QString, TOwner> FDUDEVO_BroadcastFirstActiveClients;
  struct THeldStart {
    TQMT_LiveStreamTrigger Trigger;
    int64_t ReceivedMS = 0;
  };
  std::mutex FHeldLock;
  std::map<int32_t, THeldStart> FHeldStarts;
};

// The running program's link (transport, visual engine, LAN-group windows) and its live clock 0.
std::unique_ptr<IQMT_LivePlayersLink> QMT_ProgramLivePlayersLink();
int64_t QMT_ProgramLiveClockNow();
// The loop players' environment in the program: live clock 0, the visual engine's position Vis,
// its object devices, and the services' LAN sending; Unload: the owner's unload of a player.
std::unique_ptr<IQMT_AV_LoopPlayerEnvironment> QMT_ProgramLoopPlayerEnvironment(
    TQMT_LivePlayerServices& Services, IQMT_LivePlayersLink& Link, const std::atomic<int64_t>& Vis,
    std::function<void(TQMT_AV_LoopAndPlaylist_Player&)> Unload);
