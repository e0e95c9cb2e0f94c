/*
 * Turns command texts from several channels into calls on a table of rows. ExecuteCommand puts a
 * text that arrives off the main thread, or while another command is running, into a locked queue
 * that IdleAction works off later; otherwise it splits the text and offers each command to the
 * rows until one takes it. The constructor fills the table, sorted by name, and then loads the
 * settings, which the destructor saves. A parameter string kept by the manager completes commands
 * that end in a bare "=". The host and the live players sit in replaceable slots with default
 * objects behind them.
 */
#include "remote/QMT_RemoteCommands_Manager.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/HookSlot.h"
#include "core/Globale_Definitionen_Setup.h"
#include "platform/PlatformThreads.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/Global_StartupManager.h"
#include "remote/QMT_RemoteCommand_InputsPreset.h"
#include "remote/RemoteCommands_ControlTrack.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <algorithm>

namespace {

const QString kLogTag = QStringLiteral("ORV Remote-commands manager");
// The spelling is part of the stored settings. Loading and saving share it, and with another name
// the values saved so far would no longer be found.
const QString kSection = QStringLiteral("RemoteCommands_Manger_Settings");
// One second in play position units of 100 ns, the step of GlobalPosition_Next and
// GlobalPosition_Prev.
constexpr int64_t kOneSecond = 10'000'000;

void Log(const QString& Text) { LogEntry(Text, true, false, kLogTag); }

// The two default objects stand in while a slot is empty, so the accessors below can return a
// reference and callers need no null test.
IRemoteLivePlayers g_NoPlayers;
THookSlot<IRemoteLivePlayers> g_Players{"RemoteLivePlayers"};
IRemoteCommandsHost g_DefaultHost;
THookSlot<IRemoteCommandsHost> g_Host{"RemoteCommandsHost"};

}  // namespace

QString RemoteCommandChannelName(TRemoteCommandChannel Channel) {
  switch (Channel) {
    case TRemoteCommandChannel::Local: return QStringLiteral("local");
    case TRemoteCommandChannel::Web: return QStringLiteral("web");
    case TRemoteCommandChannel::TcpUdp: return QStringLiteral("TCP/UDP");
    case TRemoteCommandChannel::ClientFrame: return QStringLiteral("client frame");
    case TRemoteCommandChannel::Adapter: return QStringLiteral("adapter");
    case TRemoteCommandChannel::LAN: return QStringLiteral("LAN");
    case TRemoteCommandChannel::OSC: return QStringLiteral("OSC");
  }
  // The switch has no default, so a compiler can warn when a new channel lacks a name; a value
  // outside the enumeration ends up here.
  return QStringLiteral("unknown");
}

// ---- host defaults ----

void IRemoteCommandsHost::GlobalPosition_Next() {
  if (TGlobalMediaManager* t = GlobalMediaManager.load()) t->SetPlayPosition(t->GetPlayPosition() + kOneSecond);
}

// Steps back one second but not below zero: from 4,000,000 units the result would be -6,000,000,
// so position 0 is set.
void IRemoteCommandsHost::GlobalPosition_Prev() {
  if (TGlobalMediaManager* t = GlobalMediaManager.load())
    t->SetPlayPosition(std::max<int64_t>(0, t->GetPlayPosition() - kOneSecond));
}

int32_t IRemoteCommandsHost::PlaybackVolume() {
  TGlobalMediaManager* t = GlobalMediaManager.load();
  // Without a media manager the volume is reported as 100.
  return t ? t->Volume() : 100;
}

void IRemoteCommandsHost::SetContinuePlayback(bool Value) {
  if (IRemoteControlTrack* cm = ControlTrack()) cm->SetIgnoreActionNextRun(Value);
}

