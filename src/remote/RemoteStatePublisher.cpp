/*
 * Turns the show's state into named texts and passes on those that changed. IdleAction limits how
 * often Cycle runs. Cycle takes one snapshot through ShowState(), compares it with FMemo, gives
 * due channels to the web client under that client's lock and collects the changed texts for the
 * listeners, which Notify calls once the lock is released. The default show state reads the global
 * media manager and falls back to neutral values while there is none.
 */
#include "remote/RemoteStatePublisher.h"

#include "main_window/Form_MehrspurEditor.h"
#include "main_window/MainWindow_Hooks.h"
#include "main_window/MehrspurEditor_Transport.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/GlobalMedia_Manager_TimelineAdapter.h"
#include "playback/GlobalMedia_Manager_Types.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "remote/WebRemoteObjects.h"
#include "remote/WebRemoteTexts.h"
#include "timeline/Control_Manager.h"

#include <algorithm>
#include <optional>

namespace {

// Serves as the project name while no project is loaded. The memo starts with an empty name, so
// the first cycle reports this text as a change.
const QString kNoProject = QStringLiteral("no project loaded...");

// The channels in cycle order; the index is the channel's number in the cycle.
enum TChannel {
  // Cycle uses these values as indexes into ChannelNames(), and CurrentText turns a name's index
  // back into one of them, so both orders must match exactly. A new channel also needs a case in
  // Text and a channel() call in Cycle.
  chCpu, chFps, chIdle, chVolOut, chVolApp, chMuteApp, chStatus, chPositionLong, chPosition, chSpeed, chStartsIn,
  chContinue, chLength, chName, chControlCommands, chWebCommands, chControlStates, chLivePlayers, chCount
};

// The show's values that live outside the transport.
void AddHostValues(TWebShowValues& V) {
  if (TFormMehrspurEditor* main = FormMehrspurEditor()) V.IdleText = main->MainLoop().Str_IdleFrequency();
  // The application volume and its mute button act on the system master volume.
  ISystemMasterVolume& mixer = SystemMasterVolume();
  V.VolOut = int32_t(mixer.Volume());
  // A volume above ApplicationVolumeMax is cut to it, which keeps the percentage made in Text at
  // 100 or below. VolOut above stays uncut.
  V.VolAppPosition = int32_t(std::min<uint32_t>(mixer.Volume(), uint32_t(ApplicationVolumeMax)));
  V.VolAppMaximum = ApplicationVolumeMax;
  V.MuteApp = mixer.Mute();
}

}  // namespace

// What needs no media manager is filled in first, so without one the result still has volume, idle
// text and frame rate, with the struct's defaults for the rest.
TWebShowValues IWebRemoteShowState::Values() {
  TWebShowValues v;
  v.ProjectName = kNoProject;
  AddHostValues(v);
  v.Fps = WebRemoteFrameRate();
  TGlobalMediaManager* t = GlobalMediaManager.load();
  if (!t) return v;
  v.Cpu = t->CPU_Total_Current();
  v.Status = int32_t(t->Status());
  v.PlayPosition = t->GetPlayPosition();
  v.Rate = t->GetPlaybackRate();
  v.RateMin = t->Playbackrate_Min();
  v.RateMax = t->Playbackrate_Max();
  v.StartsIn = t->NextStartPlaybackTime_TimeUntilInfoStr();
  // Both the control and its project must exist; otherwise HasProject stays false and the name set
  // at the top remains.
  if (IGMM_MehrSpurControl* c = t->MehrSpurControl()) {
    if (IGMM_MehrSpurProjekt* p = c->MehrSpurProjekt()) {
      v.HasProject = true;
      v.ProjectLength = p->ProjektLength();
      v.ProjectName = p->ProjektDateiName();
    }
  }
  // A dynamic_cast of a null pointer gives null, so a missing control manager and one of another
  // type both leave the flag and the tag at their defaults.
  if (auto* control = dynamic_cast<TGMMControlManager*>(t->ControlManager())) {
    v.ContinueFlag = control->Manager().IgnoreActionNextRun();
    v.ControlTag = control->Manager().GetLastChangedTag();
  }
  return v;
}

