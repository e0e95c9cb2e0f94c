// Auto selection of commands: when a selected load-object command is dragged, or its start,
// end or fade areas change, the commands of the same object inside it and, through groups,
// commands and objects of other tracks become the store's commands in progress, each with the
// action it will undergo. Main thread only.

#include "visual_tracks/LumaVISO_LoadObjectCommand.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_System.h"
#include "platform/HookSlot.h"
#include "project/CommandList_Manager_Containers.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/MehrSpurProjekt.h"
#include "playback/GlobalMedia_Manager.h"
#include "timeline/MehrSpur_Component.h"
#include "timeline/MehrSpur_Component_SpurControl.h"
#include "ui/ORVDialogMessage.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <set>

namespace {

// Positions count in units of 100 ns, so 10000 make one millisecond. T is the tolerance used when
// the edges of two commands are compared.
constexpr int64_t T = 5000;  // half a millisecond
// Marker value for gASC.Deadline. Once it is stored, Executer refuses further work until the next
// build sets a real deadline.
constexpr int64_t kDeadlinePassed = 4294967295LL;

THookSlot<IVisualTracksASCEnvironment> gEnvironment{"VisualTracksASCEnvironment"};
std::atomic<TASCKeyStateFunc> gKeyState{nullptr};
std::atomic<TASCClockFunc> gClock{nullptr};

int16_t KeyState(int Key) {
  TASCKeyStateFunc f = gKeyState.load();
  return f ? f(Key) : GetAsyncKeyStateIfActive(Key);
}
int64_t ClockMS() {
  TASCClockFunc f = gClock.load();
  return f ? f() : GetGlobalMSecClock();
}

// Shared by one build and its recursion. Mode, the key flags, AllowedTracks and Deadline are set
// before the first Executer call. The Last... fields survive between builds, so that an update can
// tell whether anything has changed.
struct TASCState {
  int32_t Mode = 0;
  int64_t StartMS = 0;
  int64_t Deadline = 0;
  std::set<std::pair<TSpurControlClass, int32_t>> AllowedTracks;
  TCustomCommand* BaseCommand = nullptr;
  bool FollowOtherTracks = false;
  bool NoShift = true;
  bool Continue = true;
  bool Updating = false;
  bool LastSingleMode = false, LastFollowOtherTracks = false, LastNoShift = false;
  bool NeedsRebuild = false;
  int32_t LastMehrSpurModus = 0;
  TCommandListmanager* Store = nullptr;
};
TASCState gASC;

TSpurControlClass ObjectTrack() { return NamedClassIdentity(QStringLiteral("TLumaVISOObjectSpurControl")); }

bool IsObjectLO(const TCustomCommand* C) {
  return C != nullptr && C->ClassType()->InheritsFrom(TLumaVISOObjectLoadObjectCommand::StaticClass());
}
bool IsOtherLO(const TCustomCommand* C) {
  return C != nullptr && C->ClassType()->InheritsFrom(TLumaVISOCustomLoadObjectCommand::StaticClass()) && !IsObjectLO(C);
}
bool IsVisual(const TCustomCommand* C) {
  return C != nullptr && C->ClassType()->InheritsFrom(TLumaVISOCustomFadeValuesCommand::StaticClass());
}
// AllowedTracks is filled only while a build collects commands, so outside that phase this is
// false for every command. C must not be null.
bool Allowed(const TCustomCommand* C) {
  return gASC.AllowedTracks.count({C->ClassType()->SpurControlClass(), C->Address()}) > 0;
}
bool Finished(TCustomCommand* C) { return !C->CommandInProgressContinue(); }
TCommandsInProgressAction ActionOf(const TCustomCommand* C) {
  const TCommandsInProgressObject* p = C->CommandInProgressObject();
  return p ? p->Action : cipaNull;
}

// Cancelling is sticky: after Escape has been seen the key is not polled again, and Continue stays
// false until the next build resets it. Each level of the recursion therefore stops at its next
// check.
bool CheckNotCancelled() {
  if (gASC.Continue && KeyState(VK_ESCAPE) != 0) gASC.Continue = false;
  return gASC.Continue;
}

void ReadKeys() {
  gASC.FollowOtherTracks = !MainWindowHook().Action_Modes_SingleMode_Active();
  // Only the sign bit says that Shift is held, so a value of zero or above means not pressed.
  // Escape, in contrast, counts with any nonzero value.
  gASC.NoShift = KeyState(VK_SHIFT) >= 0;
}

// True only if the store reports success and C is an object load command. For other commands the
// result is false even when they were added, which ClassifyCandidate uses to stop early.
bool AddToCommandsInProgress(TCustomCommand* C, TCommandsInProgressAction Action, bool WithSearchArea) {
  return gASC.Store->AddCommandInProgress(C, Action, WithSearchArea) && IsObjectLO(C);
}

TLumaVISOObjectLoadObjectCommand* OwnReference(TCustomCommand* C) {
  auto* v = dynamic_cast<TLumaVISOCustomFadeValuesCommand*>(C);
  TLumaVISOObjectLoadObjectCommand* lo = nullptr;
  if (v != nullptr) v->FindReferenceLoadObjectCommand(lo, -1, false, false, 0, 0);
  return lo;
}

// Declared ahead because the recursion is mutual: Executer calls ExamineTrackFor, which calls
// ClassifyCandidate, which can call Executer again for another object load command.
void Executer(TLumaVISOObjectLoadObjectCommand* LO, int32_t Mode, bool Force);

// Decides what happens to C when R changes, and enters C in the store. The result is the mode
// matching the chosen action, or 0 if C stays untouched. Force waives most of the overlap tests,
// but neither the track check nor the position bounds below.
int32_t ClassifyCandidate(TCustomCommand* C, TCustomCommand* R, int64_t FadeInEnd, int64_t FadeOutStart, bool Recurse,
                          bool Force, int32_t Mode) {
  if (!Allowed(C) || Finished(C) || !CheckNotCancelled()) return 0;
  int64_t low = 0, high = Int64MAX;
  if (TMehrSpurProjekt* p = gASC.Store->MehrSpurProjekt()) high = p->ProjektLength();
  // With an object load command as R, C must fit between R's neighbours, even if C lies on another
  // track. If the previous command ends at 100000 and the next starts at 900000, C may start at
  // 105000 at the earliest and end at 905000 at the latest. Without neighbours, zero and the
  // project length are the bounds.
  if (IsObjectLO(R)) {
    if (TCustomCommand* prev = R->CommandAtRelativePos(-1)) low = prev->MaxPosition() + T;
    if (TCustomCommand* next = R->CommandAtRelativePos(+1)) high = next->MinPosition() + T;
  }
  if (C->MinPosition() < low || C->MaxPosition() > high) return 0;

  TCommandsInProgressAction action = cipaNull;
  bool area = false;
  const int64_t cs = C->MinPosition(), ce = C->MaxPosition(), rs = R->MinPosition(), re = R->MaxPosition();
  if (IsObjectLO(C)) {
    auto* c = static_cast<TLumaVISOObjectLoadObjectCommand*>(C);
    area = true;
    // Two object load commands overlap as soon as they share any time. Against another kind of R
    // the overlap must reach T: with R from 100000 to 200000, a C starting at 195000 counts and
    // one starting at 195001 does not.
    const bool overlaps = IsObjectLO(R) ? (cs < re && ce > rs) : (cs <= re - T && ce >= rs + T);
    if (Force || overlaps) {
      if (IsObjectLO(R)) {
        auto* r = static_cast<TLumaVISOObjectLoadObjectCommand*>(R);
        // A command wholly behind r's MoveDauer point or wholly before its MoveStartZeit point
        // gets the same action in every mode. Otherwise gASC.Mode, the mode of the whole drag,
        // decides here and not the Mode argument, which may differ further down the recursion.
        if (c->StartZeit() >= r->ASC_Position_MoveDauer() || ce <= r->ASC_Position_MoveStartZeit())
          action = cipaMoveStartZeit;
        else if (gASC.Mode == msmMoveStartZeit)
          action = cipaMoveStartZeit;
        else if (gASC.Mode == msmMoveDauer)
          action = cipaMoveDauer;
        else if (gASC.Mode == msmMoveCommand)
          action = cipaMoveCommand;
      } else {
        // R is a command grouped from another place, so its position relative to c's two fade
        // points decides. With points at 200 and 800, an R from 300 to 900 gives cipaMoveDauer,
        // 100 to 500 gives cipaMoveStartZeit, and 300 to 500 or 100 to 900 moves c as a whole.
        const bool in = rs > c->ASC_Position_MoveStartZeit();
        const bool out = re >= c->ASC_Position_MoveDauer();
        action = (in && out) ? cipaMoveDauer : (in != out) ? cipaMoveCommand : cipaMoveStartZeit;
      }
    }
  } else if (IsOtherLO(C)) {
    // Other load commands must lie inside R, give or take T at either end, and Force does not
    // waive this.
    if (ce - T <= re && cs + T >= rs) {
      if (Mode == msmMoveCommand) {
        action = cipaMoveCommand;
      } else if (Mode == msmMoveDauer) {
        // With FadeOutStart at 800000, a command from 500000 to 900000 crosses the point and has
        // its length changed, while one from 850000 to 900000 lies behind it and moves whole.
        if (Force || ce >= FadeOutStart) action = cs < FadeOutStart ? cipaMoveDauer : cipaMoveCommand;
      } else if (Mode == msmMoveStartZeit) {
        // The mirror case for the start: a command reaching past FadeInEnd has its start changed,
        // and one that ends by then moves whole.
        if (Force || cs <= FadeInEnd) action = ce > FadeInEnd ? cipaMoveStartZeit : cipaMoveCommand;
      }
    }
  } else if (Force || (cs - T <= re && ce + T >= rs)) {
    // Commands that load nothing need only touch R within T. Those in the changing fade area move
    // whole, those crossing its border are stretched, and those outside it are taken only with
    // Force.
    if (Mode == msmMoveDauer) {
      if (cs >= FadeOutStart)
        action = cipaMoveCommand;
      else if (ce >= FadeOutStart)
        action = cipaMoveDauer;
      else if (Force)
        action = cipaMoveCommand;
    } else if (Mode == msmMoveStartZeit) {
      if (ce <= FadeInEnd)
        action = cipaMoveCommand;
      else if (cs <= FadeInEnd)
        action = cipaMoveStartZeit;
      else if (Force)
        action = cipaMoveCommand;
    } else {
      action = cipaMoveCommand;
    }
  }
  if (action == cipaNull) return 0;
  const int32_t result = action == cipaMoveCommand ? msmMoveCommand
                         : action == cipaMoveStartZeit ? msmMoveStartZeit
                                                       : msmMoveDauer;
  // The store is told first, because the progress object that receives ReferenceCommand below is
  // looked up afterwards.
  const bool changedObject = AddToCommandsInProgress(C, action, area);
  // Without Force, only an object load command the store has accepted goes on to the recursion.
  if (!changedObject && !Force) return result;
  // The reference also marks C as handled: ExamineTrackFor passes over grouped commands that
  // already have one.
  if (IsVisual(C) && IsObjectLO(R))
    if (TCommandsInProgressObject* p = C->CommandInProgressObject()) p->ReferenceCommand = R;
  // Force is false because C has just been entered; Executer then only examines what lies inside
  // it.
  if (Recurse && IsObjectLO(C)) Executer(static_cast<TLumaVISOObjectLoadObjectCommand*>(C), result, false);
  return result;
}

// The commands of List from the last one starting at or before Lo to the first one not
// ending before Hi.
template <class F>
void ForCommandsBetween(TCommandList* List, int64_t Lo, int64_t Hi, F Visit) {
  if (List == nullptr || List->CommandCount() == 0) return;
  // If no command starts at or before Lo, the index can be negative, and the walk then begins with
  // the first command.
  const int32_t from = std::max(List->IndexOfLastCommandInPosition(Lo), 0);
  const int32_t to = List->IndexOfFirstCommandBehindPosition(Hi, List->CommandCount() - 1);
  for (int32_t i = from; i <= to && i < List->CommandCount(); ++i)
    if (TCustomCommand* c = List->GetCommand(i)) Visit(c);
}

// Finds the commands at LO's address that lie within its time span, classifies each one, and then
// follows their groups to other commands. LO should already be in progress, since its action
// narrows the search.
void ExamineTrackFor(TLumaVISOObjectLoadObjectCommand* LO, int32_t Mode) {
  if (!Allowed(LO) || !CheckNotCancelled()) return;
  try {
    const int64_t fadeInEnd = LO->StartZeit() + LO->ASCTime_MoveStartZeit();
    const int64_t fadeOutStart = LO->MaxPosition() - LO->ASCTime_MoveDauer();
    // The window is LO's span widened by T, then adjusted to close neighbours. With LO starting at
    // 1000000 and the previous command ending there too, lo becomes min(1005000, 1000000), which
    // is LO's own start.
    int64_t lo = LO->MinPosition() - T, hi = LO->MaxPosition() + T;
    if (TCustomCommand* prev = LO->CommandAtRelativePos(-1); prev && prev->MaxPosition() >= lo)
      lo = std::min(prev->MaxPosition() + T, LO->MinPosition());
    if (TCustomCommand* next = LO->CommandAtRelativePos(+1); next && next->MinPosition() <= hi)
      hi = std::max(next->MinPosition() + T, LO->MaxPosition());
    // lo and hi bound the whole candidate, whereas lo2 and hi2 only require that it reaches into
    // the fade area being changed.
    int64_t lo2 = lo, hi2 = hi;
    if (ActionOf(LO) == cipaMoveStartZeit) {
      hi2 = std::min(hi2, LO->ASC_Position_MoveStartZeit() + T);
      // Keeps the fade-in range from reaching the fade-out point when the two lie close together.
      // With points at 300000 and 302000, hi2 would be 305000 and is cut to 301999. The other
      // branch does the same for lo2.
      if (hi2 >= LO->ASC_Position_MoveDauer()) hi2 = LO->ASC_Position_MoveDauer() - 1;
    } else if (ActionOf(LO) == cipaMoveDauer) {
      lo2 = std::max(lo2, LO->ASC_Position_MoveDauer() - T);
      if (lo2 <= LO->ASC_Position_MoveStartZeit()) lo2 = LO->ASC_Position_MoveStartZeit() + 1;
    }
    TCommandListmanager* store = gASC.Store;
    // Each command class has its own list per address, so all registered classes of the object
    // track are searched. Object load commands are left out, as LO itself stands for them here.
    for (TCustomCommandClass cls : RegisteredCommandClasses()) {
      if (!CheckNotCancelled()) return;
      if (!cls->CanCreate() || cls->SpurControlClass() != ObjectTrack() ||
          cls->InheritsFrom(TLumaVISOObjectLoadObjectCommand::StaticClass()))
        continue;
      // Candidates are gathered first, so that the walk over the list has ended before
      // ClassifyCandidate changes the progress state that the filter reads.
      std::vector<TCustomCommand*> candidates;
      ForCommandsBetween(store->GetCommandList(cls, LO->Address(), false), lo, hi, [&](TCustomCommand* c) {
        if (!Finished(c) && c->MinPosition() > lo && c->MaxPosition() <= hi && c->MaxPosition() >= lo2 &&
            c->MinPosition() <= hi2)
          candidates.push_back(c);
      });
      for (TCustomCommand* c : candidates) {
        const int32_t r = ClassifyCandidate(c, LO, fadeInEnd, fadeOutStart, false, true, Mode);
        // Groups are followed only from commands that really received an action, and not at all in
        // single mode.
        if (r == 0 || !gASC.FollowOtherTracks) continue;
        TSortedCommandListSearchStruct ss;
        for (TCustomCommand* g = store->FindFirstGroupedCommand(c, ss, false); g != nullptr;
             g = store->FindNextGroupedCommand(ss)) {
          if (g == c) continue;
          const TCommandsInProgressObject* gp = g->CommandInProgressObject();
          // Holding Shift keeps grouped object load commands out. A command with a reference has
          // been handled from some object already and is not classified twice.
          if ((gASC.NoShift || !IsObjectLO(g)) && (gp == nullptr || gp->ReferenceCommand == nullptr))
            ClassifyCandidate(g, LO, fadeInEnd, fadeOutStart, IsObjectLO(g), true, Mode);
          // A grouped command on an object track also affects the object load command at its own
          // address, even if that one is not in the group. Those sharing g's top group are left
          // out here.
          if (gASC.NoShift && g->ClassType()->SpurControlClass() == ObjectTrack() && !IsObjectLO(g)) {
            std::vector<TCustomCommand*> below;
            ForCommandsBetween(store->GetCommandList(TLumaVISOObjectLoadObjectCommand::StaticClass(), g->Address(), false),
                               g->MinPosition(), g->MaxPosition(), [&](TCustomCommand* l) {
                                 if (l != LO && !Finished(l) && l->TopGroupID() != g->TopGroupID() &&
                                     l->MinPosition() <= g->MaxPosition() && l->MaxPosition() >= g->MinPosition() - T)
                                   below.push_back(l);
                               });
            // Here g is the reference, Force is off and Recurse is on: l needs a real overlap with
            // g, and once accepted its own contents and groups are examined in turn.
            for (TCustomCommand* l : below) ClassifyCandidate(l, g, fadeInEnd, fadeOutStart, true, false, Mode);
          }
        }
      }
    }
  } catch (const std::exception& e) {
    // Logged and not passed on, so a failure at one object ends only its own pass while the
    // calling levels continue.
    VisualTracksLog(QStringLiteral("TLumaVISOObjectLoadObjectCommand(Address[") + QString::number(LO->Address()) +
                    QStringLiteral("]).BuildCommandsInProgressList_Executer.ExamineTrackFor exception: ") +
                    QString::fromUtf8(e.what()));
  }
}

// Entry to the recursion for one object load command. Force is set for the starting points of a
// build, which still have to be entered in the store; recursive calls come from ClassifyCandidate,
// which has done that.
void Executer(TLumaVISOObjectLoadObjectCommand* LO, int32_t Mode, bool Force) {
  if ((Mode != msmMoveStartZeit && Mode != msmMoveDauer && Mode != msmMoveCommand) || !Allowed(LO)) return;
  if (gASC.Deadline == kDeadlinePassed) return;
  if (ClockMS() >= gASC.Deadline) {
    // The marker is stored before the dialog opens, so every later call returns at the check above
    // and the message appears once per build.
    gASC.Deadline = kDeadlinePassed;
    TORVDialogWithTimeOut::MessageBox(QStringLiteral("Needed too long! (Endless recursive call?!)"),
                                      QStringLiteral("BuildCommandsInProgress failed"), 0, 20000);
    return;
  }
  const TStoreAccess access(gASC.Store, true);
  if (!access) return;
  if (Force)
    AddToCommandsInProgress(LO,
                            Mode == msmMoveStartZeit ? cipaMoveStartZeit
                            : Mode == msmMoveDauer   ? cipaMoveDauer
                                                     : cipaMoveCommand,
                            true);
  // If LO is held as a whole move, its contents must move whole as well, even when this call came
  // with a start or end mode.
  if (ActionOf(LO) == cipaMoveCommand) Mode = msmMoveCommand;
  ExamineTrackFor(LO, Mode);
}

}  // namespace

