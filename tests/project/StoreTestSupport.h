/*
 * Lets tests run a command store without a real window, timeline or service layer, by answering
 * its hook calls from plain public fields. A test sets fields such as the mouse address or the
 * message box answer, calls the store, then reads back what the fakes recorded. StoreFixture owns
 * one of each fake, registers them as hooks and creates the store on top. The timeline object
 * serves three hook interfaces and the window two, so answers given through different hooks come
 * from the same state. Hooks must be in place for as long as the store lives, which fixes the
 * order in SetUp and TearDown.
 */
#pragma once
// Fakes of the timeline, main window and services for the command store's tests, on top of the
// test command classes of CommandTestSupport.h.

#include "CommandTestSupport.h"

#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/CommandList_Manager_StoreHooks.h"

#include <map>
#include <memory>
#include <vector>

namespace storetest {

using cmdtest::Sec;
using cmdtest::TTestChannelCommand;
using cmdtest::TTestCommand;

// Commands of another track type, ID 911.
class TTestOtherTrackCommand;
class TTestOtherTrackCommandClassInfo : public TCommandClassInfoOf<TTestOtherTrackCommand, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 911; }
  int32_t MAXAddress() const override { return 299; }
  // Tracks are matched to classes by comparing this pointer, so a fake track for these commands
  // has to be added with this same identity.
  TSpurControlClass SpurControlClass() const override { return NamedClassIdentity(QStringLiteral("TOtherSpurControl")); }
  TCustomCommandClass CommandClass() const override { return this; }
};

class TTestOtherTrackCommand : public TCustomCommand {
 public:
  // The info object is built on the first call and lives until the program ends, so its address
  // can serve as the identity of the class.
  static TCustomCommandClass StaticClass() {
    static const TTestOtherTrackCommandClassInfo info(QStringLiteral("TTestOtherTrackCommand"), TCustomCommand::StaticClass());
    return &info;
  }
};

// Commands that use files, ID 912.
class TTestFileCommand;
// Overrides no track class, unlike the info for ID 911, so that answer is inherited.
class TTestFileCommandClassInfo : public TCommandClassInfoOf<TTestFileCommand, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 912; }
  int32_t MAXAddress() const override { return 299; }
  TCustomCommandClass CommandClass() const override { return this; }
};

class TTestFileCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass() {
    static const TTestFileCommandClassInfo info(QStringLiteral("TTestFileCommand"), TCustomCommand::StaticClass());
    return &info;
  }
  QStringList Files;
  int Updated = 0;
  // Appends to L and keeps what is already there. The result tells whether this command has files,
  // not whether L is non-empty.
  bool UsedFileNamesToStringList(QStringList& L) override {
    L += Files;
    return !Files.isEmpty();
  }
  void UsedFilesWereUpdated() override { ++Updated; }
  int Idles = 0;
  void IdleAction(int64_t) override { ++Idles; }
};

// The store's project, with its undo steps recorded as text.
struct TFakeOwner : ICommandListManagerOwner {
  QStringList UndoSteps;  // "before:descr", "after:descr", "after-deleted:descr"
  bool LoadingCommands = false;
  int DirtyChanged = 0;
  int LengthChecks = 0;
  bool IsLoadingCommands() const override { return LoadingCommands; }
  void FileDirtyChanged(TCommandListmanager*) override { ++DirtyChanged; }
  // Before wins over Deleted: with both true the entry is "before:". For D = "Move", Before false
  // and Deleted true it is "after-deleted:Move".
  void Undo_Merken(const QString& D, bool Before, bool, bool Deleted) override {
    UndoSteps << (Before ? QStringLiteral("before:") : Deleted ? QStringLiteral("after-deleted:") : QStringLiteral("after:")) + D;
  }
  void CheckProjectLength(bool) override { ++LengthChecks; }
};

