#pragma once
// The four LAN-group messages of the live players: their text forms and a checked reading of
// them. A received message changes clock bases, positions and triggers of a player, so every
// field is checked before anything is applied.

#include "video/QMT_AV_LoopAndPlaylist_Player.h"

#include <QString>

#include <cstdint>
#include <optional>

enum class TQMT_LiveStreamMessageKind { BaseTime, TriggerStart, TriggerPause, TriggerStop };

struct TQMT_LiveStreamTrigger {
  int32_t Address = 0;
  int64_t Position = 0;  // live clock
  int32_t FadeTimeMS = -1;
  int32_t Interactivity_ListID = 0, Interactivity_ListIndex = 0;  // start only
};

struct TQMT_LiveStreamMessage {
  TQMT_LiveStreamMessageKind Kind = TQMT_LiveStreamMessageKind::BaseTime;
  TQMT_LiveStreamBaseTime BaseTime;
  TQMT_LiveStreamTrigger Trigger;
};

inline constexpr int32_t kQMT_LivePlayerAddressCount = 300;

// The tag whose first broadcaster alone may send a player's data.
QString QMT_LiveStreamDataTag(int32_t Address);

QString QMT_LiveStreamBaseTimeMessage(const TQMT_LiveStreamBaseTime& State);
QString QMT_LiveStreamTriggerStartMessage(const TQMT_LiveStreamTrigger& Trigger);
QString QMT_LiveStreamTriggerPauseMessage(const TQMT_LiveStreamTrigger& Trigger);
QString QMT_LiveStreamTriggerStopMessage(const TQMT_LiveStreamTrigger& Trigger);

// One whole message as received (with or without its end marker). Nothing for another command;
// a live-stream message with a wrong field count, a number that does not read, an address
// outside 0..299, a boolean or slot other than 0 or 1 is logged and gives nothing.
std::optional<TQMT_LiveStreamMessage> QMT_ReadLiveStreamMessage(const QString& Text);