void SetVisualTracksASCEnvironment(IVisualTracksASCEnvironment* Hook) { gEnvironment.Set(Hook); }

namespace {
TMehrSpurControl* TimelineOf(TCommandListmanager* Store) {
  return Store != nullptr ? MehrSpurControlOfStore(Store) : nullptr;
}

class TProgramASCEnvironment final : public IVisualTracksASCEnvironment {
 public:
  int32_t TimelineMode(TCommandListmanager* Store) override {
    TMehrSpurControl* m = TimelineOf(Store);
    if (m == nullptr) return 0;
    // A mode about to begin takes precedence over the current one, so the selection can be built
    // for the coming drag.
    return m->FNextMehrSpurModus != msmIdle ? int32_t(m->FNextMehrSpurModus) : int32_t(m->MehrSpurModus());
  }
  void AddTracksLikeTheOneUnderTheMouse(TCommandListmanager* Store,
                                        std::vector<std::pair<TSpurControlClass, int32_t>>& Tracks) override {
    TMehrSpurControl* m = TimelineOf(Store);
    TCustomSpurControl* under = m != nullptr ? m->FindTrackAtMouse() : nullptr;
    // Only an object track under the mouse extends the selection. All tracks with the same
    // selected state then join, whatever their class: over a selected track these are the selected
    // ones, over an unselected track the unselected ones.
    if (under == nullptr || under->SpurClass() != ObjectTrack()) return;
    for (int32_t i = 0; i < m->GetTrackCount(); ++i)
      if (TCustomSpurControl* t = m->GetTrack(i); t != nullptr && t->GetTrackSelected() == under->GetTrackSelected())
        Tracks.push_back({t->SpurClass(), t->FAddress});
  }
  bool MacroLoading() override {
    TGlobalMediaManager* t = GlobalMediaManager.load();
    return t != nullptr && t->IsMacroLoading();
  }
};
}  // namespace