// Jumps to the control track entry whose ID is in the parameter string. True means that the
// command was handled, not that a jump took place: an unknown ID, or a jump that the sync check
// takes over, also returns true.
bool IRemoteCommandsHost::GotoInputID(TQMT_RemoteCommands_Manager& Manager) {
  IRemoteControlTrack* cm = ControlTrack();
  TGlobalMediaManager* t = GlobalMediaManager.load();
  if (!cm || !t) return false;
  const QString id = Manager.ParameterString();
  // The ID is used up by this call, so a later command ending in "=" does not receive it again.
  // This happens only after both objects were found; the early return above leaves the string as
  // it was.
  Manager.SetParameterString(QString());
  const int64_t p = cm->PositionOfCommandWithID(id);
  // LastPositionFound refers to the lookup just made, so no other lookup may come between the two.
  if (cm->LastPositionFound() && !t->CheckCalcAndReset_OnGotoFrom_SyncToVideoEnd(p)) {
    Manager.CheckForFreezeScreen();
    t->SetPlayPosition(p);
    cm->ExecuteOnJumpHere();
  }
  return true;
}

void SetRemoteLivePlayers(IRemoteLivePlayers* Players) { g_Players.Set(Players); }

IRemoteLivePlayers& RemoteLivePlayers() {
  IRemoteLivePlayers* p = g_Players.Installed();
  return p ? *p : g_NoPlayers;
}

void SetRemoteCommandsHost(IRemoteCommandsHost* Host) { g_Host.Set(Host); }

IRemoteCommandsHost& RemoteCommandsHost() {
  IRemoteCommandsHost* h = g_Host.Installed();
  return h ? *h : g_DefaultHost;
}

// ---- one row ----

TQMT_RemoteCommand_CustomCommand::TQMT_RemoteCommand_CustomCommand(const QString& aCommandName,
                                                                   const QString& aCommandDescr,
                                                                   const QString& aCommandBaseString,
                                                                   TCommandExecuteEvent aCommandExecuteEvent,
                                                                   bool aIsRepeatable, TRemoteCommandMatch aMatch)
    : FCommandName(aCommandName),
      FCommandDescr(aCommandDescr),
      FCommandBaseString(aCommandBaseString),
      FCommandExecuteEvent(std::move(aCommandExecuteEvent)),
      FIsRepeatable(aIsRepeatable) {
  // The lead is a cheap filter for the loop in ExecuteCommand, which asks MayTake before it calls
  // a handler. It is set just for dot-string rows with a text, because other rows may match in
  // ways that the first characters do not show.
  if (aMatch == TRemoteCommandMatch::DotString && !aCommandBaseString.isEmpty()) {
    FHasLead = true;
    FLead = LeadOf(aCommandBaseString);
    const TRemoteCommandLead all{~uint64_t(0), ~uint64_t(0)};
    // Only the dot-string's own characters count; a text shorter than it keeps a zero there.
    const qsizetype n = std::min<qsizetype>(aCommandBaseString.size(), 8);
    // Each character fills 16 bits. Three characters give a Lo mask of 48 one bits and an empty
    // Hi; six give a full Lo and 32 one bits in Hi. The lengths 4 and 8 are handled apart because
    // a shift by 64 bits is undefined.
    FLeadMask.Lo = n >= 4 ? all.Lo : (uint64_t(1) << (16 * n)) - 1;
    FLeadMask.Hi = n >= 8 ? all.Hi : n <= 4 ? 0 : (uint64_t(1) << (16 * (n - 4))) - 1;
  }
}

// Packs the first eight UTF-16 units into two 64-bit words, four to a word with the first in the
// lowest bits, so that one masked compare can replace a string compare. ".IA_" gives Lo =
// 0x005F00610069002E and leaves Hi at zero.
TRemoteCommandLead TQMT_RemoteCommand_CustomCommand::LeadOf(const QString& Text) {
  // Folded as Qt's case-blind compare folds, so every text such a compare finds equal to a
  // dot-string has its lead. Dot-strings hold no zero character.
  TRemoteCommandLead lead;
  const qsizetype n = std::min<qsizetype>(Text.size(), 8);
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = Text[i].unicode();
    // ASCII letters are folded by adding 32, which spares the Unicode lookup for nearly all
    // command texts. The slot within the word is i & 3, so the fifth character starts again at the
    // lowest bits, now of Hi.
    const char16_t folded =
        c < 0x80 ? (c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c) : QChar(c).toCaseFolded().unicode();
    (i < 4 ? lead.Lo : lead.Hi) |= uint64_t(folded) << (16 * (i & 3));
  }
  return lead;
}

