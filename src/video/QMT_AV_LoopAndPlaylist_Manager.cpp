/*
 * Keeps the list of live players and steers them by address, from local calls and from messages
 * between a server and its clients. A local trigger goes to the first player at the address and,
 * if wanted, is broadcast through SendLiveStreamMessage; ProcessReceivedMessage turns received
 * text back into such calls with sending switched off. For each stream address one sender at a
 * time holds the right to send, tracked by tag. A start that finds no player is held until
 * PlayerAdded hands it over. The player list, the senders and the held starts are guarded by
 * separate locks.
 */
#include "video/QMT_AV_LoopAndPlaylist_Manager.h"

#include "core/Globale_Definitionen_Log.h"

#include <algorithm>
#include <exception>

// The list owns the players still in it and deletes them here; a player taken out by RemovePlayer
// with FreePlayer false belongs to the caller.
TQMT_AV_LoopAndPlaylistPlayerlist::~TQMT_AV_LoopAndPlaylistPlayerlist() {
  std::unique_lock l(FLock);
  for (TQMT_AV_LoopAndPlaylist_Player* p : FList) delete p;
  FList.clear();
}

void TQMT_AV_LoopAndPlaylistPlayerlist::AddPlayer(TQMT_AV_LoopAndPlaylist_Player* Player) {
  if (!Player) return;
  std::unique_lock l(FLock);
  // A player entered twice would be deleted twice by the destructor, so a repeated call changes
  // nothing.
  if (std::find(FList.begin(), FList.end(), Player) == FList.end()) FList.push_back(Player);
}

// FreePlayer deletes the player even when it was not in the list; the result tells only whether it
// was listed.
bool TQMT_AV_LoopAndPlaylistPlayerlist::RemovePlayer(TQMT_AV_LoopAndPlaylist_Player* Player, bool FreePlayer) {
  bool listed = false;
  try {
    std::unique_lock l(FLock);
    auto it = std::find(FList.begin(), FList.end(), Player);
    listed = it != FList.end();
    if (listed) FList.erase(it);
  } catch (const std::exception& e) {
    LogEntry(QStringLiteral("TQMT_AV_LoopAndPlaylistPlayerlist.RemovePlayer() Exception: ") + QString::fromUtf8(e.what()));
  }
  // The list lock is released by now, so the player's destructor runs without it.
  if (FreePlayer) delete Player;
  return listed;
}

// Compares addresses and never touches the object, so the pointer may belong to a player that is
// already gone. The answer holds for the moment of the call, as the lock is released on return.
bool TQMT_AV_LoopAndPlaylistPlayerlist::FindPlayer(TQMT_AV_LoopAndPlaylist_Player* Player) {
  std::shared_lock l(FLock);
  return std::find(FList.begin(), FList.end(), Player) != FList.end();
}

int32_t TQMT_AV_LoopAndPlaylistPlayerlist::Count() {
  std::shared_lock l(FLock);
  return int32_t(FList.size());
}

// The methods below use Link without a check, so it must not be null and must stay valid as long
// as they are called.
TQMT_LivePlayerServices::TQMT_LivePlayerServices(IQMT_LivePlayersLink* Link) : FLink(Link) {}

bool TQMT_LivePlayerServices::TriggerStartForPlayerAtAddress(int32_t Address, int64_t TriggerStartPosition,
                                                             int32_t FadeInTimeMS, bool CheckOnly,
                                                             bool* PlayerAtAddressExists,
                                                             bool* PlayerAtAddressWasReallyTriggered,
                                                             int32_t Interactivity_ListID,
                                                             int32_t Interactivity_ListIndex, bool Send) {
  // Cleared first, so both flags are right even when no player has the address.
  if (PlayerAtAddressExists) *PlayerAtAddressExists = false;
  if (PlayerAtAddressWasReallyTriggered) *PlayerAtAddressWasReallyTriggered = false;
  bool result = false;
  FPlayers.ForEach([&](TQMT_AV_LoopAndPlaylist_Player& p) {
    // In these callbacks true goes on to the next player and false ends the walk, so a trigger
    // reaches the first player at the address and no other.
    if (p.UsedAddress() != Address) return true;
    if (PlayerAtAddressExists) *PlayerAtAddressExists = true;
    result = p.TriggerStart(TriggerStartPosition, FadeInTimeMS, CheckOnly, Interactivity_ListID,
                            Interactivity_ListIndex);
    // A mere check never counts as triggered, even if the player answers that it could start.
    if (PlayerAtAddressWasReallyTriggered) *PlayerAtAddressWasReallyTriggered = !CheckOnly && result;
    return false;
  });
  if (!CheckOnly && Send) {
    TQMT_LiveStreamTrigger t{Address, TriggerStartPosition, FadeInTimeMS, Interactivity_ListID,
                             Interactivity_ListIndex};
    // A broadcast alone makes the result true, even with no local player; callers that need to
    // know about the local one use the two flags. The empty client ID stands for this program
    // itself.
    if (SendLiveStreamMessage(QMT_LiveStreamTriggerStartMessage(t), false, QMT_LiveStreamDataTag(Address), {}))
      result = true;
  }
  return result;
}