// Each channel is searched backwards, and the first command that is neither deleted nor of another
// type wins. With commands at 10, 20 (deleted) and 30, Position 25 starts at 20, skips it and
// takes the one at 10. A channel without a match keeps its slot with a default state, so an index
// in the result is always the channel's index.
QVector<TWebControlState> WebControlStatesAt(TCommandListmanager* Store, int64_t Position) {
  QVector<TWebControlState> states;
  // Held until the function returns, because the list and its commands are read right up to the
  // end. If access is not granted, the result is empty.
  TStoreAccess access(Store, false);
  if (!access) return states;
  TCommandList* list = Store->GetCommandList(TORVWebControlStateCommand::StaticClass(), 0, false);
  if (!list || !list->CommandsByChannelInUse() || list->CommandCount() == 0) return states;
  const int32_t channels = list->CommandsByChannelChannelCount();
  states.resize(channels);
  for (int32_t c = 0; c < channels; ++c) {
    for (int32_t i = list->IndexOfLastCommandInPosition(Position, c); i >= 0; --i) {
      auto* cmd = dynamic_cast<TORVWebControlStateCommand*>(list->GetCommandsByChannel(c, i));
      if (!cmd || cmd->CommandDeleted()) continue;
      TWebControlState& s = states[c];
      s.Present = true;
      s.ChannelNr = cmd->ChannelNr();
      s.ID = cmd->FControlStateID;
      s.ColorHex = cmd->FControlStateColorHEXStr;
      s.HasColor = cmd->FControlStateColor != ControlStateColor_None;
      s.Command = cmd->FControlStateCommand;
      s.Comment = cmd->Comment();
      break;
    }
  }
  return states;
}

// Reads the play position itself instead of using the cycle's snapshot, so the states may belong
// to a slightly later position than the one sent in the same cycle.
QVector<TWebControlState> IWebRemoteShowState::ControlStates() {
  TGlobalMediaManager* t = GlobalMediaManager.load();
  if (!t || t->IsLoading()) return {};
  auto* control = dynamic_cast<TGMMControlManager*>(t->ControlManager());
  TCommandListmanager* store = control ? control->CommandListManager() : nullptr;
  return store ? WebControlStatesAt(store, t->GetPlayPosition()) : QVector<TWebControlState>{};
}

QString IWebRemoteShowState::ControlCommandsList() {
  TGlobalMediaManager* t = GlobalMediaManager.load();
  auto* control = t ? dynamic_cast<TGMMControlManager*>(t->ControlManager()) : nullptr;
  return control ? control->Manager().GetControlCommandsStringList(false) : QString();
}

bool IWebRemoteShowState::LivePlayers(QString& Text) { return RemoteLivePlayers().WebChannelText(Text); }

QString IWebRemoteShowState::TimeText(int64_t Position, bool Shorten) {
  TGlobalMediaManager* t = GlobalMediaManager.load();
  // Without a manager the position is simply divided: 25000000 gives "2500 ms", and Shorten has no
  // effect.
  return t ? t->PositionToTimeStr(Position, Shorten) : QString::number(Position / 10000) + QStringLiteral(" ms");
}

// The values last seen, one per channel (the position stands for both of its channels).
struct TRemoteStatePublisher::TMemo {
  // All values start at zero or empty, and the first cycle compares against that. A show at
  // position 0 with status 0 therefore reports neither as a change; whoever needs a starting value
  // asks CurrentText.
  QString ProjectName;
  int64_t ProjectLength = 0;
  int64_t PlayPosition = 0;
  double ControlTag = 0;
  double Cpu = 0;
  double Fps = 0;
  QString IdleText;
  // Remembers the raw VolAppPosition, not the percentage that is sent, while VolSys is the
  // counterpart of VolOut.
  int32_t VolApp = 0;
  int32_t VolSys = 0;
  bool MuteApp = false;
  int32_t Status = 0;
  double Rate = 0, RateMin = 0, RateMax = 0;
  QString StartsIn;
  // Not just a value to compare with: the show state writes the current text in here during Cycle,
  // and Text returns it from here.
  QString LivePlayers;
  bool ContinueFlag = false;
  int32_t WebCommandsTag = 0;
};

TRemoteStatePublisher::TRemoteStatePublisher()
    : FControlStates(std::make_unique<TORVWebControlStates_Manager>()), FMemo(std::make_unique<TMemo>()) {}

// Defined here because the header only declares TMemo and the control-state manager, and
// unique_ptr needs the complete types to delete them.
TRemoteStatePublisher::~TRemoteStatePublisher() = default;

const QStringList& TRemoteStatePublisher::ChannelNames() {
  static const QStringList names{
      QStringLiteral("cpu"),           QStringLiteral("fps"),
      QStringLiteral("idle"),          QStringLiteral("Vol_Out"),
      QStringLiteral("Vol_App"),       QStringLiteral("Mute_App"),
      QStringLiteral("PlaybackStatus"), QStringLiteral("Playposition_long"),
      QStringLiteral("Playposition"),  QStringLiteral("PlaybackSpeed"),
      QStringLiteral("PlaybackStartsIn"), QStringLiteral("PlaybackContinue"),
      QStringLiteral("ProjectLength"), QStringLiteral("ProjectName"),
      QStringLiteral("ControlCommandsList"), QStringLiteral("ORVWebCommands"),
      QStringLiteral("ORVWebControlStates"), QStringLiteral("LivePlayers")};
  return names;
}