// A row without a handler takes nothing, and the search goes on with the next row.
bool TQMT_RemoteCommand_CustomCommand::Execute(const QString& CommandStr) {
  return FCommandExecuteEvent ? FCommandExecuteEvent(this, CommandStr) : false;
}

void TQMT_RemoteCommand_CustomCommand::LogExecution(const QString& Text, bool WithOKPrefix) {
  if (WithOKPrefix)
    Log(QStringLiteral("Executed OK: ") + FCommandBaseString + QStringLiteral(" (") + FCommandName +
        QStringLiteral(")  ") + Text);
  else
    Log(QStringLiteral("Executed: ") + FCommandBaseString + QStringLiteral(" (") + FCommandName + QLatin1Char(')') +
        Text);
}

// ---- the table ----

TQMT_RemoteCommand_CustomCommand* TQMT_RemoteCommandList::NewItem(const QString& aCommandName,
                                                                  const QString& aCommandDescr,
                                                                  const QString& aCommandBaseString,
                                                                  TCommandExecuteEvent aCommandExecuteEvent,
                                                                  bool aIsRepeatable, TRemoteCommandMatch aMatch) {
  auto item = std::make_unique<TQMT_RemoteCommand_CustomCommand>(aCommandName, aCommandDescr, aCommandBaseString,
                                                                 std::move(aCommandExecuteEvent), aIsRepeatable,
                                                                 aMatch);
  // The insertion point keeps the table sorted by name without regard to case; equal names stay in
  // the order they were added. Rows are held by pointer, so a row returned earlier keeps its
  // address when others are inserted before it.
  auto at = std::upper_bound(FItems.begin(), FItems.end(), aCommandName, [](const QString& name, const auto& c) {
    return QString::compare(name, c->CommandName(), Qt::CaseInsensitive) < 0;
  });
  return FItems.insert(at, std::move(item))->get();
}

// An insertion shifts the rows behind it, so numbers are correct only after this has run again.
// AddCommand calls it for each new row.
void TQMT_RemoteCommandList::FinishedNewItems() {
  for (size_t i = 0; i < FItems.size(); ++i) FItems[i]->FCommandNr = int32_t(i);
}

// ---- the manager ----

TQMT_RemoteCommands_Manager::TQMT_RemoteCommands_Manager() {
  // The table sorts itself, so the order of these calls matters only between rows with equal
  // names.
  AddTransportCommands();
  AddLivePlayerCommands();
  AddInteractivityValueCommands();
  AddScreenCommands();
  AddSystemCommands();
  FCommands.FinishedNewItems();
  LoadINISettings();
}

TQMT_RemoteCommands_Manager::~TQMT_RemoteCommands_Manager() { SaveINISettings(); }

// The new preset has an empty name, which the caller has to set. The manager owns the preset; the
// pointer holds until DeleteInputPreset removes it.
TQMT_RemoteCommand_InputsPreset* TQMT_RemoteCommands_Manager::AddInputPreset() {
  FInputPresets.push_back(std::make_unique<TQMT_RemoteCommand_InputsPreset>(this, QString()));
  return FInputPresets.back().get();
}

// Looks through the loaded presets only and removes the file along with the object. Pointers to
// that preset are invalid afterwards.
bool TQMT_RemoteCommands_Manager::DeleteInputPreset(const QString& PresetName) {
  for (auto it = FInputPresets.begin(); it != FInputPresets.end(); ++it) {
    if (QString::compare((*it)->PresetName(), PresetName, Qt::CaseInsensitive) != 0) continue;
    // The file name is built while the preset still exists, since its spelling of the name may
    // differ in case from the argument.
    const QString file = InputPresetFileName((*it)->PresetName());
    if (QFile::exists(file)) QFile::remove(file);
    FInputPresets.erase(it);
    return true;
  }
  return false;
}

TQMT_RemoteCommand_InputsPreset* TQMT_RemoteCommands_Manager::InputPreset(int32_t Index) const {
  return Index >= 0 && Index < InputPresetsCount() ? FInputPresets[size_t(Index)].get() : nullptr;
}