bool TQMT_LivePlayerServices::TriggerPauseForPlayerAtAddress(int32_t Address, int64_t TriggerPausePosition,
                                                             int32_t FadeOutTimeMS, bool IsDUDEVOClientMode,
                                                             bool Send) {
  bool result = false;
  FPlayers.ForEach([&](TQMT_AV_LoopAndPlaylist_Player& p) {
    if (p.UsedAddress() != Address) return true;
    result = p.TriggerPause(TriggerPausePosition, FadeOutTimeMS, IsDUDEVOClientMode);
    return false;
  });
  // Passing false for AllowClientToSend keeps a connected client from forwarding the pause to its
  // server; the local player has been paused regardless.
  if (Send && SendLiveStreamMessage(QMT_LiveStreamTriggerPauseMessage({Address, TriggerPausePosition, FadeOutTimeMS}),
                                    false, QMT_LiveStreamDataTag(Address), {}))
    result = true;
  return result;
}

bool TQMT_LivePlayerServices::TriggerStopForPlayerAtAddress(int32_t Address, int64_t TriggerStopPosition,
                                                            int32_t FadeOutTimeMS, bool Send) {
  bool result = false;
  FPlayers.ForEach([&](TQMT_AV_LoopAndPlaylist_Player& p) {
    if (p.UsedAddress() != Address) return true;
    result = p.TriggerStop(TriggerStopPosition, FadeOutTimeMS);
    return false;
  });
  if (Send && SendLiveStreamMessage(QMT_LiveStreamTriggerStopMessage({Address, TriggerStopPosition, FadeOutTimeMS}),
                                    false, QMT_LiveStreamDataTag(Address), {}))
    result = true;
  return result;
}

// Acts on the local player only, nothing is sent. The result says that a player was found, not
// that it reached the position.
bool TQMT_LivePlayerServices::TriggerPlayPositionForPlayerAtAddress(int32_t Address, int64_t PlayPosition) {
  bool found = false;
  FPlayers.ForEach([&](TQMT_AV_LoopAndPlaylist_Player& p) {
    if (p.UsedAddress() != Address) return true;
    p.SetPlayPositionTotal(PlayPosition);
    found = true;
    return false;
  });
  return found;
}

bool TQMT_LivePlayerServices::TriggerPlayPositionRelativeForPlayerAtAddress(int32_t Address, int64_t Delta) {
  bool found = false;
  FPlayers.ForEach([&](TQMT_AV_LoopAndPlaylist_Player& p) {
    if (p.UsedAddress() != Address) return true;
    // Counts from the current position: at 5000 a Delta of -2000 asks for 3000. No limit is
    // applied here.
    p.SetPlayPositionTotal(p.PlayPositionTotal() + Delta);
    found = true;
    return false;
  });
  return found;
}

// Players at the address take over the whole state. Players at other addresses whose medium starts
// at the same position as this stream take just the clock pair, so that they run on the same time
// base. The result counts the first group alone.
bool TQMT_LivePlayerServices::SetStreamBaseTimeForPlayerAtAddress(const TQMT_LiveStreamBaseTime& State) {
  if (State.Address < 0 || State.Address >= kQMT_LivePlayerAddressCount) {
    LogEntry(QStringLiteral("Live stream: base time for address %1 dropped (outside 0..299)").arg(State.Address));
    return false;
  }
  // A negative value means that no start position is known and switches the second case off. The
  // range check above must come first, so that the link is asked for valid addresses only.
  const int64_t startedWith = FLink->LiveStreamStartZeit(State.Address);
  bool result = false;
  FPlayers.ForEach([&](TQMT_AV_LoopAndPlaylist_Player& p) {
    if (p.UsedAddress() == State.Address) {
      p.SetClientModeState(State);
      result = true;
    } else if (startedWith >= 0 && p.HasMedia() && p.Media().StartPos == startedWith) {
      p.SetClientModeBaseTime(State.LiveClockPosition, State.StreamBaseTime);
    }
    // Several players can be concerned, so this walk goes through the whole list.
    return true;
  });
  return result;
}