void TRemoteStatePublisher::SetWebClient(IRemoteStateWebClient* Client) { FWebClient = Client; }

void TRemoteStatePublisher::ReleaseWebClient(IRemoteStateWebClient* Client) {
  if (FWebClient == Client) FWebClient = nullptr;
}

int TRemoteStatePublisher::AddListener(TListener Listener) {
  // Ids count up and are not handed out again, so a late RemoveListener with an old id cannot hit
  // a newer listener.
  const int id = FNextListener++;
  FListeners.emplace(id, std::move(Listener));
  return id;
}

void TRemoteStatePublisher::RemoveListener(int Id) { FListeners.erase(Id); }

// Not every channel comes from V. The control commands and web commands are fetched on the spot,
// while control states and live players are what the last cycle evaluated, even when CurrentText
// asks with fresh values.
QString TRemoteStatePublisher::Text(int Channel, const TWebShowValues& V) {
  IWebRemoteShowState& state = ShowState();
  const auto number = [](auto N) { return QString::number(N); };
  switch (Channel) {
    case chCpu: return number(V.Cpu);
    // Narrowing to float before printing 15 digits shows the float's own value: 25 reads "25", but
    // 0.1 reads "0.100000001490116".
    case chFps: return QString::number(float(V.Fps), 'g', 15);
    case chIdle: return V.IdleText;
    case chVolOut: return number(V.VolOut);
    // Integer percentage, rounded down: position 1 of 3 gives 33. A maximum of 0 gives 0 instead
    // of a division by zero.
    case chVolApp: return number(V.VolAppMaximum > 0 ? V.VolAppPosition * 100 / V.VolAppMaximum : 0);
    case chMuteApp: return V.MuteApp ? QStringLiteral("Muted") : QStringLiteral("Unmuted");
    case chStatus: return MediaStatusName(TMediaStatus(V.Status));
    case chPositionLong: return state.TimeText(V.PlayPosition, false);
    case chPosition: return state.TimeText(V.PlayPosition, true);
    case chSpeed:
      return WebRateText(V.Rate) + QLatin1Char(' ') + WebRateText(V.RateMin) + QLatin1Char(' ') + WebRateText(V.RateMax);
    case chStartsIn: return V.StartsIn;
    case chContinue: return V.ContinueFlag ? QStringLiteral("True") : QStringLiteral("False");
    case chLength: return state.TimeText(V.HasProject ? V.ProjectLength : 0, true);
    case chName: return V.HasProject ? V.ProjectName : kNoProject;
    case chControlCommands: return state.ControlCommandsList();
    case chWebCommands: return FWebClient ? FWebClient->WebCommandsText() : QString();
    case chControlStates: return FControlStates->ORVWebControlStates();
    case chLivePlayers: return FMemo->LivePlayers;
    default: return QString();
  }
}

// Leaves the memo alone, so a change seen here first is still reported by the next cycle.
bool TRemoteStatePublisher::CurrentText(const QString& Channel, QString& Text) {
  const int i = int(ChannelNames().indexOf(Channel));
  if (i < 0) return false;
  Text = this->Text(i, ShowState().Values());
  return true;
}

int32_t TRemoteStatePublisher::WebCommandsTag() const {
  // Without a client the tag of the web remote objects decides whether the channel changed.
  return FWebClient ? FWebClient->WebCommandsTag() : WebRemoteObjectsTag();
}

void TRemoteStatePublisher::IdleAction(int64_t IdleTime) {
  // A clock set back (a new driver) by more than a cycle starts anew.
  const bool back = IdleTime + RemoteStateIntervalMS < FLastIdleTime;
  // With the last time at 1000, a step at 960 is not taken as set back (960 + 50 is above 1000),
  // but one at 940 is, and it runs a cycle at once.
  FLastIdleTime = IdleTime;
  if (FHasCycled && !back && IdleTime < FNextCycle) return;
  if (!Cycle()) return;  // the web remote's lock was busy: the next step tries again
  FHasCycled = true;
  // Counted from this step and not from the time that was due, so a late step causes no burst of
  // cycles: due at 1050 but run at 1070, the next one is due at 1120.
  FNextCycle = IdleTime + RemoteStateIntervalMS;
}