// Searches the loaded presets first, then loads those on disk, and creates one only if neither has
// the name and CanCreate is set. Without CanCreate the result can be null.
TQMT_RemoteCommand_InputsPreset* TQMT_RemoteCommands_Manager::FindOrAddInputPreset(
    const QString& PresetName, bool CanCreate, const TQMT_RemoteCommand_InputsPreset* OnNewPresetLoadFromThisPreset) {
  const QString name = PresetName.isEmpty() ? QStringLiteral("unnamed preset") : PresetName;
  auto loaded = [this](const QString& n) -> TQMT_RemoteCommand_InputsPreset* {
    for (const auto& p : FInputPresets)
      if (QString::compare(p->PresetName(), n, Qt::CaseInsensitive) == 0) return p.get();
    return nullptr;
  };
  TQMT_RemoteCommand_InputsPreset* found = loaded(name);
  if (found) return found;
  const QStringList files = QDir(InputPresetsFolder)
                                .entryList({QStringLiteral("*") + QString::fromLatin1(InputPresetExtension)},
                                           QDir::Files, QDir::Name);
  for (const QString& f : files) {
    const QString base = f.left(f.size() - qsizetype(qstrlen(InputPresetExtension)));
    // Skips a file whose name is nothing but the extension, and names already in memory, so that
    // presets changed since loading are not doubled or replaced. The other files are all loaded,
    // not just the one asked for, so one miss brings in the whole folder.
    if (base.isEmpty() || loaded(base)) continue;
    TQMT_RemoteCommand_InputsPreset* p = AddInputPreset();
    p->SetPresetName(base);
    p->LoadFromFile();
    if (!found && QString::compare(base, name, Qt::CaseInsensitive) == 0) found = p;
  }
  if (found || !CanCreate) return found;
  found = AddInputPreset();
  found->SetPresetName(name);
  // A template, if given, supplies the content; otherwise the preset tries its own file.
  if (OnNewPresetLoadFromThisPreset)
    found->LoadFromPreset(OnNewPresetLoadFromThisPreset);
  else
    found->LoadFromFile();
  return found;
}

void TQMT_RemoteCommands_Manager::LoadINISettings() {
  SetBlockRemoteCommandsIfPlaying(GlobalSettings_ReadBool(kSection, QStringLiteral("BlockCommandsIfPlaying"), false));
  SetHideIDString(GlobalSettings_ReadBool(kSection, QStringLiteral("HideIDString"), false));
  // IdleAction compares this with a difference of millisecond clock values, so the default is ten
  // seconds. Zero or less switches the timeout off.
  FParameterString_DeleteTimeOut =
      GlobalSettings_ReadInteger(kSection, QStringLiteral("ParameterString_DeleteTimeOut"), 10000);
  Log_CommandExecution = GlobalSettings_ReadBool(kSection, QStringLiteral("Log_CommandExecution"), false);
  Log_UnknownCommands = GlobalSettings_ReadBool(kSection, QStringLiteral("Log_UnknownCommands"), false);
}

// Keys and section must stay the same as in LoadINISettings, or a saved value is not read back.
void TQMT_RemoteCommands_Manager::SaveINISettings() {
  GlobalSettings_WriteBool(kSection, QStringLiteral("BlockCommandsIfPlaying"), FBlockRemoteCommandsIfPlaying);
  GlobalSettings_WriteBool(kSection, QStringLiteral("HideIDString"), FHideIDString);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("ParameterString_DeleteTimeOut"),
                              FParameterString_DeleteTimeOut);
  GlobalSettings_WriteBool(kSection, QStringLiteral("Log_CommandExecution"), Log_CommandExecution);
  GlobalSettings_WriteBool(kSection, QStringLiteral("Log_UnknownCommands"), Log_UnknownCommands);
}

TQMT_RemoteCommand_CustomCommand* TQMT_RemoteCommands_Manager::AddCommand(const QString& aCommandName,
                                                                          const QString& aCommandDescr,
                                                                          const QString& aCommandBaseString,
                                                                          TCommandExecuteEvent aCommandExecuteEvent,
                                                                          bool aIsRepeatable, TRemoteCommandMatch aMatch) {
  // Rows can be added at a later time too, but each one may shift the index and number of the rows
  // sorted after it, so an index should not be kept across this call.
  TQMT_RemoteCommand_CustomCommand* c = FCommands.NewItem(aCommandName, aCommandDescr, aCommandBaseString,
                                                          std::move(aCommandExecuteEvent), aIsRepeatable, aMatch);
  FCommands.FinishedNewItems();
  return c;
}