// Not a pure query: a granted call also makes the sender the owner of Tag and renews its time
// stamp. A refused call changes nothing, so a rival cannot prolong or shorten the owner's time.
bool TQMT_LivePlayerServices::DUDEVO_CheckForBroadcastFirstActiveClient(const QString& Tag, const QString& ClientID) {
  const int64_t now = FLink->ClockMS();
  std::scoped_lock l(FOwnersLock);
  auto it = FDUDEVO_BroadcastFirstActiveClients.find(Tag);
  if (it == FDUDEVO_BroadcastFirstActiveClients.end()) {
    FDUDEVO_BroadcastFirstActiveClients[Tag] = {ClientID, now};
    return true;
  }
  TOwner& o = it->second;
  // Three ways to get the tag: the program itself (empty ID) always does, the present owner keeps
  // it, and anyone else gets it after the owner has been silent for longer than the limit. A
  // silence of exactly the limit is still refused.
  if (ClientID.isEmpty() || ClientID.compare(o.ID, Qt::CaseInsensitive) == 0 ||
      now - o.TimeStamp > kBroadcastOwnerSilenceMS) {
    o = {ClientID, now};
    return true;
  }
  return false;
}

// Despite its name it changes every player in the list, adding Offset to each one's own rate, so
// differences between them remain. 1.0 with an Offset of 0.25 becomes 1.25. Returns the rate of
// the last player, or 1.0 for an empty list.
double TQMT_LivePlayerServices::ChangeSpeed_ForFirst_AV_LoopAndPlaylist_Player(double Offset) {
  double last = 1.0;
  FPlayers.ForEach([&](TQMT_AV_LoopAndPlaylist_Player& p) {
    last = p.PlaybackRate() + Offset;
    p.SetPlaybackRate(last);
    return true;
  });
  return last;
}

// ResultData is both input and output: the caller passes the text of the previous call, and the
// result tells whether it differs, ignoring case. With no player to show, the text becomes empty.
bool TQMT_LivePlayerServices::ORVWeb_ChannelData_LivePlayers(QString& ResultData) {
  QString text;
  FPlayers.ForEach([&](TQMT_AV_LoopAndPlaylist_Player& p) {
    if (p.HasMedia() && p.Media().LiveStreamShowInDUDEVO)
      text += QStringLiteral("<ID='D[%1]' playposition='").arg(p.UsedAddress()) + FLink->TimeText(p.PlayPositionTotal()) +
              QStringLiteral("'>");
    return true;
  });
  const bool changed = text.compare(ResultData, Qt::CaseInsensitive) != 0;
  ResultData = text;
  return changed;
}

bool TQMT_LivePlayerServices::SendLiveStreamBaseTime(const TQMT_LiveStreamBaseTime& State) {
  // Unlike the triggers, base times may also go from a client up to its server.
  return SendLiveStreamMessage(QMT_LiveStreamBaseTimeMessage(State), true, QMT_LiveStreamDataTag(State.Address), {});
}

// True means that this program, as server, broadcast the text. A client that hands it to its
// server still returns false. An empty Tag skips the ownership check.
bool TQMT_LivePlayerServices::SendLiveStreamMessage(const QString& Text, bool AllowClientToSend, const QString& Tag,
                                                    const QString& ClientID) {
  if (FLink->ServerEnabled()) {
    if (!Tag.isEmpty() && !DUDEVO_CheckForBroadcastFirstActiveClient(Tag, ClientID)) return false;
    FLink->Send_CommandStrToClients(Text);
    return true;
  }
  if (AllowClientToSend && FLink->ClientConnectedInSlaveModeToOtherServer()) FLink->SendCommandString(Text);
  return false;
}

