/*
 * Turns live-player states and triggers into semicolon-separated decimal text and reads such text
 * back. A message is a command name, its integers and an end marker. The writers share one joiner;
 * the reader picks the form by its prefix, checks the field count, parses into one array of 64-bit
 * numbers and fills the result from that array after the range checks. The field order of the
 * writers, the reader's indexes and the counts in its table describe the same layout, so a new
 * field has to be added to all of them.
 */
#include "video/QMT_LiveStreamMessages.h"

#include "core/Globale_Definitionen_Log.h"

#include <QStringList>

namespace {

const QString kBaseTime = QStringLiteral("^SendLiveStreamBaseTime=");
const QString kStart = QStringLiteral("^SendLiveStreamTriggerStart=");
const QString kPause = QStringLiteral("^SendLiveStreamTriggerPause=");
const QString kStop = QStringLiteral("^SendLiveStreamTriggerStop=");

// Four characters: U+FFFD, two bars, U+FFFD. The reader cuts at the first U+FFFD, so nothing of
// the marker reaches the number parsing.
QString EndMarker() { return QString(QChar(0xFFFD)) + QStringLiteral("||") + QChar(0xFFFD); }

QString Join(const QString& Name, std::initializer_list<int64_t> Fields, bool TrailingSpacer) {
  QString s = Name;
  bool first = true;
  for (int64_t f : Fields) {
    if (!first) s += u';';
    s += QString::number(f);
    first = false;
  }
  // A pause for address 7, position 5000 and fade 200 reads
  // "^SendLiveStreamTriggerPause=7;5000;200" plus the marker; base time and start carry one more
  // separator before it.
  if (TrailingSpacer) s += u';';
  return s + EndMarker();
}

// Cuts the leading caret and the closing equals sign from the name, so the log shows the bare
// command.
void Refuse(const QString& Name, const QString& Why) {
  LogEntry(QStringLiteral("Live stream: ") + Name.mid(1, Name.size() - 2) + QStringLiteral(" dropped: ") + Why);
}

}  // namespace

QString QMT_LiveStreamDataTag(int32_t Address) { return QStringLiteral("DUDEVO_LiveStreamData_%1").arg(Address); }

QString QMT_LiveStreamBaseTimeMessage(const TQMT_LiveStreamBaseTime& s) {
  return Join(kBaseTime,
              {s.Address, s.LiveClockPosition, s.StreamBaseTime, s.PlayPositionBaseTime[0], s.PlayPositionBaseTime[1],
               s.PlayPositionCacheTime[0], s.PlayPositionCacheTime[1], s.Loop_NumLoopsDone, s.ActivePlayerIndex,
               s.PauseMode, s.IsPlaying, s.Time_Start, s.Time_Resume, s.Time_Pause, s.Time_Stop,
               s.TriggerReadyToTrigger},
              true);
}

QString QMT_LiveStreamTriggerStartMessage(const TQMT_LiveStreamTrigger& t) {
  return Join(kStart, {t.Address, t.Position, t.FadeTimeMS, t.Interactivity_ListID, t.Interactivity_ListIndex}, true);
}

QString QMT_LiveStreamTriggerPauseMessage(const TQMT_LiveStreamTrigger& t) {
  return Join(kPause, {t.Address, t.Position, t.FadeTimeMS}, false);
}

QString QMT_LiveStreamTriggerStopMessage(const TQMT_LiveStreamTrigger& t) {
  return Join(kStop, {t.Address, t.Position, t.FadeTimeMS}, false);
}