// Compares the whole text, unlike the handlers, which also accept a value behind the "=". The
// early return keeps an empty text from matching a row that has an empty base string.
TQMT_RemoteCommand_CustomCommand* TQMT_RemoteCommands_Manager::CommandByCommandStr(const QString& CommandStr) const {
  if (CommandStr.isEmpty()) return nullptr;
  for (int32_t i = 0; i < CommandsCount(); ++i)
    if (QString::compare(Command(i)->CommandBaseString(), CommandStr, Qt::CaseInsensitive) == 0) return Command(i);
  return nullptr;
}

void TQMT_RemoteCommands_Manager::BuildCommandSelector(QMenu& Menu) {
  QAction* cancel = Menu.addAction(QStringLiteral("- CANCEL / EXIT -"));
  cancel->setToolTip(QStringLiteral("Exit and don\u00b4t add anything..."));
  cancel->setData(-1);
  for (int32_t i = 0; i < CommandsCount(); ++i) {
    TQMT_RemoteCommand_CustomCommand* c = Command(i);
    const qsizetype colon = c->CommandName().indexOf(QLatin1Char(':'));
    QMenu* parent = &Menu;
    // The text up to the colon names a submenu: "Interactivity: Start (Trigger) live stream" goes
    // under "Interactivity:". An existing submenu with that text is used again, and names without
    // a colon go directly into the main menu.
    if (colon >= 0) {
      const QString group = c->CommandName().left(colon + 1);
      parent = nullptr;
      for (QAction* a : Menu.actions())
        if (a->menu() && a->text() == group) parent = a->menu();
      if (!parent) parent = Menu.addMenu(group);
    }
    // The label counts from 1, while the data holds the index from 0 that ShowCommandSelector
    // passes to Command.
    QAction* item = parent->addAction(QString::number(i + 1) + QStringLiteral(". ") + c->CommandName() +
                                      QStringLiteral(" (") + c->CommandBaseString() + QLatin1Char(')'));
    item->setToolTip(c->CommandDescr());
    item->setData(i);
  }
}

TQMT_RemoteCommand_CustomCommand* TQMT_RemoteCommands_Manager::ShowCommandSelector() {
  QMenu menu;
  BuildCommandSelector(menu);
  QAction* chosen = menu.exec(QCursor::pos());
  // exec returns null when the menu is closed without a choice.
  return chosen ? Command(chosen->data().toInt()) : nullptr;
}

// Cuts the first field off InputStr and returns it: "3;250;500" with ";" returns "3" and leaves
// "250;500". Calling it repeatedly walks through the fields.
QString TQMT_RemoteCommands_Manager::ExtractToNextSpacer(QString& InputStr, const QString& Spacer) {
  const qsizetype at = Spacer.isEmpty() ? -1 : InputStr.indexOf(Spacer);
  // Without a spacer, with an empty one, or when the text begins with it, the whole text is
  // returned and InputStr becomes empty.
  if (at <= 0) {
    QString all = InputStr;
    InputStr.clear();
    return all;
  }
  QString field = InputStr.left(at);
  InputStr.remove(0, at + Spacer.size());
  return field;
}

void TQMT_RemoteCommands_Manager::CheckForFreezeScreen() { RemoteCommandsHost().CheckForFreezeScreen(); }

void TQMT_RemoteCommands_Manager::SetParameterString(const QString& Value) {
  FParameterString = Value;
  // Too long a value loses its beginning, not its end: with a maximum of 4, "123456" becomes
  // "3456". A negative maximum means no limit.
  if (FParameterStringMaxLength >= 0 && FParameterString.size() > FParameterStringMaxLength)
    FParameterString.remove(0, FParameterString.size() - FParameterStringMaxLength);
  // A time base of 0 means that no timeout is running, so a clock reading of 0 is raised to 1.
  FParameterString_DeleteTimeBase =
      !Value.isEmpty() && FParameterString_DeleteTimeOut > 0 ? std::max<int64_t>(1, GetGlobalMSecClock()) : 0;
}