bool TQMT_LivePlayerServices::ProcessReceivedMessage(const QString& Text, bool FromServer, const QString& ClientID) {
  const std::optional<TQMT_LiveStreamMessage> m = QMT_ReadLiveStreamMessage(Text);
  if (!m) return false;
  // The message kind decides which of the two parts is filled, so the address has to come from the
  // matching one.
  const int32_t address =
      m->Kind == TQMT_LiveStreamMessageKind::BaseTime ? m->BaseTime.Address : m->Trigger.Address;
  if (!FromServer) {
    // A client may only send the data of a stream it broadcasts first; triggers come from the
    // server alone.
    if (ClientID.isEmpty() || m->Kind != TQMT_LiveStreamMessageKind::BaseTime) {
      LogEntry(QStringLiteral("Live stream: a client's trigger for address %1 ignored").arg(address));
      return false;
    }
    // The tag is the same one the server uses for its own sending, so server and clients compete
    // for a single owner per address.
    if (!DUDEVO_CheckForBroadcastFirstActiveClient(QMT_LiveStreamDataTag(address), ClientID)) return false;
    // The message counts as processed even if no player matched, so this result is not passed on.
    SetStreamBaseTimeForPlayerAtAddress(m->BaseTime);
    return true;
  }
  const TQMT_LiveStreamTrigger& t = m->Trigger;
  switch (m->Kind) {
    case TQMT_LiveStreamMessageKind::BaseTime:
      SetStreamBaseTimeForPlayerAtAddress(m->BaseTime);
      break;
    case TQMT_LiveStreamMessageKind::TriggerStart: {
      bool exists = false, started = false;
      // Send is false in all the calls from here, otherwise a received trigger would be sent out
      // again.
      TriggerStartForPlayerAtAddress(t.Address, t.Position, t.FadeTimeMS, false, &exists, &started,
                                     t.Interactivity_ListID, t.Interactivity_ListIndex, false);
      if (!exists) {
        // Its object is loading again (a client's timeline jump): the next player takes it.
        std::scoped_lock l(FHeldLock);
        // One start is kept per address and a newer one replaces it. The time of receipt lets
        // PlayerAdded discard it when it has become too old.
        FHeldStarts[t.Address] = {t, FLink->ClockMS()};
      }
      // Each arg fills the lowest number still open, so the arguments follow the numbers 1 to 5
      // and not their places in the sentence.
      LogEntry(QStringLiteral("Live stream: the LAN server's start for address %1 at %4 (live clock now %5, fade %2 ms): %3")
                   .arg(t.Address)
                   .arg(t.FadeTimeMS)
                   .arg(started  ? QStringLiteral("started")
                        : exists ? QStringLiteral("not ready")
                                 : QStringLiteral("no player (held for the next load)"))
                   .arg(t.Position)
                   .arg(QMT_ProgramLiveClockNow()));
      break;
    }
    case TQMT_LiveStreamMessageKind::TriggerPause:
      TriggerPauseForPlayerAtAddress(t.Address, t.Position, t.FadeTimeMS, true, false);
      break;
    case TQMT_LiveStreamMessageKind::TriggerStop: {
      // A stop ends a start still waiting for its player.
      {
        std::scoped_lock l(FHeldLock);
        // Otherwise PlayerAdded would later start a stream that the server has already ended.
        FHeldStarts.erase(t.Address);
      }
      TriggerStopForPlayerAtAddress(t.Address, t.Position, t.FadeTimeMS, false);
      break;
    }
  }
  return true;
}

// Call it once the player has its address, since the held start is looked up by it. The entry is
// removed under the lock before anything else happens, so it is used at most once, and the player
// is triggered after the lock is released.
void TQMT_LivePlayerServices::PlayerAdded(TQMT_AV_LoopAndPlaylist_Player& Player) {
  THeldStart held;
  {
    std::scoped_lock l(FHeldLock);
    auto it = FHeldStarts.find(Player.UsedAddress());
    if (it == FHeldStarts.end()) return;
    held = it->second;
    FHeldStarts.erase(it);
  }
  // A start that is too old is dropped for good, as its entry is already gone.
  if (FLink->ClockMS() - held.ReceivedMS > kHeldStartMS) return;
  const TQMT_LiveStreamTrigger& t = held.Trigger;
  // At the server's time: the run stands where the server's does.
  const bool started = Player.TriggerStart(t.Position, t.FadeTimeMS, false, t.Interactivity_ListID,
                                           t.Interactivity_ListIndex);
  // A player that is not ready is just logged; the start is not held a second time.
  LogEntry(QStringLiteral("Live stream: the LAN server's held start for address %1 at %2: %3")
               .arg(t.Address)
               .arg(t.Position)
               .arg(started ? QStringLiteral("started") : QStringLiteral("not ready")));
}