struct TFakeMainWindow : IMainWindowHook, IStoreMainWindowHook {
  bool SingleMode = false;
  bool SnapMode = true;
  bool FineMode = false;
  bool Shift = false, Ctrl = false, Alt = false;
  QString GroupCaption, GroupHint;
  int32_t GroupImage = -1;
  bool Action_Modes_SingleMode_Active() override { return SingleMode; }
  bool Action_Modes_SwapSnapMode() override { return SnapMode; }
  bool Action_Modes_SwapXFineMode() override { return FineMode; }
  // Keeps just the latest call; an image of -1 with empty texts is the state before the first one.
  void SetGroupAction(const QString& C, const QString& H, int32_t I) override {
    GroupCaption = C;
    GroupHint = H;
    GroupImage = I;
  }
  bool ShiftDown() override { return Shift; }
  bool CtrlDown() override { return Ctrl; }
  bool AltDown() override { return Alt; }
};

// One track of the fake timeline: class, address, the lists it shows, its mouse state.
struct TFakeTrack {
  TSpurControlClass Class = nullptr;
  int32_t Address = 0;
  // Not owned. Tests put the store's lists here, so an entry may be used only while the store
  // keeps that list.
  std::vector<TCommandList*> Lists;
  TSpurControlMouseState Mouse;
  TMehrSpurmodus Mode = msmIdle;
  bool Selected = false;
};

// The timeline: tracks of one class; 1 pixel = PositionsPerPixel; the mouse delta comes from
// NextDeltaX.
struct TFakeTimeline : ITimelineHook, ISpurControlHook, IStoreTimelineHook {
  // Held by pointer because a track's address doubles as its handle: growing the vector moves the
  // pointers but not the tracks, so handles already given out stay valid.
  std::vector<std::unique_ptr<TFakeTrack>> Tracks;
  // Has to point into Tracks, or be null for no current track; a handle to anything else is not
  // recognised by the lookups below.
  TFakeTrack* Current = nullptr;
  int64_t LocatorPos = -1;
  int64_t PositionsPerPixel = 10'000;  // 1 ms per pixel
  int64_t NextDeltaX = 0;
  int32_t AddressUnderMouse = -1;
  int32_t MaxAddress = 299;
  bool Visible = true;
  int AddTrackCalls = 0;
  TSBMModus EditMode = SBM_Normal;

  // The result is only a token. No TCustomSpurControl exists behind it, so it must be compared or
  // passed back to this fake, not dereferenced.
  TCustomSpurControl* Handle(TFakeTrack* T) { return reinterpret_cast<TCustomSpurControl*>(T); }
  // Compares addresses without reading through H, so null or an unknown handle gives nullptr, and
  // the callers turn that into their neutral answer.
  TFakeTrack* Track(TCustomSpurControl* H) {
    for (auto& t : Tracks)
      if (reinterpret_cast<TCustomSpurControl*>(t.get()) == H) return t.get();
    return nullptr;
  }
  // Does not check for an existing track of the same class and address; Find would return the
  // earlier one. The new track is neither selected nor made current.
  TFakeTrack* AddFakeTrack(TSpurControlClass C, int32_t A) {
    Tracks.push_back(std::make_unique<TFakeTrack>());
    Tracks.back()->Class = C;
    Tracks.back()->Address = A;
    return Tracks.back().get();
  }
  TFakeTrack* Find(TSpurControlClass C, int32_t A) {
    for (auto& t : Tracks)
      if (t->Class == C && t->Address == A) return t.get();
    return nullptr;
  }

  // ITimelineHook
  bool HasTimeline(TCommandListmanager*) override { return true; }
  bool ExistsAnySelectedTrack(TCommandListmanager*) override {
    for (auto& t : Tracks)
      if (t->Selected) return true;
    return false;
  }
  bool ExistsSelectedTrackOfClassAndAddress(TCommandListmanager*, TSpurControlClass C, int32_t A) override {
    TFakeTrack* t = Find(C, A);
    return t && t->Selected;
  }
  // Address 0 is a valid hit; a negative value means no track under the mouse and leaves the
  // command at its current address.
  int32_t AddressOfTrackAtMausPos(TSpurControlClass, int32_t CurrentAddress) override {
    return AddressUnderMouse >= 0 ? AddressUnderMouse : CurrentAddress;
  }
  int64_t Locator(TCommandListmanager*) override { return LocatorPos; }