size_t TQMT_RemoteCommands_Manager::QueuedCallsCount() {
  std::scoped_lock lock(FQueueLock);
  return FQueue.size();
}

// May be called from different threads. When the queue is full it returns false and leaves the
// call to the sender, which logs the loss.
bool TQMT_RemoteCommands_Manager::Enqueue(TRemoteCommandCall&& Call) {
  std::scoped_lock lock(FQueueLock);
  if (FQueue.size() >= MaxQueuedCalls) return false;
  FQueue.push_back(std::move(Call));
  return true;
}

// Has to run on the main thread, as ExecuteCommand would otherwise just put each call back into
// the queue. IdleTime must come from the same clock as GetGlobalMSecClock, because the timeout
// below subtracts one from the other.
void TQMT_RemoteCommands_Manager::IdleAction(int64_t IdleTime) {
  try {
    // Only what was queued before this step runs now; a handler's own calls wait for the next.
    size_t n = QueuedCallsCount();
    while (n-- > 0) {
      TRemoteCommandCall call;
      {
        // The lock covers only the removal. A handler may call ExecuteCommand again, which takes
        // this lock in Enqueue, and network threads should not wait for a running command.
        std::scoped_lock lock(FQueueLock);
        if (FQueue.empty()) break;
        call = std::move(FQueue.front());
        FQueue.pop_front();
      }
      // The blocking flag travels with the call, so a text accepted while stopped is still refused
      // if playback has begun by now.
      ExecuteCommand(call.Text, nullptr, call.OnlyOneCommand, call.CanBeBlocked, call.Channel);
    }
    // With a base of 5000 and a timeout of 10000 the string is still kept at 15000 and cleared at
    // 15001.
    if (FParameterString_DeleteTimeBase != 0 && FParameterString_DeleteTimeOut > 0 &&
        IdleTime - FParameterString_DeleteTimeBase > FParameterString_DeleteTimeOut)
      SetParameterString(QString());
  } catch (const std::exception& e) {
    // The call that threw is already out of the queue; those behind it stay and run at the next
    // idle step.
    Log(QStringLiteral(".IdleAction exception: ") + QString::fromUtf8(e.what()));
  }
}

// For callers inside the program: the text is never blocked during playback, and its result is
// dropped.
void TQMT_RemoteCommands_Manager::ExecuteCommand(const QString& Command) {
  ExecuteCommand(Command, nullptr, false, false, TRemoteCommandChannel::Local);
}