// Fails only before anything is read or remembered, so a retry at the next step still finds every
// change.
bool TRemoteStatePublisher::Cycle() {
  std::vector<std::pair<QString, QString>> changed;
  {
    // Declared outside the client check so that the lock lasts to the end of this block; without a
    // client it stays empty and nothing is locked.
    std::unique_lock<std::recursive_mutex> scope;
    bool receiving = false;
    bool forced = false;
    if (FWebClient) {
      scope = FWebClient->TryScope();
      if (!scope.owns_lock()) return false;
      receiving = FWebClient->Receiving();
      // The forced update is taken only while the client is receiving. Taking it earlier would use
      // up the request without sending anything.
      forced = receiving && FWebClient->TakeForcedUpdate();
    }
    IWebRemoteShowState& state = ShowState();
    const TWebShowValues v = state.Values();
    TMemo& m = *FMemo;
    // Name and length are replaced here in the same way as in Text, so the comparison and the text
    // sent agree when no project is loaded.
    const QString projectName = v.HasProject ? v.ProjectName : kNoProject;
    const int64_t projectLength = v.HasProject ? v.ProjectLength : 0;
    const int32_t webTag = WebCommandsTag();
    const bool listening = !FListeners.empty();
    const QStringList& names = ChannelNames();

    // A channel's text is made once, and only when someone takes it.
    const auto channel = [&](int Channel, bool Changed) {
      std::optional<QString> text;
      const auto get = [&]() -> QString {
        if (!text) text = Text(Channel, v);
        return *text;
      };
      // The client gets the function, not the text, so a channel it skips is not formatted for its
      // sake. Listeners are given changes only, and a complete update brings them nothing extra.
      if (receiving && (forced || Changed)) FWebClient->ChannelDue(names[Channel], get);
      if (listening && Changed) changed.emplace_back(names[Channel], get());
    };
    channel(chCpu, double(v.Cpu) != m.Cpu);
    channel(chFps, v.Fps != m.Fps);
    channel(chIdle, v.IdleText != m.IdleText);
    channel(chVolOut, v.VolOut != m.VolSys);
    channel(chVolApp, v.VolAppPosition != m.VolApp);
    channel(chMuteApp, v.MuteApp != m.MuteApp);
    channel(chStatus, v.Status != m.Status);
    const bool moved = v.PlayPosition != m.PlayPosition;
    channel(chPositionLong, moved);
    channel(chPosition, moved);
    channel(chSpeed, v.Rate != m.Rate || v.RateMin != m.RateMin || v.RateMax != m.RateMax);
    channel(chStartsIn, v.StartsIn != m.StartsIn);
    channel(chContinue, v.ContinueFlag != m.ContinueFlag);
    channel(chLength, projectLength != m.ProjectLength);
    channel(chName, projectName != m.ProjectName);
    channel(chControlCommands, double(v.ControlTag) != m.ControlTag);
    channel(chWebCommands, webTag != m.WebCommandsTag);
    // A complete update sends the states and live players last evaluated; evaluating them is
    // their change test.
    channel(chControlStates, !forced && FControlStates->Evaluate(state.ControlStates()));
    // Must run before the channel() call for live players, because it writes the new text into the
    // memo from which Text reads it.
    const bool liveChanged = !forced && state.LivePlayers(m.LivePlayers);
    channel(chLivePlayers, liveChanged);
    if (receiving) FWebClient->CycleDone();

    // The memo takes the snapshot's values and not fresh ones, so whatever changed while the texts
    // were being made differs again in the next cycle.
    m.Cpu = v.Cpu;
    m.Fps = v.Fps;
    m.IdleText = v.IdleText;
    m.VolSys = v.VolOut;
    m.VolApp = v.VolAppPosition;
    m.MuteApp = v.MuteApp;
    m.Status = v.Status;
    m.PlayPosition = v.PlayPosition;
    m.Rate = v.Rate;
    m.RateMin = v.RateMin;
    m.RateMax = v.RateMax;
    m.StartsIn = v.StartsIn;
    m.ContinueFlag = v.ContinueFlag;
    m.ProjectLength = projectLength;
    m.ProjectName = projectName;
    m.ControlTag = double(v.ControlTag);
    // Reading the web commands may raise the tag; the memo takes those raises too.
    m.WebCommandsTag = WebCommandsTag();
  }
  // Outside the web remote's lock: a listener may take its own.
  Notify(changed);
  return true;
}

// The ids are copied first because a listener may change the map while it runs. Each id is looked
// up again before its call, so a listener removed during the round is skipped, and one added
// during it starts with the next cycle's changes.
void TRemoteStatePublisher::Notify(const std::vector<std::pair<QString, QString>>& Changed) {
  if (Changed.empty()) return;
  std::vector<int> ids;
  for (const auto& [id, l] : FListeners) ids.push_back(id);
  for (const auto& [channel, text] : Changed)
    for (int id : ids) {
      auto it = FListeners.find(id);
      if (it == FListeners.end()) continue;
      const TListener listener = it->second;  // may remove itself while it runs
      listener(channel, text);
    }
}

TRemoteStatePublisher& RemoteStatePublisher() {
  // Never destroyed: a window closing late still finds it.
  static auto* publisher = new TRemoteStatePublisher;
  return *publisher;
}