  // ISpurControlHook
  bool IsSpurControl(TCustomSpurControl* H) override { return Track(H) != nullptr; }
  bool IsOfClass(TCustomSpurControl* H, TSpurControlClass C) override {
    TFakeTrack* t = Track(H);
    return t && t->Class == C;
  }
  // Division drops the remainder, so a round trip can lose up to a pixel: position 25'000 gives
  // pixel 2, which maps back to 20'000.
  int32_t PositionToPixel(TCustomSpurControl*, int64_t P, bool) override {
    return static_cast<int32_t>(P / PositionsPerPixel);
  }
  int64_t PixelToPosition(TCustomSpurControl*, int32_t X, bool) override { return X * PositionsPerPixel; }
  int32_t ClientHeight(TCustomSpurControl*) override { return 40; }
  int32_t Address(TCustomSpurControl* H) override {
    TFakeTrack* t = Track(H);
    return t ? t->Address : -1;
  }

  // IStoreTimelineHook
  bool HasMehrSpurControl(TCommandListmanager*) override { return true; }
  TSBMModus SpurBearbeitungsModus(TCommandListmanager*) override { return EditMode; }
  TCustomSpurControl* ActualSpurControl(TCommandListmanager*) override { return Current ? Handle(Current) : nullptr; }
  // The range limits creation only; a track already added beyond MaxAddress is still found.
  TCustomSpurControl* TrackOfClassAndAddress(TCommandListmanager*, TSpurControlClass C, int32_t A, bool Create) override {
    TFakeTrack* t = Find(C, A);
    if (!t && Create && A >= 0 && A <= MaxAddress) t = AddFakeTrack(C, A);
    return t ? Handle(t) : nullptr;
  }
  // Takes one more than the highest address of the class and does not fill gaps: 0 and 4 give 5,
  // no track gives 0. With 299 in use the next would be 300, so it returns nullptr, though the
  // call is still counted.
  TCustomSpurControl* AddTrack(TCommandListmanager*, int32_t, TSpurControlClass C, bool, bool) override {
    ++AddTrackCalls;
    int32_t next = 0;
    for (auto& t : Tracks)
      if (t->Class == C) next = std::max(next, t->Address + 1);
    if (next > MaxAddress) return nullptr;
    return Handle(AddFakeTrack(C, next));
  }
  TCustomSpurControl* TrackAbove(TCustomSpurControl*) override { return nullptr; }
  TCustomSpurControl* TrackBelow(TCustomSpurControl*) override { return nullptr; }
  bool IsTimelineVisible(TCommandListmanager*) override { return Visible; }
  void SetTimelineVisible(TCommandListmanager*, bool V) override { Visible = V; }
  int32_t TrackClassMaxAddress(TSpurControlClass) override { return MaxAddress; }
  TSpurControlClass TrackClass(TCustomSpurControl* H) override {
    TFakeTrack* t = Track(H);
    return t ? t->Class : nullptr;
  }
  int32_t UsedCommandListCount(TCustomSpurControl* H, int32_t) override {
    TFakeTrack* t = Track(H);
    return t ? static_cast<int32_t>(t->Lists.size()) : 0;
  }
  TCommandList* UsedCommandList(TCustomSpurControl* H, int32_t I, int32_t) override {
    TFakeTrack* t = Track(H);
    return t && I >= 0 && I < static_cast<int32_t>(t->Lists.size()) ? t->Lists[I] : nullptr;
  }
  // Hands out the track's own state, so changes made through the pointer persist between calls.
  TSpurControlMouseState* MouseState(TCustomSpurControl* H) override {
    TFakeTrack* t = Track(H);
    return t ? &t->Mouse : nullptr;
  }
  TMehrSpurmodus GetMehrSpurModus(TCustomSpurControl* H) override {
    TFakeTrack* t = Track(H);
    return t ? t->Mode : msmIdle;
  }
  void SetMehrSpurModus(TCustomSpurControl* H, TMehrSpurmodus M) override {
    if (TFakeTrack* t = Track(H)) t->Mode = M;
  }
  // Ignores the proposed movement and overwrites D even when the result is false. NextDeltaX is
  // not used up, so repeated calls report the same delta until the test changes it.
  bool CalcDeltaX(TCustomSpurControl*, TCustomCommand*, int64_t, int64_t& D, int64_t, bool, bool) override {
    D = NextDeltaX;
    return D != 0;
  }
};