// Splits a text into lines and, unless it counts as one command per line, each line at the dots
// that begin a new command. Dots between "<" and ">" belong to the value. ".A=1 .B=2" gives ".A=1"
// and ".B=2".
TQMT_RemoteCommands_Manager::TCommandTexts TQMT_RemoteCommands_Manager::SplitIntoCommands(const QString& CommandStr,
                                                                                         bool IsOnlyOneCommand) {
  TCommandTexts out;
  // A command that is the whole text shares its storage; any other is copied once.
  auto add = [&](QStringView Command) {
    // Each command is a view into CommandStr, so equal length means that it is the entire text.
    if (Command.size() == CommandStr.size())
      out << CommandStr;
    else
      out << Command.toString();
  };
  const QStringView all(CommandStr);
  for (qsizetype from = 0; from <= all.size();) {
    qsizetype at = from;
    while (at < all.size() && all[at] != QLatin1Char('\r') && all[at] != QLatin1Char('\n')) ++at;
    const QStringView line = all.mid(from, at - from);
    // A CR followed by LF counts as one line break.
    if (at < all.size() && all[at] == QLatin1Char('\r') && at + 1 < all.size() && all[at + 1] == QLatin1Char('\n'))
      ++at;
    from = at + 1;
    // Lines with fewer than two characters are dropped, since they cannot hold a dot and a name.
    if (line.size() <= 1) continue;
    if (IsOnlyOneCommand) {
      add(line);
      continue;
    }
    QStringView rest = line;
    do {
      qsizetype lead = 0;
      while (lead < rest.size() && rest[lead] == QLatin1Char(' ')) ++lead;
      rest = rest.mid(lead);
      const qsizetype n = rest.size();
      int lt = 0, gt = 0;
      qsizetype doubleBlank = -1, dot = -1;
      const bool startsWithDot = n > 0 && rest[0] == QLatin1Char('.');
      auto count = [&](QChar c) {
        if (c == QLatin1Char('<')) ++lt;
        else if (c == QLatin1Char('>')) ++gt;
      };
      // Starts at 1 so that the command's own leading dot is not taken for the start of the next
      // one. The scan stops at the first later dot outside brackets.
      for (qsizetype i = 1; i < n; ++i) {
        const QChar c = rest[i];
        count(c);
        if (startsWithDot && doubleBlank < 0 && c == QLatin1Char(' ') && i + 1 < n && rest[i + 1] == QLatin1Char(' '))
          doubleBlank = i;
        if (c == QLatin1Char('.') && lt == gt) {
          dot = i;
          break;
        }
      }
      qsizetype end = n;
      // A dot as the last character starts nothing and stays in the command.
      if (dot >= 0 && dot < n - 1) {
        // A blank before the dot marks a new command; the blanks between the two are cut off.
        if (rest[dot - 1] == QLatin1Char(' ')) {
          end = dot;
          while (end > 0 && rest[end - 1] == QLatin1Char(' ')) --end;
        } else if (doubleBlank >= 0) {
          // The dot is inside a word, but two blanks were seen before it, and they end a dot
          // command.
          end = doubleBlank;
        } else {
          // The '.' belongs to the value (a time such as 0:01.500): the command ends at a blank.
          for (qsizetype j = dot + 1; j < n; ++j) {
            // Brackets are counted on from the first scan, so a blank inside them does not end the
            // value. In ".P=0:01.500 .B=2" the dot is at 7 and the cut falls on the blank at 11.
            count(rest[j]);
            if (rest[j] == QLatin1Char(' ') && lt == gt) {
              end = j;
              break;
            }
          }
        }
      }
      // Unequal brackets are only reported; the command is still passed on with its brackets
      // removed.
      if (lt != gt)
        Log(QStringLiteral("Wrong command format: Each \"<\" must be closed with \">\" (Number of \"<\": ") +
            QString::number(lt) + QStringLiteral("  \">\": ") + QString::number(gt) + QLatin1Char(')'));
      // A cut is made only if more than one character would be left over, so a single trailing
      // blank stays with the command.
      const bool split = end < n - 1;
      const QStringView command = split ? rest.left(end) : rest;
      if (lt + gt > 0)
        out << command.toString().remove(QLatin1Char('<')).remove(QLatin1Char('>'));
      else
        add(command);
      // The first character of rest is not a blank after the skipping above, so each cut removes
      // at least one character and the loop comes to an end.
      rest = split ? rest.mid(end) : QStringView();
    } while (!rest.isEmpty());
  }
  return out;
}