IVisualTracksASCEnvironment& ProgramVisualTracksASCEnvironment() {
  // Created on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static TProgramASCEnvironment environment;
  return environment;
}
void SetASCKeyState(TASCKeyStateFunc Func) { gKeyState.store(Func); }
int16_t LumaVISOKeyState(int VirtualKey) { return KeyState(VirtualKey); }
void SetASCClock(TASCClockFunc Func) { gClock.store(Func); }
// Takes effect at the next UpdateCommandsInProgressList, which then rebuilds even if mode and keys
// are unchanged, except in single mode or during macro loading, where the list is cleared instead.
void SetASCNeedsRebuild() { gASC.NeedsRebuild = true; }

// Clears the list, determines the allowed tracks and the mode, runs Executer from the base command
// and the selection, and finally completes the entries. Nothing is returned; cancelling, timeout
// and errors show only in the log.
void TLumaVISOObjectLoadObjectCommand::BuildCommandsInProgressList(TCustomCommand* BaseCommand, int32_t MehrSpurModus) {
  TCommandListmanager* store = ParentCommandListManager();
  if (store == nullptr || BaseCommand == nullptr) return;
  TStoreAccess access(store, true);
  if (!access) return;
  VisualTracksLog(QStringLiteral("Auto selecting commands (ESC to cancel)..."));
  bool timedOut = false;
  try {
    gASC.Store = store;
    gASC.BaseCommand = BaseCommand;
    gASC.StartMS = ClockMS();
    // The build gets ten seconds.
    gASC.Deadline = gASC.StartMS + 10000;
    store->ClearCommandsInProgress(BaseCommand);
    gASC.AllowedTracks.clear();
    gASC.Continue = true;
    // The base command's own track is allowed in any case, so a build also works without a track
    // under the mouse.
    gASC.AllowedTracks.insert({BaseCommand->ClassType()->SpurControlClass(), BaseCommand->Address()});
    std::vector<std::pair<TSpurControlClass, int32_t>> like;
    gEnvironment.Get().AddTracksLikeTheOneUnderTheMouse(store, like);
    gASC.AllowedTracks.insert(like.begin(), like.end());
    ReadKeys();
    gASC.Mode = 0;
    // If the base command is not selected, Mode stays 0 and no commands are collected.
    if (BaseCommand->Selected()) {
      // The many timeline modes are reduced to the three that Executer accepts; scaling, for
      // example, is treated as a whole move.
      switch (MehrSpurModus) {
        case msmMoveStartZeit: case msmMoveDauer: case msmMoveCommand: gASC.Mode = MehrSpurModus; break;
        case msmScaleCommand: gASC.Mode = msmMoveCommand; break;
        case 26: case 28: case 29: gASC.Mode = msmMoveStartZeit; break;
        case 27: case 30: case 31: gASC.Mode = msmMoveDauer; break;
        default: break;
      }
    }
    if (gASC.Mode != 0) {
      // The base command comes first and is skipped in the selection, so it is not visited twice.
      std::vector<TCustomCommand*> visit{BaseCommand};
      for (int32_t i = 0; i < store->SelectedCommandsCount(); ++i)
        if (TCustomCommand* c = store->GetSelectedCommands(i); c != nullptr && c != BaseCommand) visit.push_back(c);
      for (TCustomCommand* c : visit) {
        if (!gASC.Continue) break;
        if (!Allowed(c)) continue;
        if (IsObjectLO(c)) {
          Executer(static_cast<TLumaVISOObjectLoadObjectCommand*>(c), gASC.Mode, true);
        } else if (IsVisual(c)) {
          TLumaVISOObjectLoadObjectCommand* ref = OwnReference(c);
          if (ref == nullptr || Finished(ref)) continue;
          // A selected fade command stands for the nearer end of its object. With a start of 0 and
          // a length of 1000000 the middle is 500000: ending at 400000 gives the start mode,
          // beginning at 600000 the end mode, and lying across the middle keeps the drag's mode.
          const int64_t middle = ref->StartZeit() + ref->Dauer() / 2;
          const int32_t mode = c->MaxPosition() < middle   ? msmMoveStartZeit
                               : c->MinPosition() > middle ? msmMoveDauer
                                                           : gASC.Mode;
          Executer(ref, mode, true);
        } else if ((gASC.Mode == msmMoveStartZeit && c->StartZeit() < BaseCommand->StartZeit()) ||
                   (gASC.Mode == msmMoveDauer && c->StartZeit() > BaseCommand->StartZeit()) ||
                   gASC.Mode == msmMoveCommand) {
          store->AddCommandInProgress(c, cipaMoveCommand, false);
        }
      }
    }
    gASC.AllowedTracks.clear();
    // After a cancel the entries made so far stay in the list but are not completed.
    if (gASC.Continue) {
      for (int32_t i = 0; i < store->CommandsInProgressCount(); ++i) {
        TCustomCommand* c = store->GetCommandsInProgress(i);
        bool allowed = false;
        if (IsVisual(c)) {
          TLumaVISOObjectLoadObjectCommand* ref = OwnReference(c);
          // A fade command may change its track only if it is not tied to an object whose start or
          // end alone is changing.
          allowed = ref == nullptr || ref->CommandInProgressObject() == nullptr || ActionOf(ref) == cipaMoveCommand;
        }
        store->SetCommandsInProgressMoveAddressAllowed(i, allowed);
      }
      for (int32_t i = 0; i < store->CommandsInProgressCount(); ++i)
        if (TCustomCommand* c = store->GetCommandsInProgress(i))
          if (TCommandsInProgressObject* p = c->CommandInProgressObject()) c->CalcCheckPositionData(p->CheckPositionData);
    }
  } catch (const std::exception& e) {
    gASC.AllowedTracks.clear();
    VisualTracksLog(QStringLiteral("TLumaVISOObjectLoadObjectCommand(Address[") + QString::number(Address()) +
                    QStringLiteral("]).BuildCommandsInProgressList/ASC exception: ") + QString::fromUtf8(e.what()));
  }
  // Must be read before Deadline is reused below for the elapsed milliseconds, which would
  // overwrite the marker.
  timedOut = gASC.Deadline == kDeadlinePassed;
  access.Release();
  gASC.Deadline = ClockMS() - gASC.StartMS;
  // A build cut off by its deadline says so instead of reporting success.
  const QString how = !gASC.Continue ? QStringLiteral("ASC canceled...")
                      : timedOut     ? QStringLiteral("ASC timed out...")
                                     : QStringLiteral("ASC finished OK...");
  VisualTracksLog(how + QStringLiteral("  (") + QString::number(gASC.Deadline) + QStringLiteral("ms)"));
}