std::optional<TQMT_LiveStreamMessage> QMT_ReadLiveStreamMessage(const QString& Text) {
  struct TForm {
    const QString* Name;
    TQMT_LiveStreamMessageKind Kind;
    int Fields;
  };
  const TForm forms[] = {{&kBaseTime, TQMT_LiveStreamMessageKind::BaseTime, 16},
                         {&kStart, TQMT_LiveStreamMessageKind::TriggerStart, 5},
                         {&kPause, TQMT_LiveStreamMessageKind::TriggerPause, 3},
                         {&kStop, TQMT_LiveStreamMessageKind::TriggerStop, 3}};
  // No name is a prefix of another, so at most one form matches and the table's order does not
  // matter.
  const TForm* form = nullptr;
  for (const TForm& f : forms)
    if (Text.startsWith(*f.Name)) form = &f;
  if (!form) return std::nullopt;
  QString body = Text.mid(form->Name->size());
  const qsizetype end = body.indexOf(QChar(0xFFFD));
  if (end >= 0) body.truncate(end);
  // One closing separator is dropped: "7;5000;200;" gives three parts, but "7;5000;200;;" gives
  // four and is refused. An empty body still splits into one part, too few for these forms.
  if (body.endsWith(u';')) body.chop(1);
  const QStringList parts = body.split(u';');
  if (parts.size() != form->Fields) {
    Refuse(*form->Name, QStringLiteral("%1 fields, %2 expected").arg(parts.size()).arg(form->Fields));
    return std::nullopt;
  }
  int64_t v[16] = {};
  for (int i = 0; i < form->Fields; ++i) {
    bool ok = false;
    // An empty part or a number beyond 64 bits clears ok, so neither passes as a 0.
    v[i] = parts[i].toLongLong(&ok);
    if (!ok) {
      Refuse(*form->Name, QStringLiteral("field %1 is not a number").arg(i + 1));
      return std::nullopt;
    }
  }
  if (v[0] < 0 || v[0] >= kQMT_LivePlayerAddressCount) {
    Refuse(*form->Name, QStringLiteral("address %1 outside 0..299").arg(v[0]));
    return std::nullopt;
  }
  auto in32 = [](int64_t x) { return x >= INT32_MIN && x <= INT32_MAX; };
  // Clock times and positions stay far inside 64 bits, so the players' sums cannot overflow; a
  // base of a slot that has not started is the one marker outside.
  constexpr int64_t kTimeLimit = int64_t(1) << 60;
  auto time = [&](int i) {
    const bool marker = form->Kind == TQMT_LiveStreamMessageKind::BaseTime && (i == 3 || i == 4) &&
                        v[i] == TQMT_AV_LoopAndPlaylist_Player::kNone;
    return marker || (v[i] > -kTimeLimit && v[i] < kTimeLimit);
  };
  // The clock and position fields of the base-time form. A trigger has one such field, the
  // position at 1; its other numbers are held to 32 bits further down.
  for (int i : {1, 2, 3, 4, 5, 6, 11, 12, 13, 14}) {
    if (i >= form->Fields || (form->Kind != TQMT_LiveStreamMessageKind::BaseTime && i != 1)) continue;
    if (!time(i)) {
      Refuse(*form->Name, QStringLiteral("field %1 out of range").arg(i + 1));
      return std::nullopt;
    }
  }
  TQMT_LiveStreamMessage m;
  m.Kind = form->Kind;
  if (form->Kind != TQMT_LiveStreamMessageKind::BaseTime) {
    // Checked before the casts below, which would otherwise cut a large number down to a wrong
    // one.
    for (int i : {2, 3, 4}) {
      if (i < form->Fields && !in32(v[i])) {
        Refuse(*form->Name, QStringLiteral("field %1 out of range").arg(i + 1));
        return std::nullopt;
      }
    }
    m.Trigger.Address = int32_t(v[0]);
    m.Trigger.Position = v[1];
    m.Trigger.FadeTimeMS = int32_t(v[2]);
    // The start form alone has five fields; pause and stop leave both list numbers at 0.
    if (form->Fields == 5) {
      m.Trigger.Interactivity_ListID = int32_t(v[3]);
      m.Trigger.Interactivity_ListIndex = int32_t(v[4]);
    }
    return m;
  }
  // Loops done, then slot, pause, playing and ready: a count and four values of 0 or 1.
  if (v[7] < 0 || !in32(v[7])) {
    Refuse(*form->Name, QStringLiteral("loop count %1").arg(v[7]));
    return std::nullopt;
  }
  for (int i : {8, 9, 10, 15}) {
    if (v[i] != 0 && v[i] != 1) {
      Refuse(*form->Name, QStringLiteral("field %1 is %2, not 0 or 1").arg(i + 1).arg(v[i]));
      return std::nullopt;
    }
  }
  TQMT_LiveStreamBaseTime& s = m.BaseTime;
  s.Address = int32_t(v[0]);
  s.LiveClockPosition = v[1];
  s.StreamBaseTime = v[2];
  s.PlayPositionBaseTime[0] = v[3];
  s.PlayPositionBaseTime[1] = v[4];
  s.PlayPositionCacheTime[0] = v[5];
  s.PlayPositionCacheTime[1] = v[6];
  s.Loop_NumLoopsDone = int32_t(v[7]);
  s.ActivePlayerIndex = int32_t(v[8]);
  s.PauseMode = int32_t(v[9]);
  s.IsPlaying = int32_t(v[10]);
  s.Time_Start = v[11];
  s.Time_Resume = v[12];
  s.Time_Pause = v[13];
  s.Time_Stop = v[14];
  s.TriggerReadyToTrigger = int32_t(v[15]);
  return m;
}