// Returns the result of the last command in the text, not of all of them. For a queued text, true
// means only that it was accepted.
bool TQMT_RemoteCommands_Manager::ExecuteCommand(const QString& CommandStr, bool* IsRepeatableCommand,
                                                 bool IsOnlyOneCommand, bool IsRemoteCommandAndCanBeBlocked,
                                                 TRemoteCommandChannel Channel) {
  const bool onMainThread = IsMainThread();
  // Other threads leave the description alone, because the main thread may be using it for a
  // running command.
  if (onMainThread) FResultLastExecuteDescription.clear();
  if (CommandStr.isEmpty()) return false;
  // The length is checked before anything is queued or split, which bounds the memory that a
  // sender can fill.
  if (CommandStr.size() > MaxCommandLength) {
    Log(QStringLiteral("Refused remote command of ") + QString::number(CommandStr.size()) +
        QStringLiteral(" characters (at most ") + QString::number(MaxCommandLength) + QStringLiteral(") from ") +
        RemoteCommandChannelName(Channel));
    return false;
  }
  // Checked here on entry, for queued texts once more when they run.
  if (IsRemoteCommandAndCanBeBlocked && FBlockRemoteCommandsIfPlaying) {
    TGlobalMediaManager* t = GlobalMediaManager.load();
    if (t && t->Status() == msPlaying) {
      Log(QStringLiteral("Blocked remote command while playing [") + CommandStr + QStringLiteral("]..."));
      return false;
    }
  }
  // A command sent by a running handler is queued as well, so handlers do not nest and the
  // parameter string does not change hands in the middle of a text.
  if (ExecuteCommand_RekursionsLevel.load() > 0 || !onMainThread) {
    // Built only for a log that listens, in one allocation: network threads call this often.
    if (GetLogCallback()) {
      static constexpr QStringView head = u"Qeue remote command from non-mainthread(ID:";
      char16_t id[12];
      qsizetype idLength = 0;
      // Digits come out lowest first and are reversed below. A 32-bit number has at most ten, so
      // the buffer of 12 is enough.
      for (uint32_t v = GetCurrentThreadId();; v /= 10) {
        id[idLength++] = char16_t(u'0' + v % 10);
        if (v < 10) break;
      }
      std::reverse(id, id + idLength);
      static constexpr QStringView mid = u"): [", tail = u"]...";
      // The string starts uninitialized, so its size must be exactly the sum of the parts copied
      // below.
      QString line(head.size() + idLength + mid.size() + CommandStr.size() + tail.size(), Qt::Uninitialized);
      char16_t* out = reinterpret_cast<char16_t*>(line.data());
      for (const QStringView part : {head, QStringView(id, idLength), mid, QStringView(CommandStr), tail}) {
        std::copy_n(part.utf16(), part.size(), out);
        out += part.size();
      }
      Log(line);
    }
    if (Enqueue({CommandStr, IsOnlyOneCommand, IsRemoteCommandAndCanBeBlocked, Channel})) return true;
    Log(QStringLiteral("Could not queue remote command (queue full): [") + CommandStr + QStringLiteral("]"));
    return false;
  }

  // Lowers the level in a destructor, so it also falls when a handler throws. A level left above
  // zero would send every later text to the queue.
  struct TLevel {
    std::atomic<int32_t>& L;
    explicit TLevel(std::atomic<int32_t>& l) : L(l) { ++L; }
    ~TLevel() { --L; }
  } level(ExecuteCommand_RekursionsLevel);

  const TCommandTexts commands = SplitIntoCommands(CommandStr, IsOnlyOneCommand);
  FExecutingChannel = Channel;
  TSystemBusyScope busy;
  bool result = false;
  for (QString command : commands) {
    const qsizetype eq = command.indexOf(QLatin1Char('='));
    // Applies when the first "=" is also the last character: ".X=" receives the parameter string,
    // ".X=a=" does not. The string is cleared at once, so a second such command in the same text
    // gets an empty value unless a handler has set a new one.
    if (eq >= 0 && eq == command.size() - 1) {
      command += FParameterString;
      SetParameterString(QString());
    }
    result = false;
    static const QString silentStart = QStringLiteral(".SILENT_START");
    // This text is skipped without asking the rows or logging it as unknown, and its result stays
    // false.
    if (command.size() == silentStart.size() && QString::compare(command, silentStart, Qt::CaseInsensitive) == 0)
      continue;
    if (Log_CommandExecution)
      Log(QStringLiteral("Executing command [") + command + QStringLiteral("] from ") +
          RemoteCommandChannelName(Channel));
    TQMT_RemoteCommand_CustomCommand* taken = nullptr;
    const TRemoteCommandLead lead = TQMT_RemoteCommand_CustomCommand::LeadOf(command);
    // Rows are tried in name order, and the first whose handler returns true ends the search. A
    // handler must therefore return false for texts that are not its own.
    for (int32_t i = 0, n = CommandsCount(); i < n && !taken; ++i) {
      TQMT_RemoteCommand_CustomCommand* row = Command(i);
      if (row->MayTake(lead) && row->Execute(command)) taken = row;
    }
    if (taken) {
      result = true;
      // Written only when a row took the command, so the caller has to set a start value. With
      // several commands the last one taken decides.
      if (IsRepeatableCommand) *IsRepeatableCommand = taken->IsRepeatable();
      if (Log_CommandExecution) taken->LogExecution(FResultLastExecuteDescription, true);
    } else if (Log_UnknownCommands) {
      Log(QStringLiteral("Unknown command [") + command + QStringLiteral("]"));
    }
  }
  return result;
}