// Called repeatedly, it rebuilds only when the mode, the single mode, the Shift state or the
// rebuild flag calls for it. The result says that a build ran, not that it ended without cancel or
// timeout.
bool TLumaVISOObjectLoadObjectCommand::UpdateCommandsInProgressList(TCustomCommand* BaseCommand, int32_t MehrSpurModus) {
  // A nested call, such as one arriving while Executer shows its dialog, returns at once, because
  // a second build would overwrite the shared state of the first.
  if (gASC.Updating) return false;
  gASC.Updating = true;
  bool rebuilt = false;
  TCommandListmanager* store = ParentCommandListManager();
  if (const TStoreAccess access(store, true); access) {
    try {
      // A command that neither owns the list nor is the store's actual command has no claim to a
      // selection, so the list is emptied.
      if (!store->IsCommandsInProgressOwner(BaseCommand) && store->ActualCommand() != BaseCommand) {
        store->ClearCommandsInProgress(nullptr);
      } else {
        ReadKeys();
        IVisualTracksASCEnvironment& env = gEnvironment.Get();
        // A MehrSpurModus of 0 means that the timeline is asked for its mode.
        const int32_t mode = MehrSpurModus != 0 ? MehrSpurModus : env.TimelineMode(store);
        const bool single = MainWindowHook().Action_Modes_SingleMode_Active();
        if (gASC.NeedsRebuild || single != gASC.LastSingleMode || mode != gASC.LastMehrSpurModus ||
            gASC.FollowOtherTracks != gASC.LastFollowOtherTracks || gASC.NoShift != gASC.LastNoShift) {
          try {
            if (single || env.MacroLoading()) {
              store->ClearCommandsInProgress(nullptr);
            } else if (gASC.NeedsRebuild || mode != 0) {
              BuildCommandsInProgressList(BaseCommand, mode);
              rebuilt = true;
            }
          } catch (...) {
            // The state is remembered after a failure too. Otherwise each idle call would see the
            // same change and repeat the failing build.
            gASC.NeedsRebuild = false;
            gASC.LastSingleMode = single;
            gASC.LastMehrSpurModus = mode;
            gASC.LastFollowOtherTracks = gASC.FollowOtherTracks;
            gASC.LastNoShift = gASC.NoShift;
            throw;
          }
          gASC.NeedsRebuild = false;
          gASC.LastSingleMode = single;
          gASC.LastMehrSpurModus = mode;
          // The build reads the keys again, so these are the values it worked with and not those
          // from the comparison above.
          gASC.LastFollowOtherTracks = gASC.FollowOtherTracks;
          gASC.LastNoShift = gASC.NoShift;
        }
      }
    } catch (const std::exception& e) {
      VisualTracksLog(QStringLiteral("TLumaVISOObjectLoadObjectCommand(Address[") + QString::number(Address()) +
                      QStringLiteral("]).UpdateCommandsInProgressList/ASC exception: ") + QString::fromUtf8(e.what()));
    }
  }
  gASC.Updating = false;
  return rebuilt;
}

// Idle time is what notices a changed key or mode during a drag. The store is consulted only while
// the command still exists and access to commands is allowed.
void TLumaVISOObjectLoadObjectCommand::IdleAction(int64_t /*IdleTime*/) {
  try {
    if (!CommandDeleted() && ParentCommandListManager() != nullptr &&
        ParentCommandListManager()->AllowCommandsAccess_Mode())
      UpdateCommandsInProgressList(this, 0);
  } catch (const std::exception& e) {
    VisualTracksLog(QStringLiteral("TLumaVISOObjectLoadObjectCommand.IdleAction exception: ") + QString::fromUtf8(e.what()));
  }
}