struct TFakeServices : IStoreServicesHook {
  int32_t Answer = 1;
  QString LastText;
  int32_t LastFlags = 0, LastTimeOut = 0;
  std::map<QString, QString> DriveTypes;  // folder -> type
  std::vector<const TCustomCommand*> LoadObjects, PCOMs;
  // Returns at once with the preset answer and keeps the arguments of the last call, except the
  // second string.
  int32_t MessageBox(const QString& T, const QString&, int32_t F, int32_t Ms) override {
    LastText = T;
    LastFlags = F;
    LastTimeOut = Ms;
    return Answer;
  }
  // Matches by address alone, so a test can mark any command without needing a special class.
  bool IsLoadObjectCommand(const TCustomCommand* C) override {
    return std::find(LoadObjects.begin(), LoadObjects.end(), C) != LoadObjects.end();
  }
  bool IsPCOMCommand(const TCustomCommand* C) override {
    return std::find(PCOMs.begin(), PCOMs.end(), C) != PCOMs.end();
  }
  // Folders must match the map key exactly; others get the interface's default answer.
  QString DriveTypeOfFolder(const QString& F) override {
    auto it = DriveTypes.find(F);
    return it != DriveTypes.end() ? it->second : IStoreServicesHook::DriveTypeOfFolder(F);
  }
};

// A store on a fake project shown in the fake timeline; every hook is removed again after the
// test.
class StoreFixture : public cmdtest::StoreTest {
 protected:
  void SetUp() override {
    SetTimelineHook(&Timeline);
    SetSpurControlHook(&Timeline);
    SetStoreTimelineHook(&Timeline);
    SetMainWindowHook(&Window);
    SetStoreMainWindowHook(&Window);
    SetStoreServicesHook(&Services);
    Store = std::make_unique<TCommandListmanager>(nullptr, &Owner);
  }
  // The store goes first because its destructor may still reach the hooks and Owner. It is
  // inherited, so left to the base class it would outlive the fakes declared below.
  void TearDown() override {
    Store.reset();
    SetTimelineHook(nullptr);
    SetSpurControlHook(nullptr);
    SetStoreTimelineHook(nullptr);
    SetMainWindowHook(nullptr);
    SetStoreMainWindowHook(nullptr);
    SetStoreServicesHook(nullptr);
  }
  // Fractions of a second are allowed: 0.5 becomes half of Sec, and the cast cuts off anything
  // below one position.
  TTestCommand* Cmd(int32_t Address, double StartSec, double DauerSec) {
    return Make<TTestCommand>(Address, static_cast<int64_t>(StartSec * Sec), static_cast<int64_t>(DauerSec * Sec));
  }
  // Runs one exclusive edit; the list update runs when it ends.
  template <class F>
  void Edit(F&& f) {
    // The guard outlives f, so f runs entirely under the access. Inside an outer exclusive access
    // the list update waits for the outermost leave. If access is refused, the assertion returns
    // from Edit alone, and the calling test carries on without f having run.
    TStoreAccess edit(Store.get(), true);
    ASSERT_TRUE(edit.Held());
    f();
  }
  TCommandList* List(int32_t Address) { return ListOf(TTestCommand::StaticClass(), Address); }

  TFakeOwner Owner;
  TFakeTimeline Timeline;
  TFakeMainWindow Window;
  TFakeServices Services;
};

}  // namespace storetest
