#pragma once
// TRemoteStatePublisher: the show's state as named channel texts (the web remote's channels
// "cpu" ... "LivePlayers"), one publisher per program on the main thread. Every 50 ms it reads
// the show once, compares each channel with the value it last saw, and hands the texts on: to
// the web remote (its subscribed channels; every one of them in a complete update) and to the
// listeners (each channel whose value changed), whether the web server runs or not.
//
// Wiring: the program's publisher (RemoteStatePublisher()) steps from the main loop's remote
// step (RemoteCommands_Install.cpp) and from the web server window's idle step (the same clock:
// one cycle); a listener needs only AddListener, no stepping of its own. The web server window
// is its web client while it lives.

#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

struct TWebControlState;
class TORVWebControlStates_Manager;
class TCommandListmanager;

// The show's state as the channels read it, taken once per cycle on the main thread.
struct TWebShowValues {
  int32_t Cpu = 0;
  double Fps = 0;
  QString IdleText;
  int32_t VolOut = 0;
  int32_t VolAppPosition = 0;
  int32_t VolAppMaximum = 100;
  bool MuteApp = false;
  int32_t Status = 0;  // TMediaStatus
  int64_t PlayPosition = 0;
  double Rate = 1, RateMin = 0.1, RateMax = 4;
  QString StartsIn;
  bool ContinueFlag = false;
  bool HasProject = false;
  int64_t ProjectLength = 0;
  QString ProjectName;
  int64_t ControlTag = 0;
};

// Where the channels' values come from. The default reads the transport, its command store,
// the main window's idle text and the system master volume (which the application volume and
// mute act on); what it cannot reach (the renderer's frame rate, live players) stays neutral.
class IWebRemoteShowState {
 public:
  virtual ~IWebRemoteShowState() = default;
  virtual TWebShowValues Values();
  virtual QString TimeText(int64_t Position, bool Shorten);
  virtual QString ControlCommandsList();
  // One state per channel of the control-state commands; empty while a project loads.
  virtual QVector<TWebControlState> ControlStates();
  // True when the live-player text changed; Text is the current one.
  virtual bool LivePlayers(QString& Text);
};

// Per channel of the store's control-state commands (address 0), from the first: the last
// command starting at or before Position. Empty without such commands. Takes the store's
// shared access.
QVector<TWebControlState> WebControlStatesAt(TCommandListmanager* Store, int64_t Position);

// The web remote's side of a cycle (the web server window).
class IRemoteStateWebClient {
 public:
  virtual ~IRemoteStateWebClient() = default;
  // The client's own lock, tried without waiting: not owned, the cycle waits for the next step.
  virtual std::unique_lock<std::recursive_mutex> TryScope() = 0;
  // Under the scope: whether the client takes channels now and, if so, whether this cycle is
  // a complete update for it (taken: asked once per cycle).
  virtual bool Receiving() = 0;
  virtual bool TakeForcedUpdate() = 0;
  // Under the scope, for a channel due for the client (changed, or a complete update).
  virtual void ChannelDue(const QString& Channel, const std::function<QString()>& Text) = 0;
  virtual void CycleDone() = 0;
  // The web commands' change tag and text (the window's own commands and the objects').
  virtual int32_t WebCommandsTag() = 0;
  virtual QString WebCommandsText() = 0;
};

inline constexpr int RemoteStateIntervalMS = 50;

class TRemoteStatePublisher {
 public:
  using TListener = std::function<void(const QString& Channel, const QString& Text)>;

  TRemoteStatePublisher();
  ~TRemoteStatePublisher();
  TRemoteStatePublisher(const TRemoteStatePublisher&) = delete;
  TRemoteStatePublisher& operator=(const TRemoteStatePublisher&) = delete;

  // The channels in cycle order.
  static const QStringList& ChannelNames();
  static bool IsChannel(const QString& Channel) { return ChannelNames().contains(Channel); }

  // The channel's text now (read from the show at once); false for an unknown channel.
  bool CurrentText(const QString& Channel, QString& Text);

  // Called on the main thread after each cycle, once per channel whose value changed, in
  // cycle order. A listener may remove itself (or add others) while it is called.
  int AddListener(TListener Listener);
  void RemoveListener(int Id);

  // nullptr: the transport-backed state.
  void SetShowState(IWebRemoteShowState* State) { FShowState = State; }
  IWebRemoteShowState& ShowState() { return FShowState ? *FShowState : FDefaultShowState; }
  void SetWebClient(IRemoteStateWebClient* Client);
  // Let go of Client unless another one took its place.
  void ReleaseWebClient(IRemoteStateWebClient* Client);
  TORVWebControlStates_Manager& ControlStates() { return *FControlStates; }

  // The main loop's step: a cycle when 50 ms passed since the last one (a clock that went
  // back starts anew).
  void IdleAction(int64_t IdleTime);
  // One cycle now; false when the web remote's lock was busy (nothing was read).
  bool Cycle();

 private:
  struct TMemo;
  QString Text(int Channel, const TWebShowValues& V);
  int32_t WebCommandsTag() const;
  void Notify(const std::vector<std::pair<QString, QString>>& Changed);

  IWebRemoteShowState* FShowState = nullptr;
  IWebRemoteShowState FDefaultShowState;
  IRemoteStateWebClient* FWebClient = nullptr;
  std::unique_ptr<TORVWebControlStates_Manager> FControlStates;
  std::unique_ptr<TMemo> FMemo;
  std::map<int, TListener> FListeners;
  int FNextListener = 1;
  int64_t FNextCycle = 0;
  int64_t FLastIdleTime = 0;
  bool FHasCycled = false;
};

// The program's publisher.
TRemoteStatePublisher& RemoteStatePublisher();
