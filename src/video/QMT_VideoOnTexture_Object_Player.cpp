/*
 * Runs one video player on a thread of its own, which builds a GStreamer pipeline around a lasting
 * sink, opens the assigned source into it and keeps the decoder near the show's play position.
 * Callers on other threads set flags, wake that thread through ForceResync and may wait for the
 * events it raises. Execute sets the order: BuildGraph, UpdateFromMediaData, OpenSource, one sync
 * pass per wake-up, then Unload. Frames enter through RenderFrame on the streaming thread and
 * leave through RenderNewFrame on the render thread. FGraphLock guards the pipeline pointers,
 * FCalcActualPositionCS the positions. Positions count units of 100 ns, so 10'000 of them make a
 * millisecond.
 */
#include "video/QMT_VideoOnTexture_Object_Player.h"

#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Text.h"
#include "media/QMT_DSURLStreamingSource.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_RenderGraph.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Informator.h"
#include "playback/GlobalMedia_Manager.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/foundation/QMT_D3D_Renderer_Buffers.h"
#include "render/foundation/QMT_D3D_Renderer_Textures.h"
#include "render/foundation/QMT_Renderer_Types_Log.h"
#include "video/QMT_VideoOnTexture_Object_Player_Pull.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

namespace {

// The manager's busy count is up for one open, seek or state wait.
struct TBusyCount {
  // Raising in the constructor and lowering in the destructor keeps the count balanced when the
  // guarded work returns early or throws.
  explicit TBusyCount(TQMT_VideoOnTexture_Player* Player) : P(Player) { P->Env()->CountBusyPlayers(true); }
  ~TBusyCount() { P->Env()->CountBusyPlayers(false); }
  // A copy would lower the count a second time for one raise.
  TBusyCount(const TBusyCount&) = delete;
  TBusyCount& operator=(const TBusyCount&) = delete;
  TQMT_VideoOnTexture_Player* P;
};

// The environment of a player its manager gave up: its thread runs on without the program.
struct TOrphanEnvironment final : IQMT_VideoPlayerEnvironment {
  int64_t PlayPosition() override { return 0; }
  bool IsPlaying() override { return false; }
  // Still a running clock, unlike the fixed answers around it: the play loop's five-second check
  // compares against it and has to come due.
  int64_t ClockMS() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  // Zero or less means no limit in MultibufferMemoryLeft.
  int64_t Multibuffer_KeepRAMFreeMB() override { return -1; }
  double TransportPlaybackRate() override { return 1; }
};
TOrphanEnvironment g_OrphanEnvironment;

// Graphs are torn down one at a time, whichever manager's players they are.
std::timed_mutex g_SerialUnload;

constexpr HRESULT VFW_S_STATE_INTERMEDIATE = 0x00040237;
// The delay limit handed to QMT_VideoSeekNeeded when the player runs without the multibuffer.
constexpr int64_t kMaxDelayMS = 2000;
// Tested before a text is appended, so the info text can pass it by the length of one note before
// it starts over.
constexpr int32_t kMaxInfoChars = 1000;

// Turns 100 ns units into milliseconds: 25,000,000 becomes 2500.
QString TimeText(int64_t Position) { return MSecToTimeStr(Position / 10'000, 0); }

// Free memory at or above the keep-free figure; without a figure or a setting nothing limits.
// Below it the figures go to Why ("... MB free, ... MB kept free").
bool MultibufferMemoryLeft(IQMT_VideoPlayerEnvironment* Env, QString& Why) {
  const int64_t keepMB = Env->Multibuffer_KeepRAMFreeMB();
  uint64_t available = 0;
  // A memory query that fails counts as enough memory, so the engine is not switched off for want
  // of a reading.
  if (keepMB <= 0 || !Env->MemoryAvailable(available)) return true;
  // Compares in bytes: 2048 MB to keep free are 2,147,483,648 bytes. The cast to unsigned is sound
  // because zero and negative figures have already returned above.
  if (available >= uint64_t(keepMB) * 1048576u) return true;
  Why = QString::number(available / 1048576u) + QStringLiteral(" MB free, ") + QString::number(keepMB) +
        QStringLiteral(" MB kept free");
  return false;
}

}  // namespace

// The memory in use is fetched along with the free figure and dropped. The result tells whether
// Bytes may be used.
bool IQMT_VideoPlayerEnvironment::MemoryAvailable(uint64_t& Bytes) {
  uint64_t used = 0;
  return GetProcessMemoryUsage(used, Bytes);
}

double IQMT_VideoPlayerEnvironment::TransportPlaybackRate() {
  // Read once into a local, so the pointer tested is the pointer called even if the global changes
  // in between.
  TGlobalMediaManager* t = GlobalMediaManager.load();
  return t ? t->GetPlaybackRate() : 1.0;
}

int64_t IQMT_VideoPlayerEnvironment::Multibuffer_KeepRAMFreeMB() {
  const TQMT_D3D_Renderer* r = Renderer();
  // Without a renderer there is no setting, and -1 stands for "no limit".
  return r ? r->FVideo_Multibuffer_KeepRAMFreeMB : -1;
}

// The members that Execute works with, FOwn and FPull among them, come from the initializer list.
// The thread starts as the last step of the body, after the name is set, so it does not run on a
// half-made player.
TQMT_VideoOnTexture_Player::TQMT_VideoOnTexture_Player(IQMT_VideoPlayerEnvironment* Environment, int32_t ID)
    : FEnvPtr(Environment), FID(ID), FOwn(std::make_unique<TQMT_StreamingMediaDataObject>()),
      FPull(std::make_unique<TQMT_VideoPullLink>(this)) {
  FPlayerName = QStringLiteral("Videoplayer[-1, GID: %1]").arg(ID);
  FThread = std::thread([this] { Execute(); });
}

TQMT_VideoOnTexture_Player::~TQMT_VideoOnTexture_Player() {
  // Owners free a player only once Destroy returned true; a thread still running is waited for
  // rather than left on freed state.
  if (FThread.joinable() && !Destroy()) FThread.join();
  std::scoped_lock l(FBackBufferLock);
  WaitForFrameCopy();  // the textures go with the records
}

// Asks the thread to end and waits up to WaitMS for it. A second call after success finds nothing
// joinable and returns true at once. After false the thread is still running and joinable, so the
// player must not be freed; the call can be repeated.
bool TQMT_VideoOnTexture_Player::Destroy(int32_t WaitMS) {
  if (!FThread.joinable()) return true;
  // The flags come before the wake-up: a thread woken first could look at the old values and go
  // back to waiting.
  FTerminated = true;
  FEnabled = false;
  ForceResync(false);
  // A decoder stuck in a state change must not hang the shutdown for good.
  {
    std::unique_lock l(FEventLock);
    if (FEventChanged.wait_for(l, std::chrono::milliseconds(WaitMS), [&] { return FPlayerExecuteFinishedEvent; })) {
      l.unlock();
      // The finished event is raised shortly before the thread's real end, as it still notifies
      // and writes a log line. The join covers that rest.
      FThread.join();
      return true;
    }
  }
  CallLogCallback(FPlayerName + QStringLiteral(" did not end"), true, QStringLiteral("Video-engine"), false);
  return false;
}

// Swaps the environment under the running thread, so its later lookups reach a static object
// instead of the one the manager owned.
void TQMT_VideoOnTexture_Player::Orphan() { FEnvPtr.store(&g_OrphanEnvironment); }

void TQMT_VideoOnTexture_Player::Log(const QString& Text) {
  CallLogCallback(Text, true, QStringLiteral("Video-engine"), false);
}

void TQMT_VideoOnTexture_Player::Info(const QString& Text) {
  // Kept whether or not the info texts are on: a player opened before they were switched on
  // (the object loader opens the next clip ahead) still tells its opening once they are.
  AddToVideoInfoStr(Text);
}

// Takes the event as a member pointer, so one routine serves them all. The value changes under
// FEventLock because a waiter that has just tested its condition, but does not sleep yet, would
// otherwise miss the notification. The events share one condition variable, hence notify_all:
// waking a single waiter could pick one that waits for another event.
void TQMT_VideoOnTexture_Player::SetEvent(bool TQMT_VideoOnTexture_Player::*Event, bool Value) {
  {
    std::scoped_lock l(FEventLock);
    this->*Event = Value;
  }
  FEventChanged.notify_all();
}

// Wakes the player thread for one more pass. The request is a flag and not a count: three calls
// before the thread looks lead to one pass. ResetMerkers has no effect.
void TQMT_VideoOnTexture_Player::ForceResync(bool ResetMerkers) {
  (void)ResetMerkers;
  SetEvent(&TQMT_VideoOnTexture_Player::FResyncEvent, true);
}

// True for a request or for termination, false after the timeout. The flag is cleared under the
// same lock that saw it, so a request made after this returns is kept for the next wait.
bool TQMT_VideoOnTexture_Player::WaitResync(int32_t TimeoutMS) {
  std::unique_lock l(FEventLock);
  const bool set = FEventChanged.wait_for(l, std::chrono::milliseconds(TimeoutMS),
                                          [&] { return FResyncEvent || FTerminated.load(); });
  FResyncEvent = false;
  return set;
}

// Switches the player and blocks the caller until its thread has answered, for about 60 seconds at
// most. Enabling ends with the ready event, or with one of the idle events when the source failed
// to open or no graph could be built. It returns nothing, so a caller has to look at the player's
// state to learn which it was.
void TQMT_VideoOnTexture_Player::SetEnabled(bool Value) {
  const QString head = QStringLiteral("TQMT_VideoOnTexture_Player[") + FPlayerName + QStringLiteral("].SetEnabled(") +
                       (Value ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(")");
  Log(head + QStringLiteral(".Begin"));
  const int64_t start = Env()->ClockMS();
  int32_t loops = 0;
  {
    std::scoped_lock l(FEventLock);
    // Cleared before FEnabled changes: an idle event left from the earlier state would end the
    // wait below before the thread has done anything.
    FPlayerIdleAndGraphReleasedEvent = FPlayerIdleAndUnloadedEvent = false;
    if (Value) FPlayerReadyAndLoadedEvent = false;
  }
  FEnabled = Value;
  for (;;) {
    // Asked again in each round, since the thread may have used up an earlier request in another
    // wait. An answer after 250 ms comes in the third round and is logged as 3 loops.
    ForceResync(false);
    ++loops;
    std::unique_lock l(FEventLock);
    const bool done = FEventChanged.wait_for(l, std::chrono::milliseconds(100), [&] {
      return (Value && FPlayerReadyAndLoadedEvent) || FPlayerIdleAndUnloadedEvent ||
             FPlayerIdleAndGraphReleasedEvent || FTerminated.load();
    });
    if (done || Env()->ClockMS() - start > 60'000) break;
  }
  Log(head + QStringLiteral(".End: ") + QString::number(loops) + QStringLiteral(" loops, ") +
      QString::number(Env()->ClockMS() - start) + QStringLiteral("ms"));
}

// An address below zero means the player belongs to no object; PlayPositionFrom then leaves the
// video offset out.
void TQMT_VideoOnTexture_Player::SetAssignedAddress(int32_t Address) {
  FAssignedAddress = Address;
  FVideoOffsetSeconds = 0;  // the new object's comes with the next render frame
  FPlayerName = QStringLiteral("Videoplayer[%1, GID: %2]").arg(Address).arg(FID);
}

// Keeps the pointer without owning it and takes a copy to work from. Null leaves the copy as it
// is: a loaded player is then reset and unloaded by its own thread in UpdateFromMediaData. The
// lock is let go before the thread is woken, as that thread takes it for its comparison.
void TQMT_VideoOnTexture_Player::SetAssigned_StreamingMediaDataObject(TQMT_StreamingMediaDataObject* Media) {
  {
    std::scoped_lock l(FAssignedLock);
    FAssigned = Media;
    if (Media) FOwn->CopyDataFrom(Media, true, true, false);
  }
  TriggerUpdateStreamingMediaDataObject();
}

TQMT_StreamingMediaDataObject* TQMT_VideoOnTexture_Player::Assigned_StreamingMediaDataObject() {
  std::scoped_lock l(FAssignedLock);
  return FAssigned;
}

// Replaces the destinations instead of adding to them. FDestLock is released before AddDestTexture
// is called, so a reader in between finds an empty list rather than the old textures.
void TQMT_VideoOnTexture_Player::SetDestTexture(TQMT_Renderer_Texture* Texture, bool DontStretch,
                                                TQMT_Renderer_Texture* RightEye) {
  {
    std::scoped_lock l(FDestLock);
    FDests.clear();
    FDestTexture = nullptr;
    FStereo3D_InUse = false;
  }
  AddDestTexture(Texture, DontStretch, RightEye);
}

void TQMT_VideoOnTexture_Player::TriggerUpdateStreamingMediaDataObject() {
  // Once set it stays set until the thread has compared.
  SetNeedsUpdateStreamingMediaDataObject(true);
  ForceResync(false);
}

// Returns a borrowed pointer; the lock covers the read and not its later use. The player thread
// can keep it through a pass because BuildGraph and ReleaseGraph run on that same thread.
GstElement* TQMT_VideoOnTexture_Player::Graph() const {
  std::scoped_lock l(FGraphLock);
  return FPipeline.get();
}

GstElement* TQMT_VideoOnTexture_Player::VideoRenderfilter() const {
  std::scoped_lock l(FGraphLock);
  return FSink;
}

QString TQMT_VideoOnTexture_Player::CurrentSourceName() {
  std::scoped_lock l(FVideoInfoStr_CS);
  return FCurrentSourceName;
}

void TQMT_VideoOnTexture_Player::AddToVideoInfoStr(const QString& Text) {
  std::scoped_lock l(FVideoInfoStr_CS);
  // A text with a line break starts a new info text, and so does one that arrives after the limit
  // was passed. With 990 characters kept, a note of 50 is still appended; the next one replaces
  // the 1040.
  if (Text.contains(QLatin1Char('\n')) || FVideoInfoStr.size() > kMaxInfoChars)
    FVideoInfoStr = Text;
  else
    FVideoInfoStr += Text;
}

QString TQMT_VideoOnTexture_Player::VideoInfoStr() {
  std::scoped_lock l(FVideoInfoStr_CS);
  return FVideoInfoStr;
}

// Builds the status text. Render and Notes are optional and are filled under the same lock as the
// text, so a caller can compare exactly the parts the text was made of.
QString TQMT_VideoOnTexture_Player::GetVideoInfoStr(QString* Render, QString* Notes) {
  QString text;
  int64_t startMS;
  {
    std::scoped_lock l(FVideoInfoStr_CS);
    text = FRenderInfoStr + QStringLiteral("\r\n ") + FVideoInfoStr;
    if (Render) *Render = FRenderInfoStr;
    if (Notes) *Notes = FVideoInfoStr;
  }
  // A closed player has no start time or download to tell, but its render text may still hold the
  // reason why an open failed.
  if (FStatus.load() == TQMT_VideoPlayerStatus::msClosed) return text;
  {
    std::scoped_lock l(FCalcActualPositionCS);
    startMS = FPositions.FCurrentStartPos / 10'000;
  }
  const int64_t playMS = Env()->PlayPosition() / 10'000;
  // Counts down to the object's start: a start at 12,000 ms with the show at 9,500 ms leaves
  // 2,500.
  if (FPlayerLoaded && playMS < startMS)
    text += QStringLiteral(" (Start in ") + IntToStrThousandsPadded(startMS - playMS, 0) + QStringLiteral("ms)");
  if (FEnabled) {
    const QString url = URLSourceInfoLine(Graph());
    // The byte count stands in when the source has no line of its own.
    text += url.isEmpty() ? DownloadStatusLine(Graph()) : url;
  }
  return text;
}

namespace {
QString PositionText(int64_t Position) {
  if (TGlobalMediaManager* t = GlobalMediaManager.load()) return t->PositionToTimeStr(Position, true);
  return MSecToTimeStr(Position / 10'000, 0);
}
}  // namespace

// Copies the sink's times into a small record with a lock of its own, so info texts can be made
// without taking FGraphLock, which a load or unload may hold for long. With no sink the record
// goes back to its defaults.
void TQMT_VideoOnTexture_Player::CacheSourceTimes() {
  // FGraphLock held: the sink lives as long as the graph.
  TSourceTimes c;
  if (FFilter) {
    const TQMT_VideoRendererTimes t = QMT_VideoRendererTimesOf(FFilter);
    c = {t.FFirstFramePosition, t.FEOSStartTime, t.FEOSEndTime_Last};
  }
  std::scoped_lock l(FSourceTimesLock);
  FSourceTimes = c;
}

QString TQMT_VideoOnTexture_Player::CurrentSourceNameDescr() {
  QString text;
  {
    std::scoped_lock l(FVideoInfoStr_CS);
    text = FCurrentSourceNameDescr;
  }
  TSourceTimes t;
  {
    std::scoped_lock l(FSourceTimesLock);
    t = FSourceTimes;
  }
  // Zero is a valid first frame position, so a negative value marks "none yet". The end of stream
  // below needs a value above zero to be shown.
  if (t.FFirstFramePosition >= 0) text += QStringLiteral(" (FF: ") + PositionText(t.FFirstFramePosition) + QLatin1Char(')');
  if (t.FEOSStartTime > 0)
    text += QStringLiteral(" (EOS: ") + PositionText(t.FEOSStartTime) + QStringLiteral("..") +
            PositionText(t.FEOSEndTime_Last) + QLatin1Char(')');
  return text;
}

QString DownloadStatusLine(GstElement* Graph) {
  // A web source's bytes read so far of its whole length (what the server announced).
  if (!Graph || !GST_IS_BIN(Graph)) return QString();
  gstown::TElement source;
  gstown::ForEachElement(GST_BIN(Graph), [&](gstown::TElement E) {
    // The first match is kept: once source is set, the remaining elements are passed over.
    if (source || !GST_OBJECT_FLAG_IS_SET(E.get(), GST_ELEMENT_FLAG_SOURCE) || !GST_IS_URI_HANDLER(E.get())) return;
    const gstown::TText uri(gstown::Adopt, gst_uri_handler_get_uri(GST_URI_HANDLER(E.get())));
    const QString u = QString::fromUtf8(uri ? uri.get() : "");
    if (u.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
        u.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
      source = std::move(E);
  });
  gint64 current = 0, total = 0;
  // A failed query or a length the server did not tell gives an empty line, not a wrong one. With
  // 524,288 of 2,097,152 bytes read the line says 512Kb of 2048Kb.
  if (!source || !gst_element_query_position(source.get(), GST_FORMAT_BYTES, &current) ||
      !gst_element_query_duration(source.get(), GST_FORMAT_BYTES, &total) || total <= 0 || current < 0)
    return QString();
  return QStringLiteral("\r\n  Download status: ") + QString::number(current / 1024) + QStringLiteral("Kb of ") +
         QString::number(total / 1024) + QStringLiteral("Kb total");
}

// Walks from the sink against the data flow and puts each element's factory name in front, so the
// text reads from source to last element before the sink. The sink itself is not named. A null or
// unlinked sink gives an empty text.
QString QMT_VideoElementChain(GstElement* Sink) {
  QStringList chain;
  gstown::TPad pad(gstown::Adopt, Sink ? gst_element_get_static_pad(Sink, "sink") : nullptr);
  // At most a few dozen steps: a graph is never deeper, and a loop cannot hold the thread.
  for (int step = 0; pad && step < 64; ++step) {
    gstown::TPad peer(gstown::Adopt, gst_pad_get_peer(pad.get()));
    // A bin's output: the pad inside it that feeds the ghost pad.
    while (peer && GST_IS_GHOST_PAD(peer.get())) peer = gstown::TPad(gstown::Adopt, gst_ghost_pad_get_target(GST_GHOST_PAD(peer.get())));
    // A bin's input, seen from inside: go on from the ghost pad's own peer.
    if (peer && GST_IS_PROXY_PAD(peer.get()) && GST_PAD_PARENT(peer.get()) &&
        GST_IS_GHOST_PAD(GST_PAD_PARENT(peer.get()))) {
      // The parent is a borrowed pointer, so a reference is added here, while the getters
      // elsewhere in the walk hand over one that is adopted.
      pad = gstown::TPad(gstown::AddRef, GST_PAD(GST_PAD_PARENT(peer.get())));
      continue;
    }
    if (!peer) break;
    const gstown::TElement e(gstown::Adopt, gst_pad_get_parent_element(peer.get()));
    if (!e) break;
    GstElementFactory* f = gst_element_get_factory(e.get());
    // An element made without a factory is shown by its own name.
    chain.prepend(QString::fromUtf8(f ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f)) : GST_ELEMENT_NAME(e.get())));
    GstPad* in = nullptr;
    GstIterator* it = gst_element_iterate_sink_pads(e.get());
    GValue v = G_VALUE_INIT;
    // Goes on through the first input alone, so other inputs of a mixing element do not appear.
    // The duplicate holds its own reference and outlives the value cleared below. A source element
    // has no input: the pad stays null and ends the walk.
    if (gst_iterator_next(it, &v) == GST_ITERATOR_OK) in = GST_PAD(g_value_dup_object(&v));
    g_value_unset(&v);
    gst_iterator_free(it);
    pad = gstown::TPad(gstown::Adopt, in);
  }
  return chain.join(QStringLiteral(" -> "));
}

QString TQMT_VideoOnTexture_Player::ActiveVideoInfoStr() {
  // Render thread: a busy text section skips this player for the frame.
  if (!FEnabled) return QString();
  {
    std::unique_lock l(FVideoInfoStr_CS, std::try_to_lock);
    if (!l) return QString();
  }
  const QString descr = CurrentSourceNameDescr();
  // A master with both streams gets "*AV", a plain video player "V".
  const QString tag = QString(IsCurrentlySyncedPlayer() ? QStringLiteral("*") : QString()) +
                      (FOwn->StreamAudio() ? QStringLiteral("A") : QString()) +
                      (FOwn->StreamVideo() ? QStringLiteral("V") : QString());
  QString render, notes;
  const QString info = GetVideoInfoStr(&render, &notes);
  const QString text = QStringLiteral("\r\n") + tag + QLatin1Char(' ') + FPlayerName + QStringLiteral(": ") + descr +
                       QStringLiteral("\r\n ") + info;
  if (Env()->InfoMode()) {
    // The log gets the text once per change of what it says about the source and its engine; the
    // figures of every frame alone do not count. What tells the change is what the logged text
    // was made of: read again, a note or a state that came meanwhile would count as logged.
    const QString key = descr + QLatin1Char('\n') + notes + QLatin1Char('\n') +
                        (render.isEmpty() ? QStringLiteral("-") : render.contains(QStringLiteral("[MB: ")) ? QStringLiteral("MB") : QStringLiteral("R")) +
                        (info.contains(QStringLiteral(" Buffering: ")) ? QStringLiteral(" buffering")
                         : info.contains(QStringLiteral(" Buffer: "))  ? QStringLiteral(" buffer")
                                                                       : QString());
    // Stores the new key and compares it with the old in one step, so a text is logged at its
    // first showing and again when the key changes.
    if (std::exchange(FLoggedInfoKey, key) != key) {
      // Drops the leading line break; those that remain become spaces to keep the log entry on one
      // line.
      QString line = text.mid(2);
      line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
      Log(FPlayerName + QStringLiteral(" Info: ") + line);
    }
  }
  return text;
}

// ---------------------------------------------------------------------------------------------
// Positions

int64_t TQMT_VideoOnTexture_Player::CalcActualPlayPosition() { return PlayPositionFrom(Env()->PlayPosition()); }

// Picks the clock a player runs by. A position source, when set, answers for the player and skips
// the rest, the offset included. Otherwise it is the show's timeline, or the running clock for a
// source free of it: 5000 ms become 50,000,000 units.
int64_t TQMT_VideoOnTexture_Player::PlayPositionFrom(int64_t Timeline) {
  if (IQMT_VideoPlayerPositionSource* s = FPositionSource.load()) return s->SlotPlayPosition(this);
  int64_t a = FUsesClock ? Timeline : Env()->ClockMS() * 10'000;
  const int32_t address = FAssignedAddress;
  if (address >= 0) a += QMT_VideoOffsetToPosition(FVideoOffsetSeconds.load());
  return a;
}

int64_t TQMT_VideoOnTexture_Player::CalcActualStreamPosition() {
  // Any thread: the sink's streaming thread paces by it, the render thread shows by it.
  const int64_t timeline = Env()->PlayPosition();
  int64_t result;
  bool changed = false;
  {
    std::scoped_lock l(FCalcActualPositionCS);
    // Outside the load window the last result is returned unchanged, which also keeps the player
    // thread asleep. A negative cache means nothing has been worked out since the last open or
    // unload, so the first call goes on.
    if (FCachedActualStreamPosition >= 0 && !FPositions.InLoadWindow(timeline)) return FCachedActualStreamPosition;
    const int64_t a = PlayPositionFrom(timeline);
    result = FUsesClock ? FPositions.StreamPositionFor(a) : a;
    // Without the multibuffer the decoder always runs forwards; with it a turn held 100 ms
    // switches the decoding direction and wakes the player.
    if (FUsesClock && FPositions.UpdateDirection(result, FUseMultibufferEngine ? Env()->ClockMS() : 0,
                                                  FUseMultibufferEngine.load()))
      changed = true;
    // A changed result is what wakes the player thread. While the show stands still the position
    // repeats and no sync pass is asked for.
    changed = changed || result != FCachedActualStreamPosition;
    FCachedActualStreamPosition = result;
  }
  // Done after the position lock is released, so FEventLock is not taken inside it.
  if (changed && FPlayerLoaded) ForceResync(false);
  return result;
}

// Hands a decoded frame to the back buffers. On failure it returns before the position and count
// change, so the sync pass still goes by the last frame that was kept.
HRESULT TQMT_VideoOnTexture_Player::RenderFrame(const TQMT_VideoRendererFrame& Frame,
                                                const TQMT_VideoRendererInputPinConnectionData& Data) {
  // Streaming thread: a frame that cannot be kept is not counted as shown.
  const HRESULT hr = PrepareNextRTBackBufferData(Frame, Data);
  if (FAILED(hr)) {
    if (Env()->InfoMode())
      AddToVideoInfoStr(QStringLiteral("PrepareNextRTBackBufferData(0-C) failed: ") + HResultToText(hr));
    return hr;
  }
  // The sync pass takes this as the decoder's present position.
  FLastRenderedPosition = Frame.StartTime;
  ++FFrames_Rendered;
  return S_OK;
}

double TQMT_VideoOnTexture_Player::PlaybackRate() {
  std::scoped_lock l(FCalcActualPositionCS);
  return FPositions.FPlaybackRate;
}

void TQMT_VideoOnTexture_Player::SetIsCurrentlySyncedPlayer(float FrameTimeDeltaSollMS) {
  // Read before the next line makes this player the master; afterwards the answer would no longer
  // tell whether it is new in that role.
  const bool was = IsCurrentlySyncedPlayer();
  Env()->SetCurrentlySyncedPlayerID(FID);
  // Once per new master or pace, not per frame: a live source's drifting average stays quiet.
  const float last = FLoggedPaceMS.load();
  // Within 5 percent of the last logged pace nothing is written: after 40 ms a frame, 41.5 stays
  // quiet and 43 is logged.
  if (was && std::abs(FrameTimeDeltaSollMS - last) <= last * 0.05f) return;
  FLoggedPaceMS.store(FrameTimeDeltaSollMS);
  Log(FPlayerName + QStringLiteral(" paces the output as sync master: ") + QString::number(FrameTimeDeltaSollMS, 'f', 2) +
      QStringLiteral("ms a frame"));
}

bool TQMT_VideoOnTexture_Player::SlowDownRendering(uint32_t& CheckTime, float FrameTimeDeltaAverageMS,
                                                   float FrameTimeDeltaSollMS) {
  TQMT_D3D_Renderer* r = Env()->Renderer();
  return r && r->SlowDownRendering(CheckTime, FrameTimeDeltaAverageMS, FrameTimeDeltaSollMS, 0);
}

namespace {
// Goes to the sink's finishing step as a plain function pointer, so it can use no player state.
// Without a media manager it ignores Shorten and adds the plus sign itself.
QString TransportTimeStr(int64_t MS, bool Shorten, bool ShowPlus) {
  if (TGlobalMediaManager* t = GlobalMediaManager.load()) return t->MSToTimeStr(MS, Shorten, ShowPlus);
  QString s = MSecToTimeStr(MS, 0);
  if (ShowPlus && !s.startsWith(QLatin1Char('-'))) s.prepend(QLatin1Char('+'));
  return s;
}
}  // namespace

bool TQMT_VideoOnTexture_Player::UsesPullEngine() const { return FPull->IsOpen(); }

// Render thread: shows the frame that is due through whichever engine is open. S_FALSE means there
// was nothing to draw from, because the graph is busy or no source is loaded.
HRESULT TQMT_VideoOnTexture_Player::RenderNewFrame(int32_t& WaitTime, bool FullRepaint) {
  if (FPull->IsOpen()) return FPull->RenderNewFrame();
  // Tried and not waited for: the player thread holds this lock while it tears a graph down, and
  // drawing must not stand still for that.
  std::unique_lock l(FGraphLock, std::try_to_lock);
  if (!l || !FFilter || !FPlayerLoaded) return S_FALSE;
  const HRESULT hr =
      QMT_VideoRendererRenderNewFrame(FFilter, WaitTime, FullRepaint, FRenderFramesBlendFactor.load());
  CacheSourceTimes();
  // The delay flags and the statistics line follow every pass.
  TQMT_VideoRendererFinishArgs a;
  a.InfoMode = Env()->InfoMode();
  TQMT_D3D_Renderer* r = Env()->Renderer();
  a.UpdatedAndWaiting = r && r->GetWaitFor_UpdatedAndWaiting_Event();
  a.AvgRasterTimeMS = float(FVideoAvgRasterTimeFromMediaMS.load());
  {
    std::scoped_lock p(FCalcActualPositionCS);
    a.PlaybackRate = FPositions.FPlaybackRate;
    // An unset limit can be negative; it reaches the statistics as 0 ms.
    a.PlayFromMS = std::max<int64_t>(0, FPositions.FCurrentPlayFromPos / 10'000);
    a.PlayToMS = std::max<int64_t>(0, FPositions.FCurrentPlayToPos / 10'000);
  }
  if (TGlobalMediaManager* t = GlobalMediaManager.load()) a.TransportRate = t->GetPlaybackRate();
  // These texts are built just for the info display, so normal playing is spared the work per
  // frame.
  if (a.InfoMode) {
    a.FadeFactorInfo = VideoRTFadeFactorInfosStr();
    a.BlendingTechniqueName = QMT_FrameBlendingTechniqueName(FrameBlendingTechnique());
  }
  a.TimeStr = &TransportTimeStr;
  a.FrameShiftOffset = FFrameShiftOffset.load();
  const TQMT_VideoRendererFinish f = QMT_VideoRendererRenderNewFrameFinish(FFilter, a);
  FDelayed = f.Delayed;
  FBehind = f.Behind;
  {
    std::scoped_lock t(FVideoInfoStr_CS);
    FRenderInfoStr = f.RenderInfoStr;
  }
  return hr;
}

QString TQMT_VideoOnTexture_Player::RenderInfoStr() {
  std::scoped_lock l(FVideoInfoStr_CS);
  return FRenderInfoStr;
}

// True means there is nothing to sync, as no source is loaded. False means a pass was requested
// and has yet to run; with SetUnSync the sync mark is cleared first, so that it can be watched
// until the player thread sets it again.
bool TQMT_VideoOnTexture_Player::SyncVideo(bool SetUnSync) {
  if (!FPlayerLoaded) return true;
  if (SetUnSync) FIsInSync = false;
  ForceResync(false);
  return false;
}

void TQMT_VideoOnTexture_Player::SetGraphEnabled(bool Value) {
  FPLayerGraphEnabled = Value;
  // Set to the present state and not simply cleared: if the graph is already gone,
  // WaitForGraphReleased returns at once, and otherwise an old event cannot end that wait too
  // early.
  if (!Value) SetEvent(&TQMT_VideoOnTexture_Player::FPlayerIdleAndGraphReleasedEvent, Graph() == nullptr);
  ForceResync(false);
}

// Waits without asking for the release, which SetGraphEnabled(false) does. False means the graph
// was still there when the time ran out.
bool TQMT_VideoOnTexture_Player::WaitForGraphReleased(int32_t TimeoutMS) {
  std::unique_lock l(FEventLock);
  return FEventChanged.wait_for(l, std::chrono::milliseconds(TimeoutMS),
                                [&] { return FPlayerIdleAndGraphReleasedEvent; });
}

// ---------------------------------------------------------------------------------------------
// The thread

void TQMT_VideoOnTexture_Player::Execute() {
  // Player thread: all loading, seeking and unloading happen here.
  while (!Terminated()) {
    // Inside the loop, so an exception ends one pass and the thread stays available for the next
    // request.
    try {
      // Sleeps until a request comes; a timeout alone starts no work.
      while (!WaitResync(10'000) && !Terminated()) {
      }
      if (!FPLayerGraphEnabled || Terminated()) {
        // Released before the events are raised, since a waiter may rely on the graph being gone
        // once it wakes.
        ReleaseGraph();
        std::scoped_lock l(FEventLock);
        FPlayerIdleAndUnloadedEvent = FPlayerIdleAndGraphReleasedEvent = true;
        FEventChanged.notify_all();
        continue;
      }
      // Built on demand, so a graph released earlier comes back with the next request once graphs
      // are enabled again.
      if (!Graph()) BuildGraph();
      SetEvent(&TQMT_VideoOnTexture_Player::FPlayerIdleAndGraphReleasedEvent, Graph() == nullptr);
      if (FNeedsUpdateStreamingMediaDataObject) UpdateFromMediaData();
      if (FPlayerLoaded && !FEnabled) Unload();
      if (!FPlayerLoaded && !FEnabled) SetEvent(&TQMT_VideoOnTexture_Player::FPlayerIdleAndUnloadedEvent, true);
      if (!Graph() || Terminated() || !FEnabled) continue;

      // Compared once more without looking at the flag, so the source is opened from the newest
      // description.
      UpdateFromMediaData();
      // The lambda limits the busy count to the open; without it the count would stay up for as
      // long as the source plays.
      const HRESULT hr = [&] {
        TBusyCount busy(this);
        return OpenSource();
      }();
      if (!FPlayerLoaded || FAILED(hr)) {
        if (FPlayerLoaded) Unload();
        SetEvent(&TQMT_VideoOnTexture_Player::FPlayerIdleAndUnloadedEvent, true);
        // Spaces out attempts after a failed open. A request that arrives within this second is
        // used up here, and the next attempt waits for another one.
        WaitResync(1000);
        continue;
      }
      int64_t nextCheck = Env()->ClockMS() + 5000;
      // Makes the first wait in the loop return at once, so playing starts without a five-second
      // delay.
      ForceResync(false);
      while (FEnabled && !FNeedsVideoReLoad && FPlayerLoaded && FPLayerGraphEnabled && !Terminated()) {
        WaitResync(5000);
        DrainBus();
        // Looked at again because the flags may have changed during the wait, and DrainBus clears
        // FPlayerLoaded on a pipeline error.
        if (!FPlayerLoaded || FNeedsVideoReLoad || !FEnabled || !FPLayerGraphEnabled || Terminated()) break;
        // The description is compared when a change was announced, and every five seconds besides,
        // which catches one edited in place without a trigger.
        if (FNeedsUpdateStreamingMediaDataObject || Env()->ClockMS() >= nextCheck) {
          UpdateFromMediaData();
          nextCheck = Env()->ClockMS() + 5000;
        }
        if (FNeedsVideoReLoad) break;
        // Raised after the description is taken over and before the sync pass, so SetEnabled
        // returns without waiting for the first seek.
        SetEvent(&TQMT_VideoOnTexture_Player::FPlayerReadyAndLoadedEvent, true);
        if (FPull->IsOpen())
          FPull->PlayPass();
        else
          StartPauseOrSync();
        {
          std::scoped_lock g(FGraphLock);
          CacheSourceTimes();
        }
        // Work noted during the pass is done right away instead of after the five-second wait.
        if (FNeedsVideoReLoad || FNeedsUpdateStreamingMediaDataObject) ForceResync(false);
      }
      if (FPlayerLoaded) Unload();
      // The request counts as served once the old source is gone. The wake-up on the next line
      // then leads back to OpenSource if the player is still enabled.
      FNeedsVideoReLoad = false;
      ForceResync(false);
      SetEvent(&TQMT_VideoOnTexture_Player::FPlayerIdleAndUnloadedEvent, true);
    } catch (const std::exception& e) {
      Log(FPlayerName + QStringLiteral(".Execute exception: ") + QString::fromUtf8(e.what()));
      SetEvent(&TQMT_VideoOnTexture_Player::FPlayerIdleAndUnloadedEvent, true);
    }
  }
  ReleaseGraph();
  {
    std::scoped_lock l(FEventLock);
    FPlayerReadyAndLoadedEvent = false;
    // Raised together after the graph is released: Destroy takes the finished event as leave to
    // join, and no waiter may be left behind by a thread that is ending.
    FPlayerIdleAndUnloadedEvent = FPlayerIdleAndGraphReleasedEvent = FPlayerExecuteFinishedEvent = true;
  }
  FEventChanged.notify_all();
  Log(FPlayerName + QStringLiteral("@Thread[") + QString::number(FID) + QStringLiteral("].Released"));
}

bool TQMT_VideoOnTexture_Player::BuildGraph() {
  // Player thread: the pipeline shell and the sink stay across loads; the builder adds source
  // and decoders.
  TQMT_VideoRendererOptions o;
  o.Device = Env()->Device();
  o.Player = this;
  // A frame free of the show's clock is stamped when it comes, on the clock its position reads.
  o.Clock = [env = Env()] { return env->ClockMS(); };
  gstown::TElement pipeline(gstown::Sink, gst_pipeline_new(nullptr));
  const gstown::TElement sinkOwner(gstown::Sink, QMT_CreateVideoRendererElement(o));
  GstElement* sink = sinkOwner.get();  // the pipeline's from here on
  // Nothing has been stored at this point, so Graph() stays null and the next pass builds again.
  if (!pipeline || !sink) {
    Log(FPlayerName + QStringLiteral(".BuildGraph failed"));
    return false;
  }
  gst_bin_add(GST_BIN(pipeline.get()), sink);
  // The sink paces to the play position; no pipeline clock holds the frames as well.
  gst_pipeline_use_clock(GST_PIPELINE(pipeline.get()), nullptr);
  // The three pointers change under one lock, so the render thread sees either a whole graph or
  // none. FSink and FFilter hold no reference of their own and are good only as long as the
  // pipeline is.
  std::scoped_lock l(FGraphLock);
  FPipeline = std::move(pipeline);
  FSink = sink;
  FFilter = QMT_VideoRenderFilterOf(sink);
  return true;
}

void TQMT_VideoOnTexture_Player::DrainBus() {
  GstElement* p = Graph();
  if (!p) return;
  const gstown::TBus bus(gstown::Adopt, gst_element_get_bus(p));
  gstown::TBusDrain drain;
  if (drain.Drain(bus.get()) > 0) {
    Log(FPlayerName + QStringLiteral(": GStreamer error: ") + drain.ErrorText());
    FPlayerLoaded = false;  // the play loop unloads
  }
}

// Switches between a clock chosen by the pipeline and none at all. Unload calls this while it
// holds FGraphLock, so that lock must allow its owner to take it again.
HRESULT TQMT_VideoOnTexture_Player::Check_ReferenceClock(bool RemoveClock) {
  std::scoped_lock l(FGraphLock);
  if (!FPipeline) return E_POINTER;
  GstPipeline* p = GST_PIPELINE(FPipeline.get());
  if (RemoveClock)
    gst_pipeline_use_clock(p, nullptr);
  else
    gst_pipeline_auto_clock(p);
  FUsesReferenceClock = !RemoveClock;
  return S_OK;
}

// Tells a real jump back from the small lead of a frame already shown. With frames of 400,000
// units and 10,000,000 shown, 9,600,000 is still in step and 9,599,999 is a jump. Nothing shown
// yet is no jump, and an unknown frame time counts as one unit.
bool QMT_VideoJumpedBack(int64_t Shown, int64_t Wanted, int64_t FrameTime) {
  return Shown >= 0 && Wanted < Shown - std::max<int64_t>(FrameTime, 1);
}

bool QMT_VideoSourceFollowsClock(const QString& Name, TQMT_StreamingMediaSourceType Type) {
  if (Type != smstFileNameURL || Name.startsWith(QLatin1String("ndi://"), Qt::CaseInsensitive) ||
      IsNetworkStreamURL(Name))
    return false;
  static const char* const kLive[] = {"udp", "rtp", "rtmp", "rtmps", "rtsp", "rtspu", "rtspt"};
  const qsizetype sep = Name.indexOf(QLatin1String("://"));
  if (sep <= 0) return true;
  const QString scheme = Name.left(sep);
  for (const char* l : kLive)
    if (scheme.compare(QLatin1String(l), Qt::CaseInsensitive) == 0) return false;
  return true;
}

HRESULT TQMT_VideoOnTexture_Player::OpenSource() {
  // Player thread: source and decoders come from the one graph builder, prerolled into our sink.
  TQMT_StreamingMediaDataObject* own = FOwn.get();
  const QString name = own->SourceName();
  // Fails before any state is reset, as there is nothing to open.
  if (name.isEmpty() || !own->MediaInformator()) return E_FAIL;
  FStatus = TQMT_VideoPlayerStatus::msClosed;
  FStartUpSequenceDone = false;
  // A negative value means "not sought yet"; StartPauseOrSync takes it as the first pass and seeks
  // in any case.
  FSeeked_ActualPosition = -1;
  FFrames_Rendered = 0;
  FLastRenderedPosition = -1;
  PositionSoll = PositionSoll_Last = 0;
  {
    std::scoped_lock l(FCalcActualPositionCS);
    FCachedActualStreamPosition = -1;
  }
  // Unknown until the caps tell it: here below, or from the sink at the first frame.
  FVideoAvgRasterTimeFromMediaMS = 0.0;
  FUsesClock = QMT_VideoSourceFollowsClock(name, own->SourceType());
  // A first assumption, replaced below by the pipeline's answer for a source that follows the
  // clock.
  FCanSeek = FUsesClock.load();
  // A network path is told whole, a file by its name.
  const bool networkPath = name.contains(QLatin1String("://")) || name.startsWith(QLatin1String("\\\\")) ||
                           name.startsWith(QLatin1String("//"));
  Info(QStringLiteral("[Opening: ") + (networkPath ? name : QFileInfo(name).fileName()) +
       (own->SourceIndex() >= 0 ? QStringLiteral(" (SourceIndex: ") + QString::number(own->SourceIndex()) + QLatin1Char(')')
                                : QString()));
  // Chosen before the graph prerolls: the first frames go where the engine keeps them. A
  // description following the project takes the renderer's default.
  TQMT_D3D_Renderer* renderer = Env()->Renderer();
  // The engine keeps its frames in memory: below the project's keep-free figure it stays off.
  // Sources free of the show's clock too: their frames are shown a little later, from the list.
  FUseMultibufferEngine = own->VideoMultibufferEngine_UseProjectSettings
                              ? renderer && renderer->FVideo_UseMultibufferVideoEngineByDefault
                              : own->VideoMultibufferEnginge_ON;
  if (QString why; FUseMultibufferEngine && !MultibufferMemoryLeft(Env(), why)) {
    FUseMultibufferEngine = false;
    if (!std::exchange(FMultibufferMemoryLogged, true))
      Log(FPlayerName + QStringLiteral(": ") + name + QStringLiteral(" plays without the multibuffer engine: ") + why);
  }
  // A source that does not open through the pull engine plays through the push engine this time.
  if (own->VideoUseMediaFoundationEngine() && TQMT_VideoPullEngine::Available() && SUCCEEDED(OpenPullSource(name)))
    return S_OK;
  TQMT_BuildRenderGraphArgs args;
  args.Player = this;
  args.RenderAudio = false;
  args.RenderVideo = true;
  args.ForceStreamInfoUpdate = false;
  // Cleared first, so the failure reason, the live mark and the refused ranges read below belong
  // to this open and not to the one before.
  SetSourceReport({});
  const int32_t hr = ProgramRenderGraphBuilder().BuildRenderGraph(*own->MediaInformator(), args);
  DrainBus();
  Info(QStringLiteral(" Result: ") + HResultToText(hr) + QLatin1Char(']'));
  const QString reason = SourceReport().FailureReason;
  {
    std::scoped_lock l(FVideoInfoStr_CS);
    FCurrentSourceName = name;
    FCurrentSourceNameDescr = own->SourceName_Description(true);
    FRenderInfoStr.clear();
    if (hr < 0)
      FRenderInfoStr = QStringLiteral("[Open failed: ") + HResultToText(hr) +
                       (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason) + QStringLiteral("]");
  }
  if (hr < 0) {
    // Tried again at each trigger: the same failure is logged once.
    const QString text = FPlayerName + QStringLiteral(".OpenSource(") + name + QStringLiteral(") failed: ") +
                         HResultToText(hr) + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
    if (std::exchange(FLastOpenFailure, text) != text) Log(text);
    Info(QStringLiteral("[Opening Source Result: ") + HResultToText(hr) + QLatin1Char(']'));
    // Takes out elements the builder had already added, so the next attempt starts with the bare
    // shell. The failure text in FRenderInfoStr is left alone and stays visible.
    Unload();
    return hr;
  }
  // After a success the same failure counts as new and is logged again.
  FLastOpenFailure.clear();
  // An "ndi://" source times its frames by the pipeline's clock; every other runs without one
  // (the sink paces to the play position), unless a device's informator asks for it.
  const bool keepClock = name.startsWith(QLatin1String("ndi://"), Qt::CaseInsensitive) ||
                         (own->MediaInformator()->UseRefClock() && own->SourceType() != smstFileNameURL &&
                          !IsNetworkStreamURL(name));
  Check_ReferenceClock(!keepClock);
  // A source that never prerolls is live: it runs free, its frames shown as they come.
  const bool live = SourceReport().Live;
  if (live) FUsesClock = false;
  if (!FUsesClock)
    Log(FPlayerName + QStringLiteral(": ") + name + (live ? QStringLiteral(" is live") : QStringLiteral(" is a stream")) +
        QStringLiteral(" -> runs free of the show's clock"));
  // The seeking query decides; a web server without byte ranges answers it yes, yet refuses
  // every seek.
  if (FUsesClock) {
    // Stays false when the pipeline or the query cannot be had, and the source then counts as not
    // seekable.
    gboolean seekable = FALSE;
    if (GstElement* p = Graph())
      if (const gstown::TQuery q{gstown::Adopt, gst_query_new_seeking(GST_FORMAT_TIME)})
        if (gst_element_query(p, q.get())) gst_query_parse_seeking(q.get(), nullptr, &seekable, nullptr, nullptr);
    FCanSeek = seekable && !SourceReport().RangesRefused;
    if (FCanSeek) {
      Info(QStringLiteral("[Get Seeking capabilties: OK]"));
    } else {
      Info(QStringLiteral("[NO Seeking support]"));
      Log(FPlayerName + QStringLiteral(": ") + name + QStringLiteral(" [NO Seeking support] -> plays from its start"));
    }
  }
  gint64 duration = 0;
  if (GstElement* p = Graph()) {
    // GStreamer counts nanoseconds: 10,000,000,000 of them are 10 s and become 100,000,000 units.
    // Zero stands for an unknown length.
    if (gst_element_query_duration(p, GST_FORMAT_TIME, &duration) && duration > 0) duration /= 100;
    else duration = 0;
    // A live source may not have negotiated yet: then the sink tells the rate with its first
    // frame, and what it told is kept.
    gstown::TPad pad(gstown::Adopt, gst_element_get_static_pad(FSink, "sink"));
    gstown::TCaps caps(gstown::Adopt, pad ? gst_pad_get_current_caps(pad.get()) : nullptr);
    if (const double fps = gstown::CapsFramesPerSecond(caps.get()); fps > 0) StreamFrameRateNegotiated(fps);
  }
  {
    std::scoped_lock l(FCalcActualPositionCS);
    FPositions.FStreamDuration = duration;
  }
  OpenedSourceInfo(duration, QMT_VideoElementChain(FSink));
  // Comes after the stream's length is stored, because the playable range is cut to it.
  // FPlayerLoaded is still false, so a differing description is simply taken over without asking
  // for a reload.
  UpdateFromMediaData();
  // After the frame rate is read, since the number of buffered samples is worked out from the
  // frame time.
  AdjustMultibufferSettings();
  FStatus = TQMT_VideoPlayerStatus::msStopped;
  // Set last: the render thread and SyncVideo treat the source as usable from here on.
  FPlayerLoaded = true;
  return S_OK;
}

// Extends the description that was stored for this source, so it has to run after that and once
// per open. An unknown length or an empty chain adds nothing.
void TQMT_VideoOnTexture_Player::OpenedSourceInfo(int64_t Duration, const QString& Chain) {
  {
    std::scoped_lock l(FVideoInfoStr_CS);
    if (Duration > 0) FCurrentSourceNameDescr += QStringLiteral(" (") + PositionText(Duration) + QLatin1Char(')');
    if (!Chain.isEmpty()) FCurrentSourceNameDescr += QStringLiteral("\r\n [") + Chain + QLatin1Char(']');
  }
  Info(QStringLiteral("[Opening Source Result: ") + HResultToText(S_OK) + QLatin1Char(']'));
}

void TQMT_VideoOnTexture_Player::UpdateFromMediaData() {
  // Player thread: the command's description against the own copy.
  const QString head = QStringLiteral("Videoplayer[") + QString::number(FID) + QStringLiteral(": ") +
                       [&] {
                         std::scoped_lock l(FVideoInfoStr_CS);
                         return FCurrentSourceNameDescr;
                       }();
  std::scoped_lock l(FAssignedLock);
  TQMT_StreamingMediaDataObject* own = FOwn.get();
  bool adjust = false;
  // A destination of one pixel is a stand-in: the object makes its real texture again.
  if (FPlayerLoaded && !FNeedsVideoReLoad && own->StreamVideo() && FAssignedAddress >= 0) {
    // The pointers are copied so that FDestLock is not held while the environment is asked to
    // update the object.
    std::vector<TQMT_Renderer_Texture*> dests;
    {
      std::scoped_lock d(FDestLock);
      for (const TDest& x : FDests) dests.push_back(x.Texture);
    }
    for (size_t i = 0; i < dests.size(); ++i) {
      const TQMT_Renderer_D3D12_Resource* res = dests[i] ? dests[i]->Resource() : nullptr;
      if (!res || res->GPUResource_Desc.Width != 1 || res->GPUResource_Desc.Height != 1) continue;
      FNeedsVideoReLoad = true;
      Log(head + QStringLiteral("], PLAYING, Video destination data[") + QString::number(i) +
          QStringLiteral("] wrong -> RELOADING..."));
      Env()->UpdateObjectAt(FAssignedAddress);
    }
  }
  if (FAssigned && FAssigned != own) {
    if (!FAssigned->SameDataAs(own, false, true, false, false)) {
      // These settings shape the graph itself, so a difference needs a reload. Other values are
      // taken over while playing. Names that differ in upper and lower case alone count as the
      // same source.
      const bool sameSource = FAssigned->SourceType() == own->SourceType() &&
                              FAssigned->SourceName().compare(own->SourceName(), Qt::CaseInsensitive) == 0 &&
                              FAssigned->VideoUseMediaFoundationEngine() == own->VideoUseMediaFoundationEngine() &&
                              FAssigned->SameFilterConfiguration(own);  // the list's filters are in the graph
      if (FPlayerLoaded) {
        Log(head + QStringLiteral("], MediaData differs from command -> Updating from command..."));
        if (!sameSource) {
          FNeedsVideoReLoad = true;
          Log(head + QStringLiteral("], MediaData.SOURCE settings differ from command -> RELOADING..."));
        } else if (!FAssigned->SameMultibufferDataAs(own)) {
          Log(head + QStringLiteral("], MediaData.Multibuffer settings differ from command -> Adjusting..."));
          adjust = true;
        }
      }
      own->CopyDataFrom(FAssigned, true, true, false);
    }
  } else if (!FAssigned && FPlayerLoaded && !FNeedsVideoReLoad) {
    own->ResetData(true);
    FNeedsVideoReLoad = true;
    Log(head + QStringLiteral("], MediaData reset from (deleted) command -> UN-/RELOADING..."));
  }
  // Cleared while FAssignedLock is held. SetAssigned_StreamingMediaDataObject raises the flag
  // after it has released that lock, so a swap that comes later is not lost.
  FNeedsUpdateStreamingMediaDataObject = false;
  // The running graph keeps its old positions until it is gone; the next open runs through here
  // again and takes the new ones.
  if (FNeedsVideoReLoad) return;
  if (adjust) AdjustMultibufferSettings();
  SetFrameBlendingTechnique(own->Video_FrameBlendingTechnique);
  SetStereo3DTechnique(own->Video_3DStereoTechnique);
  std::scoped_lock p(FCalcActualPositionCS);
  TQMT_VideoPlayerPositions& v = FPositions;
  v.FUseLiveClock = own->UseLiveClock;
  // With the live clock the object's start and offset do not count.
  v.FCurrentStartOffsetTime = v.FUseLiveClock ? 0 : own->StartOffsetTime();
  v.FCurrentStartPos = v.FUseLiveClock ? 0 : own->StartPos();
  v.FPlaybackRate = own->PlaybackRate();
  v.FCurrentPlayFromPos = own->PlayFromPos();
  v.FCurrentPlayToPos = own->PlayToPos();
  v.FLoadPos = own->LoadPos();
  v.FUnLoadPos = own->UnLoadPos();
  if (own->SourceType() != smstFileNameURL) {
    // A source that is no file or address has no range to play. An end of zero means "no limit"
    // for the sync pass.
    v.Position_Anfang = v.Position_Ende = 0;
    return;
  }
  const int64_t from = std::max<int64_t>(0, v.FCurrentPlayFromPos), to = v.FCurrentPlayToPos;
  int64_t end = to;
  const int64_t duration = v.FStreamDuration;
  // The stream's length is the end when no end was set, when the set end lies beyond it, or under
  // the live clock.
  if (duration > 0 && (v.FUseLiveClock || duration < end || end <= 0)) end = duration;
  if (!v.FUseLiveClock) {
    if (to > from && to < end) end = to;
    // A start behind the end leaves an empty range at the start, not one that runs backwards.
    if (end > 0 && end <= from) end = from;
    // The object's time on the timeline, converted to stream time. From 2 s in a 10 s clip with no
    // end set, an object of 5 s plays 2 s to 7 s at rate 1. At rate 2 it would need 10 s and is
    // cut at the clip's end.
    const int64_t span = int64_t(double(own->DurationStartToEndPos()) * v.FPlaybackRate);
    if (span > 0) end = end > 0 ? std::min(end, from + span) : from + span;
  }
  v.Position_Ende = std::max<int64_t>(0, end);
  v.Position_Anfang = v.Position_Ende > 0 ? std::min(from, v.Position_Ende) : from;
}

void TQMT_VideoOnTexture_Player::StartPauseOrSync() {
  // Player thread: start-up once per open, then a flushing accurate seek whenever the decoder is
  // out of step, then run.
  GstElement* p = Graph();
  if (!FEnabled || !p) return;
  if (!FStartUpSequenceDone) {
    Info(QStringLiteral("[Startup.Pause"));
    FSeeked_ActualPosition = -1;
    FPositionChangedAfterSeek = true;
    FStatus = TQMT_VideoPlayerStatus::msPaused;
    TBusyCount busy(this);
    gst_element_set_state(p, GST_STATE_PAUSED);
    // Waits up to 20 seconds for the pipeline to reach the pause, so the first seek does not meet
    // it in the middle of a state change.
    gst_element_get_state(p, nullptr, nullptr, 20 * GST_SECOND);
    FStartUpSequenceDone = true;
    Info(QStringLiteral(".StartupDone]"));
  }
  // A source free of the clock has no position to reach. It is set running once and left alone.
  if (!FUsesClock) {
    if (FStatus != TQMT_VideoPlayerStatus::msPlaying) {
      FStatus = TQMT_VideoPlayerStatus::msPlaying;
      gst_element_set_state(p, GST_STATE_PLAYING);
    }
    return;
  }
  const bool first = FSeeked_ActualPosition < 0;
  const bool multibuffer = FUseMultibufferEngine && FFilter;
  int64_t frameTime, target = 0;
  bool seek = false;
  TQMT_VideoPlayerPositions positions;
  // Taken before the position lock: the sink's streaming thread asks for the position under its own.
  const int64_t eos = QMT_VideoRendererTimesOf(FFilter).FEOSStartTime;
  {
    std::scoped_lock l(FCalcActualPositionCS);
    FPositions.FEOSStartTime = eos;
    if (PositionSoll != PositionSoll_Last) {
      // Notes that the wanted position has moved since the last pass. A seek to the target of the
      // previous seek is skipped as long as nothing has moved, and this mark is what allows it
      // again.
      PositionSoll_Last = PositionSoll;
      FPositionChangedAfterSeek = true;
    }
    PositionSoll = FPositions.StreamPositionFor(CalcActualPlayPosition());
    frameTime = int64_t(FVideoAvgRasterTimeFromMediaMS.load() * 10'000);
    // A copy, so the decisions after the lock is released use one consistent set of values.
    positions = FPositions;
    if (!multibuffer) {
      // Until a frame has arrived after a seek, the seek's own target counts as the present
      // position. Otherwise the wait for the first frame would look like a delay and cause another
      // seek.
      const int64_t ist = FLastRenderedPosition >= 0 ? FLastRenderedPosition.load() : FSeeked_ActualPosition.load();
      seek = first || QMT_VideoSeekNeeded(ist, PositionSoll, frameTime, kMaxDelayMS);
      target = QMT_VideoSeekTarget(PositionSoll, frameTime);
    }
  }
  // Outside the position lock: the render thread takes it while it holds the multibuffer's.
  if (const int64_t at = FFillRestartAt.exchange(-1); at >= 0) {
    FFill.FMultibuffer_ActualStartPosition = FFill.FMultibuffer_ActualEndPosition = at;
    PublishFillArea();
  }
  if (multibuffer) seek = MultibufferSyncDecision(first, frameTime, positions, target);
  // An end of zero means the range is open, so it does not limit the target.
  if (positions.Position_Ende > 0) target = std::min(target, positions.Position_Ende);
  // Past the stream's end the decoder has nothing: its last frame stands there.
  if (eos > 0) target = std::min(target, eos);
  PublishFillArea();
  if (seek && !FCanSeek) {
    // Nothing to seek: the stream runs from its start, each frame at its own time.
    seek = false;
    if (first) {
      // Marks the first pass as done; without a seek the value would stay negative and each pass
      // would count as the first.
      FSeeked_ActualPosition = 0;
      FPositionChangedAfterSeek = false;
    } else if (!multibuffer && QMT_VideoJumpedBack(FLastRenderedPosition, PositionSoll, frameTime)) {
      // It only runs forwards: a jump back opens it again, to run from its start to the position.
      Info(QStringLiteral("[NO Seeking support] -> reopening for a jump back"));
      Log(FPlayerName + QStringLiteral(": [NO Seeking support] -> reopening for a jump back"));
      FNeedsVideoReLoad = true;
      return;
    }
  }
  FIsInSync = !seek;
  if (seek) {
    FIsBusy = true;
    TBusyCount busy(this);
    // The decoder has already been sent to this target and the wanted position has not moved.
    // Another flush would throw away the frames that are on their way.
    const bool skip = !FPositionChangedAfterSeek && FSeeked_ActualPosition == target;
    const int64_t stop = FPositions.FCurrentPlayToPos;
    const QString text = QStringLiteral("[SetPositions(") + TimeText(target) +
                         (stop > 0 ? QStringLiteral(", ") + TimeText(stop) : QStringLiteral(", *")) +
                         QStringLiteral(")]") + (skip ? QStringLiteral(" SKIPPED") : QString());
    Info(text);
    Log(FPlayerName + QStringLiteral(": ") + text);
    if (!skip) {
      FPositionChangedAfterSeek = false;
      // Stored before the seek, and the last shown position cleared, because new frames may reach
      // RenderFrame before the call returns.
      FSeeked_ActualPosition = target;
      FLastRenderedPosition = -1;
      // The flush discards frames from the old position, and the accurate flag asks for the exact
      // target instead of a nearby key frame. Positions become nanoseconds: 25,000,000 units times
      // 100 are 2.5 s. Without an end the stop stays as it is.
      const gboolean ok = gst_element_seek(
          p, 1.0, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET,
          target * 100, stop > 0 ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE, stop > 0 ? stop * 100 : 0);
      if (!ok) {
        Info(QStringLiteral("[SetPositions(") + TimeText(target) + QStringLiteral(") FAILED]"));
      }
      // A flushing seek is complete once a new frame has reached the sink, so the wait is up to 60
      // seconds and a slow source is noted as busy.
      const GstStateChangeReturn r = gst_element_get_state(p, nullptr, nullptr, 60 * GST_SECOND);
      if (r == GST_STATE_CHANGE_ASYNC) Info(QStringLiteral("[busy..]"));
    }
  }
  if (FStatus != TQMT_VideoPlayerStatus::msPlaying) {
    FStatus = TQMT_VideoPlayerStatus::msPlaying;
    Info(QStringLiteral("[Run]"));
    gst_element_set_state(p, GST_STATE_PLAYING);
  }
  FIsBusy = false;
}

// Carries the wanted buffer length into the fill control and, when the engine is on, into the list
// of the engine that is open. Buffered frames are dropped on the way, so the fill starts anew. It
// needs the frame time to turn a length into a number of samples.
void TQMT_VideoOnTexture_Player::AdjustMultibufferSettings() {
  TQMT_StreamingMediaDataObject* own = FOwn.get();
  TQMT_D3D_Renderer* r = Env()->Renderer();
  const int64_t length = own->VideoMultibufferEngine_UseProjectSettings
                             ? (r ? r->FVideo_Multibuffer_TotalLength : 0)
                             : own->VideoMultibufferEnginge_BufferLengthTotal;
  FFill.AdjustLength(length);
  SetFrameBlendingTechnique(own->Video_FrameBlendingTechnique);
  PublishFillArea();
  if (!FUseMultibufferEngine) return;
  const int32_t samples = TQMT_MultibufferFillControl::SampleCountFor(FFill.FMultibuffer_Length_Soll, 0,
                                                                      FVideoAvgRasterTimeFromMediaMS.load());
  if (FPull->IsOpen()) {
    if (!FPull->HasMultibuffer()) return;
    TQMT_MF_MultibufferSampleList& mb = FPull->Multibuffer();
    std::scoped_lock l(mb);
    // Emptied before the new count is set, both under the list's lock, so no frame is added
    // between the two steps.
    mb.ClearMultiBuffer(true);
    mb.SetNumSamplesTotalSoll(samples);
    return;
  }
  if (!FFilter) return;
  TQMT_DS_MultibufferSampleList* mb = QMT_VideoRendererMultibuffer(FFilter);
  std::scoped_lock l(*mb);
  mb->ClearMultiBuffer(true);
  mb->SetNumSamplesTotalSoll(samples);
}

// Gives up half of the buffered frames to free memory and returns the amount freed. Zero also
// means that a lock was busy or that the player has no multibuffer, so a caller can simply try
// another player.
int64_t TQMT_VideoOnTexture_Player::Multibuffer_ClearHalfBuffer() {
  if (!FUseMultibufferEngine) return 0;
  if (FPull->IsOpen()) return FPull->ClearHalfBuffer();
  // Try-locks only: the caller may be any player's streaming thread, holding its own list, while
  // this player's thread waits for its graph.
  std::unique_lock g(FGraphLock, std::try_to_lock);
  if (!g || !FFilter || !FUseMultibufferEngine) return 0;
  TQMT_DS_MultibufferSampleList* mb = QMT_VideoRendererMultibuffer(FFilter);
  if (!mb->TryLock()) return 0;
  // TryLock already holds the list; the guard takes that over and releases it on each way out.
  std::unique_lock l(*mb, std::adopt_lock);
  const int64_t freed = mb->ClearHalfBuffer();
  if (freed > 0) {
    const int64_t at = mb->FMinPosInBuffer;
    // Start and end at the same position publish an empty fill area at once. The player thread
    // learns the same position through FFillRestartAt and sets its own figures in its next pass.
    FFillStart = FFillEnd = at;
    FFillRestartAt = at;
    // Both locks go before the wake-up, the list's first, as the graph lock is what keeps the list
    // alive.
    l.unlock();
    g.unlock();
    ForceResync(false);
  }
  return freed;
}

// Copies the fill control's working values into the fields meant for reading outside the player
// thread. It has to follow changes to FFill, or the old area stays visible.
void TQMT_VideoOnTexture_Player::PublishFillArea() {
  FFillStart = FFill.FMultibuffer_ActualStartPosition;
  FFillEnd = FFill.FMultibuffer_ActualEndPosition;
  FFillOffset = FFill.FMultibuffer_PositionOffset_Ist;
}

// Gathers what the sink and the player know into plain arguments and lets MultibufferDecide judge
// them. True means a seek is needed, with Target set to where; otherwise Target is the wanted
// position.
bool TQMT_VideoOnTexture_Player::MultibufferSyncDecision(bool First, int64_t FrameTime,
                                                         const TQMT_VideoPlayerPositions& Positions, int64_t& Target) {
  const TQMT_VideoRendererTimes times = QMT_VideoRendererTimesOf(FFilter);
  TQMT_MultibufferFillArgs a;
  a.PositionSoll = PositionSoll;
  a.PositionIst = FLastRenderedPosition >= 0 ? FLastRenderedPosition.load() : FSeeked_ActualPosition.load();
  a.Position_Anfang = Positions.Position_Anfang;
  a.Position_Ende = Positions.Position_Ende;
  a.PlayFrom = std::max<int64_t>(0, Positions.FCurrentPlayFromPos);
  // Before the source's rate is known, the frame time the sink has worked out stands in.
  a.FrameTime = FrameTime > 0 ? FrameTime : times.FFrameTimeDeltaSoll;
  a.FrameTimeMS = FVideoAvgRasterTimeFromMediaMS.load();
  a.EngineFrameTime = times.FFrameTimeDeltaSoll;
  a.FirstFramePosition = std::max<int64_t>(0, times.FFirstFramePosition);
  a.CurrentFrame = times.FActualStartTime;
  a.SeekPosition = a.SeekedActualPosition = FSeeked_ActualPosition.load();
  a.StreamingVorwards = Positions.FIsStreamingVorwards;
  a.EOSStartTime = times.FEOSStartTime;
  a.EndOfStream = times.EndOfStream;
  TQMT_DS_MultibufferSampleList* mb = QMT_VideoRendererMultibuffer(FFilter);
  // Held from taking the view until the clear mark is written back, so the decision fits the
  // frames that are in the list.
  std::scoped_lock l(*mb);
  TQMT_MultibufferFillView v = QMT_MultibufferFillViewOf(*mb);
  const bool seek = MultibufferDecide(First, a, v, true, Target);
  mb->SetClearAtNextSeeking(v.ClearAtNextSeeking);
  return seek;
}

bool TQMT_VideoOnTexture_Player::MultibufferDecide(bool First, TQMT_MultibufferFillArgs& a,
                                                   TQMT_MultibufferFillView& v, bool BackOff, int64_t& Target) {
  QString info;
  bool seek = FFill.Multibuffer_CheckFillArea(a, v, info);
  // The check limits the wanted position to the playable range.
  PositionSoll = a.PositionSoll;
  if (First) {
    FFill.SetIdle();
    // A new source is sought in any case, whatever the check found, and the list is to be emptied
    // with that seek because its frames do not belong to the new run.
    v.ClearAtNextSeeking = seek = true;
  }
  Target = seek ? FFill.CalcSeekTarget(a, v, BackOff, Env()->ClockMS(), info) : a.PositionSoll;
  if (!info.isEmpty()) Info(info);
  return seek;
}

HRESULT TQMT_VideoOnTexture_Player::Unload() {
  // Player thread: source and decoders go, the shell and the sink stay.
  SetEvent(&TQMT_VideoOnTexture_Player::FPlayerReadyAndLoadedEvent, false);
  Info(QStringLiteral("[Unload]"));
  // Cleared before the graph is touched, so the render thread stops asking for frames while this
  // waits for its turn.
  FPlayerLoaded = false;
  // One graph torn down at a time; a turn not had in 10 s is taken all the same.
  std::unique_lock serial(g_SerialUnload, std::defer_lock);
  (void)serial.try_lock_for(std::chrono::milliseconds(10'000));
  FPull->Release();
  std::scoped_lock l(FGraphLock);
  if (FPipeline) {
    // The change to the null state waits for the streaming threads to leave the sink, so the
    // renderer is told to stop before it.
    if (FFilter) QMT_VideoRendererStop(FFilter);
    gst_element_set_state(FPipeline.get(), GST_STATE_NULL);
    GstBin* bin = GST_BIN(FPipeline.get());
    // Collected first and removed afterwards, since removing elements changes the very list that
    // is being walked. The vector holds its own references in the meantime.
    std::vector<gstown::TElement> others;
    gstown::ForEachElement(bin, [&](gstown::TElement E) {
      if (E.get() != FSink) others.push_back(std::move(E));
    });
    for (const gstown::TElement& e : others) gst_bin_remove(bin, e.get());
    // A source that ran by the pipeline's clock must not leave it to the next one, whose sink
    // paces to the play position.
    Check_ReferenceClock(true);
    if (FFilter) {
      QMT_VideoRendererMultibuffer(FFilter)->ClearMultiBuffer(true);
      // After the streaming has ended, so no late frame can write into the state that was just
      // reset.
      QMT_VideoRendererResetDataForLoading(FFilter);
    }
    CacheSourceTimes();
  }
  FStatus = TQMT_VideoPlayerStatus::msClosed;
  FStartUpSequenceDone = false;
  FSeeked_ActualPosition = -1;
  FIsInSync = false;
  {
    std::scoped_lock v(FVideoInfoStr_CS);
    FCurrentSourceName.clear();
  }
  {
    std::scoped_lock c(FCalcActualPositionCS);
    FPositions.Position_Anfang = FPositions.Position_Ende = 0;
    // A position kept from the old source would be returned for the next one while the show is
    // outside its load window.
    FCachedActualStreamPosition = -1;
  }
  Info(QStringLiteral("[Unload done. Result: ") + HResultToText(S_OK) + QStringLiteral("]"));
  return S_OK;
}

// Takes down the sink and the pipeline as well, which Unload leaves standing. It does nothing
// without a graph and may be called repeatedly; after it, BuildGraph has to run before a source
// can be opened.
void TQMT_VideoOnTexture_Player::ReleaseGraph() {
  if (FPlayerLoaded) Unload();
  std::scoped_lock l(FGraphLock);
  if (!FPipeline) return;
  if (Terminated())
    Log(QStringLiteral("Shutting down... (Releasing ORV-realtimeRenderer: releasing video-engine[filtergraph.") +
        QString::number(FID) + QStringLiteral("])..."));
  else
    Info(QStringLiteral("[Releasing filtergraph]"));
  if (FFilter) QMT_VideoRendererStop(FFilter);
  gst_element_set_state(FPipeline.get(), GST_STATE_NULL);
  // The borrowed pointers are cleared before the pipeline drops its elements, within the same
  // lock, so another thread that takes it finds no pointer to a sink that is gone.
  FFilter = nullptr;
  FSink = nullptr;
  FPipeline = gstown::TElement();
}
