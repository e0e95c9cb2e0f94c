/*
 * Gives the fade and set-parameter commands of the object and global tracks their class objects,
 * value names, stepping, painting, hit testing and conversion of older files, and ties them to the
 * load-object commands. Class objects are built on first use, each asking for its parent's first.
 * Painting and hit testing share VisualSubTrackShown for the row and must agree on the remaining
 * geometry. While commands are dragged, the load-object command a command refers to can veto a
 * change of address and narrow the room in time. The reference search behind this caches its
 * result in the command under the store's change tag.
 */
#include "visual_tracks/LumaVISO_CustomFadeValuesCommand.h"

#include "core/Datei_SectionItem.h"
#include "platform/HookSlot.h"
#include "core/Globale_Definitionen_Log.h"
#include "project/CommandList_Manager_Containers.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "timeline/CustomSubTracks_SpurControl.h"
#include "timeline/MehrSpur_Component_SpurControl.h"
#include "ui/Form_ORVBaseClass.h"

#include <QPainter>
#include "visual/LumaVISO_DeviceCommandValues.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>

// Through the program's log callback (the main window log once it is installed).
void VisualTracksLog(const QString& Text) { CallLogCallback(Text, true, QStringLiteral("lumaVISO track"), false); }

namespace {

// While nothing is installed, Add_Value uses the plain step of the value.
THookSlot<TRotationStepMultiplierFunc> gRotationStepMultiplier{"RotationStepMultiplier"};

// Shared by the position and rotation names. An index past the three axes still gets a name, for
// example Value_3.
QString ThreeAxisName(int32_t Index) {
  switch (Index) {
    case 0: return QStringLiteral("X");
    case 1: return QStringLiteral("Y");
    case 2: return QStringLiteral("Z");
    default: return QStringLiteral("Value_") + QString::number(Index);
  }
}

// Whether an action of a moving load-object command leaves its start side in place
// (cipaMoveDauer) or its end side (cipaMoveStartZeit).
bool LeavesInPlace(const TCustomCommand* L, bool StartSide) {
  const TCommandsInProgressObject* p = L->CommandInProgressObject();
  // A load-object command that is not being moved leaves both sides in place.
  if (p == nullptr) return true;
  // Changing the duration keeps the start, changing the start time keeps the end. Any other action
  // matches neither, so both sides then count as moving.
  return p->Action == (StartSide ? cipaMoveDauer : cipaMoveStartZeit);
}

}  // namespace

void SetRotationStepMultiplier(TRotationStepMultiplierFunc Func) { gRotationStepMultiplier.Set(Func); }

// ---- class objects --------------------------------------------------------------------------

TLumaVISOCustomFadeValuesCommandClassInfo::TLumaVISOCustomFadeValuesCommandClassInfo(
    QString AClassName, TCustomCommandClass AParent, int32_t AID, QString ACommandName, bool AGlobalTrack)
    : TCustomSubTrackFadeValuesCommandClassInfo(std::move(AClassName), AParent),
      FID(AID),
      FCommandName(std::move(ACommandName)),
      FGlobalTrack(AGlobalTrack) {}

// Device() compares this identity with ones made from the same two names to choose between object
// and global device. Rename a track class here and the string there must follow, or Device()
// returns null.
TSpurControlClass TLumaVISOCustomFadeValuesCommandClassInfo::SpurControlClass() const {
  return NamedClassIdentity(FGlobalTrack ? QStringLiteral("TLumaVISOGlobalSpurControl")
                                         : QStringLiteral("TLumaVISOObjectSpurControl"));
}

TDeviceControlClass TLumaVISOCustomFadeValuesCommandClassInfo::DeviceControlClass() const {
  return NamedClassIdentity(FGlobalTrack ? QStringLiteral("TLumaVISO_GlobalDevice")
                                         : QStringLiteral("TLumaVISO_ObjectDevice"));
}

// Answers the common base, not the class that is asked, so derived set-parameter classes share one
// compatible class.
TCustomCommandClass TLumaVISOCustomSetParametersCommandClassInfo::CompatibleParamsCommandClass() const {
  return TLumaVISOCustomSetParametersCommand::StaticClass();
}

// The function-local static is built once, on the first call, and its initialiser calls the
// parent's StaticClass, so parents exist before children whatever the order of first use. The
// address returned serves as the class identity and stays the same for the program's run.
TCustomCommandClass TLumaVISOCustomFadeValuesCommand::StaticClass() {
  static const TLumaVISOClassInfoOf<TLumaVISOCustomFadeValuesCommand> info(
      QStringLiteral("TLumaVISOCustomFadeValuesCommand"), TCustomSubTrackFadeValuesCommand::StaticClass());
  return &info;
}
TCustomCommandClass TLumaVISOCustomFadeColorValueCommand::StaticClass() {
  static const TLumaVISOClassInfoOf<TLumaVISOCustomFadeColorValueCommand> info(
      QStringLiteral("TLumaVISOCustomFadeColorValueCommand"), TLumaVISOCustomFadeValuesCommand::StaticClass());
  return &info;
}
TCustomCommandClass TLumaVISOCustomFadePositionCommand::StaticClass() {
  static const TLumaVISOClassInfoOf<TLumaVISOCustomFadePositionCommand> info(
      QStringLiteral("TLumaVISOCustomFadePositionCommand"), TLumaVISOCustomFadeValuesCommand::StaticClass());
  return &info;
}
TCustomCommandClass TLumaVISOCustomFadeScaleCommand::StaticClass() {
  // The parent is the position command, not the general fade command, so a test for position
  // commands with InheritsFrom also matches scale commands.
  static const TLumaVISOClassInfoOf<TLumaVISOCustomFadeScaleCommand> info(
      QStringLiteral("TLumaVISOCustomFadeScaleCommand"), TLumaVISOCustomFadePositionCommand::StaticClass());
  return &info;
}
TCustomCommandClass TLumaVISOCustomFadeRotationCommand::StaticClass() {
  static const TLumaVISOClassInfoOf<TLumaVISOCustomFadeRotationCommand> info(
      QStringLiteral("TLumaVISOCustomFadeRotationCommand"), TLumaVISOCustomFadeValuesCommand::StaticClass());
  return &info;
}
TCustomCommandClass TLumaVISOCustomSetParametersCommand::StaticClass() {
  // The second template argument selects the class info that overrides
  // CompatibleParamsCommandClass.
  static const TLumaVISOClassInfoOf<TLumaVISOCustomSetParametersCommand,
                                    TLumaVISOCustomSetParametersCommandClassInfo>
      info(QStringLiteral("TLumaVISOCustomSetParametersCommand"), TLumaVISOCustomFadeValuesCommand::StaticClass());
  return &info;
}

// ---- value names and steps ----------------------------------------------------------------

QString TLumaVISOCustomFadeColorValueCommand::Value_Names(int32_t Index) const {
  switch (Index) {
    case 0: return QStringLiteral("Red");
    case 1: return QStringLiteral("Green");
    case 2: return QStringLiteral("Blue");
    case 3: return QStringLiteral("Alpha");
    default: return QStringLiteral("Value_") + QString::number(Index);
  }
}
QString TLumaVISOCustomFadePositionCommand::Value_Names(int32_t Index) const { return ThreeAxisName(Index); }
QString TLumaVISOCustomFadeRotationCommand::Value_Names(int32_t Index) const { return ThreeAxisName(Index); }

// Moves a value by whole steps, with the step scaled by the installed multiplier, then snaps to
// the default and clamps to the value's range. An index out of range returns the value untouched.
float TLumaVISOCustomFadeRotationCommand::Add_Value(float Value, int32_t Steps, int32_t Index) {
  if (Index < 0 || Index >= Num_Values()) return Value;
  double step = AddValue(Index);
  if (TRotationStepMultiplierFunc f = gRotationStepMultiplier.Installed()) step *= f();
  double v = double(Value) + double(Steps) * step;
  const double def = DefaultValue(Index);
  TCommandListmanager* store = ParentCommandListManager();
  // Snaps when the result lands less than one step from the default. With default 0 and step 10,
  // one step up from -7 gives 3 and becomes 0. The strict comparison still lets a value leave the
  // default, since 0 plus one step is 10 and not below 10. With several commands selected there is
  // no snapping, so differing values are not pulled together.
  if (store != nullptr && store->SelectedCommandsCount() == 1 && v > def - step && v < def + step) v = def;
  // Clamping comes after the snap, so the range wins even over the default.
  return std::clamp(static_cast<float>(v), MinValue(Index), MaxValue(Index));
}

// True only if the track has sub-tracks, is the kind this command's class belongs to, and shows
// the class's row. Top and Bottom are written only then. Callers here take false as a request for
// the inherited behaviour, not as a reason to draw or hit nothing.
bool VisualSubTrackShown(const TCustomCommand* Command, TCustomSpurControl* Track, int32_t& Top, int32_t& Bottom) {
  auto* sub = dynamic_cast<TCustomSubTracksSpurControl*>(Track);
  const auto* cls = dynamic_cast<const TCustomSubTrackCommandClassInfo*>(Command->ClassType());
  if (sub == nullptr || cls == nullptr || !SpurControlHook().IsOfClass(Track, cls->SpurControlClass())) return false;
  // Negative when the class has no row in this track's settings, which must be ruled out before
  // asking for its visibility.
  const int32_t row = sub->FSubTrackSettings.RowOfClass(cls);
  if (row < 0 || !sub->GetSubTrackVisible(row)) return false;
  Top = cls->CommandSubtrack_Top(Track);
  Bottom = cls->CommandSubtrack_BottomEnhaced(Track);
  return true;
}

// The duration matters only for selected commands: a selected one with Dauer 0 gets the
// zero-duration colour, an unselected one looks the same at any length.
QColor VisualCommandColor(const TCustomCommand* Command) {
  if (!Command->Selected()) return ColorToQColor(CmdColor_UnSelected);
  return ColorToQColor(Command->Dauer() <= 0 ? CmdColor_Selected_DurationZero : CmdColor_Selected_Normal);
}

// In a visible sub-track the command is a vertical line at its start with a small flag, since only
// its start matters for the drawing. Otherwise the inherited painting takes over. Changes to x or
// the width must be made in IsPosInCommand too, or clicks no longer match the picture.
void TLumaVISOCustomSetParametersCommand::Paint(TCustomSpurControl* SpurControl, int32_t Ebene, QPainter* SpurGraph) {
  if (SpurControl == nullptr || SpurGraph == nullptr || CommandDeleted()) return;
  int32_t top = 0, bottom = 0;
  if (!VisualSubTrackShown(this, SpurControl, top, bottom)) {
    TLumaVISOCustomFadeValuesCommand::Paint(SpurControl, Ebene, SpurGraph);
    return;
  }
  // The marker belongs to layer 0 alone; without this it would be drawn again on each further
  // layer.
  if (Ebene != 0) return;
  try {
    ISpurControlHook& track = SpurControlHook();
    const int32_t x = track.PositionToPixel(SpurControl, StartZeit(), false);
    if (x > SpurControl->width()) return;
    const TCustomCommand* next = CommandAtRelativePos(+1);
    // Without a next command the limit lies two track widths along. As x is at most one width
    // here, at least a full width remains free.
    const int32_t x2 = next ? track.PositionToPixel(SpurControl, next->StartZeit(), false) : 2 * SpurControl->width();
    // The marker is at most as wide as the row is high and ends where the next command starts: a
    // row from 10 to 30 and a next command 12 pixels on give 12, not 20.
    const int32_t w = std::min(x2 - x, bottom - top);
    const QColor c = VisualCommandColor(this);
    SpurGraph->save();
    SpurGraph->setRenderHint(QPainter::Antialiasing, false);
    SpurGraph->setPen(QPen(c, 0));
    SpurGraph->setBrush(c);
    SpurGraph->drawLine(x, top + 1, x, bottom - 1);
    // The flag reaches to x + 3, so it needs 4 free pixels. With the next command 3 pixels away
    // only the line is drawn.
    if (w >= 4 && PaintMethod() == 0) {
      const QPoint flag[3] = {QPoint(x, top + 1), QPoint(x, top + 7), QPoint(x + 3, top + 1)};
      SpurGraph->drawPolygon(flag, 3);
    }
    // Pen, brush and render hint go back to the caller's state before PaintAfterPaint draws with
    // the same painter.
    SpurGraph->restore();
    // The max keeps the rectangle from turning inside out when the next command's pixel lies left
    // of x.
    PaintAfterPaint(SpurControl, TRect{x, top + 1, x + std::max(w, 0), bottom}, SpurGraph);
  } catch (const std::exception& e) {
    VisualTracksLog(QStringLiteral("TLumaVISOCustomSetParametersCommand.Paint(Address[") + QString::number(Address()) +
                    QStringLiteral("]) exception: ") + QString::fromUtf8(e.what()));
  }
}

bool TLumaVISOCustomSetParametersCommand::IsPosInCommand(TCustomSpurControl* SpurControl, QPoint APos,
                                                         TRect* ExtendsRect, bool CheckWithTolerance) {
  if (SpurControl == nullptr || !SpurControlHook().IsOfClass(SpurControl, ClassType()->SpurControlClass()))
    return false;
  int32_t top = 0, bottom = 0;
  if (!VisualSubTrackShown(this, SpurControl, top, bottom))
    return TLumaVISOCustomFadeValuesCommand::IsPosInCommand(SpurControl, APos, ExtendsRect, CheckWithTolerance);
  // The comparison is strict, so the border pixels of the row belong to no command.
  if (APos.y() <= top || APos.y() >= bottom) return false;
  ISpurControlHook& track = SpurControlHook();
  const int32_t x = track.PositionToPixel(SpurControl, StartZeit(), false);
  int32_t w = bottom - top;
  if (TCustomCommand* next = CommandAtRelativePos(+1))
    w = std::min(w, track.PositionToPixel(SpurControl, next->StartZeit(), false) - x);
  // Two pixels left of the line still hit, whatever CheckWithTolerance says, because the line
  // itself is hard to catch. With x at 100 and w at 12, positions 98 to 112 hit.
  if (APos.x() < x - 2 || APos.x() > x + w) return false;
  // Written on a hit only, and without the two tolerance pixels: the rectangle starts at x.
  if (ExtendsRect != nullptr) *ExtendsRect = TRect{x, top, x + w, bottom};
  return true;
}

void TLumaVISOCustomSetParametersCommand::SetDauer(int64_t Value) {
  // For classes with a fixed duration any value asked for turns into 0.
  TLumaVISOCustomFadeValuesCommand::SetDauer(ClassType()->Dauer_IsFixed() ? 0 : Value);
}

// The track class decides which kind of device is asked for. Object addresses are checked against
// 0 to LumaVISOObjectAddressMAX first; the global device ignores the address. Other track classes
// have no device here.
TCustom_Device* TLumaVISOCustomFadeValuesCommand::Device() {
  IVisualTracksObjectDevices& devices = VisualTracksObjectDevices();
  const TSpurControlClass track = ClassType()->SpurControlClass();
  if (track == NamedClassIdentity(QStringLiteral("TLumaVISOObjectSpurControl")))
    return (Address() >= 0 && Address() <= LumaVISOObjectAddressMAX) ? devices.ObjectDevice(Address()) : nullptr;
  if (track == NamedClassIdentity(QStringLiteral("TLumaVISOGlobalSpurControl"))) return devices.GlobalDevice();
  return nullptr;
}

void TLumaVISOCustomFadeValuesCommand::LoadActualDataFromLocatorPos() {
  // The inherited loading goes first, so its values remain wherever the device has none to offer.
  TCustomSubTrackFadeValuesCommand::LoadActualDataFromLocatorPos();
  std::vector<float> values;
  if (!DeviceValuesNow(values)) return;
  // Bounded by both counts: with four values in the command and three from the device, the first
  // three are replaced and the fourth keeps what the inherited loading gave it.
  for (int32_t i = 0; i < std::min<int32_t>(Num_Values(), static_cast<int32_t>(values.size())); ++i)
    SetValue(i, values[static_cast<size_t>(i)]);
}

// ---- older files ----------------------------------------------------------------------------

void TLumaVISOCustomFadeValuesCommand::LoadData(TSectionItemDatei& ZielDatei, const QString& Section) {
  TCustomSubTrackFadeValuesCommand::LoadData(ZielDatei, Section);
  // Must follow the inherited loading, since it rewrites the values just read, and must run once
  // per load: a second pass would flip the negated signs back.
  ConvertOlderValues(ZielDatei.Version_Merker);
}

// Two separate thresholds apply. The camera shift concerns files before 4.97, the sign and scale
// changes only those before 4.01, so an older file is tested for both.
void TLumaVISOCustomFadeValuesCommand::ConvertOlderValues(double Version) {
  const int32_t id = ClassType()->CommandClass_GUID();
  auto negate = [this](std::initializer_list<int32_t> Indexes) {
    for (int32_t i : Indexes)
      if (i < Num_Values()) SetValue(i, -GetValue(i));
  };
  if (Version < 4.97 && id == devclass::SceneCameraFadePosition && Num_Values() > 2) {
    // tan(14°) is about 0.2493, which makes this about -2.0054. The shift added below is therefore
    // about -0.0054, and a stored Z of -2.0 becomes about -2.0054.
    const double defaultCameraZ = -0.5 / std::tan(14.0 * M_PI / 180.0);
    SetValue(2, static_cast<float>(GetValue(2) + (defaultCameraZ + 2.0)));
  }
  if (Version >= 4.01) return;
  switch (id) {
    case devclass::DuzevFadeRotation: negate({0, 1}); break;
    case devclass::MaskCoordsFadeRotation:
    case devclass::ModifierFadeRotation: negate({0}); break;
    case 21: negate({0, 1, 2}); break;  // object rotation
    case devclass::ModifierFadePosition: negate({0}); break;
    case devclass::ModifierFadeScale:
      for (int32_t i = 0; i < std::min(Num_Values(), 2); ++i) {
        const float v = GetValue(i);
        // Older files hold the reciprocal: 2 becomes 0.5. A stored 0 has no reciprocal and turns
        // into a very large scale instead of a division by zero. Only the first two values are
        // converted.
        SetValue(i, v == 0.0f ? 1000000.0f : 1.0f / v);
      }
      break;
    default: break;
  }
}

// ---- reference search -----------------------------------------------------------------------

void TLumaVISOCustomFadeValuesCommand::LogOperationException(const char* Operation, const QString& Message) const {
  VisualTracksLog(QStringLiteral("TLumaVISOCustomFadeValuesCommand(Address[") + QString::number(Address()) +
                  QStringLiteral("]).") + QString::fromLatin1(Operation) + QStringLiteral(" exception: ") + Message);
}

bool TLumaVISOCustomFadeValuesCommand::SearchReferenceLoadObjectCommand(TLumaVISOObjectLoadObjectCommand*& BaseCommand,
                                                                      int32_t SearchAddress, bool AllowSearch,
                                                                      bool CheckForHasData, int32_t AddressDiff,
                                                                      int32_t ConnectionDiff, bool* FoundDirect) {
  // Cleared before any early return, so a caller never sees a stale pointer next to a false
  // result.
  BaseCommand = nullptr;
  const int32_t own = Address();
  const bool ownRequest = SearchAddress < 0;
  // A negative address means the own one. One above the class's maximum also falls back to the own
  // address, but it is not an own request, so the first attempt is skipped and finds nothing.
  const int32_t first = (SearchAddress < 0 || SearchAddress > ClassType()->MAXAddress()) ? own : SearchAddress;
  TCommandListmanager* store = ParentCommandListManager();
  // Only own-address requests are cached: an explicit own address always finds nothing.
  const bool cacheable = ownRequest && !AllowSearch && AddressDiff == 0;
  if (store == nullptr) return false;
  // Read before the search. If the store changes meanwhile, the result is filed under the older
  // tag and the next call searches again.
  const int32_t tag = store->LastChangedTag();
  // A cached null counts as an answer too, so a command without a reference does not search again
  // until the store changes.
  if (cacheable && FReferenceLoadObjectCommand_ParentCommandListManager_LastChangeTag == tag) {
    BaseCommand = FReferenceLoadObjectCommand;
    return BaseCommand != nullptr;
  }
  TCustomCommandClass loClass = TLumaVISOObjectLoadObjectCommand::StaticClass();
  const bool thisIsLoadObject = ClassType()->InheritsFrom(loClass);
  const int64_t myStart = StartZeit(), myMin = GetMinPosition(), myMax = GetMaxPosition();
  TLumaVISOObjectLoadObjectCommand* found = nullptr;
  try {
    store->UpdateLists(false, false);
    const TStoreAccess access(store, false);
    int32_t address = first;
    int32_t offset = 0;  // outward walk: -1, +1, -2, +2, ...
    bool triedDiff = false;
    // Without AllowSearch only the first address is tried. With it the loop continues until a
    // candidate is found, the addresses run out or the round limit is reached.
    for (int32_t j = 0; found == nullptr && j < LumaVISOObjectAddressMAX && (AllowSearch || j == 0);) {
      TLumaVISOObjectLoadObjectCommand* candidate = nullptr;
      if (!(address == own && !ownRequest)) {
        TCommandList* list = store->GetCommandList(loClass, address, false);
        if (list != nullptr && list->CommandCount() > 0) {
          int32_t idx = list->IndexOfFirstCommandBehindPosition(myStart);
          TCustomCommand* c = list->GetCommand(idx);
          // The index can name a command that begins after this one starts; the one before it is
          // then the candidate. For a start at 3000 and load-object commands from 0 and 5000, an
          // index on the second steps back to the first.
          if (c != nullptr && c->MinPosition() > myStart) {
            --idx;
            c = list->GetCommand(idx);
          }
          // Drops a candidate that does not meet this command's span, but allows a gap of 100000
          // position units before it. With myMin at 1000000, a candidate ending at 900000 is kept
          // and one ending at 899999 is dropped.
          if (c != nullptr && (c->MinPosition() > myMax || c->MaxPosition() + 100000 < myMin)) c = nullptr;
          // If a neighbour on the same address reaches into this command's span as well, the
          // reference would be ambiguous and none is given. Load-object commands skip this test,
          // and at their own address they can get themselves back as the result.
          if (c != nullptr && c != this && !thisIsLoadObject) {
            TCustomCommand* before = list->GetCommand(idx - 1);
            TCustomCommand* after = list->GetCommand(idx + 1);
            if ((before != nullptr && before->MaxPosition() > myMin) ||
                (after != nullptr && after->MinPosition() < myMax))
              c = nullptr;
          }
          candidate = static_cast<TLumaVISOObjectLoadObjectCommand*>(c);
        }
      }
      // A load-object command without visible data counts as absent, so an allowed search goes on
      // past it.
      if (candidate != nullptr && CheckForHasData && !candidate->GetHasVisibleDataToDraw()) candidate = nullptr;
      // Set on the first attempt and set again for a later candidate at one of two addresses. With
      // own address 10, AddressDiff 2 and ConnectionDiff 1 these are 9 and 11. A candidate
      // anywhere else leaves the earlier value standing.
      if (FoundDirect != nullptr &&
          (j == 0 || (candidate != nullptr && (candidate->Address() == own - AddressDiff + ConnectionDiff ||
                                               candidate->Address() == own + ConnectionDiff)))) {
        const TCommandsInProgressObject* p = candidate ? candidate->CommandInProgressObject() : nullptr;
        *FoundDirect = candidate != nullptr && (candidate->Selected() || (p != nullptr && !p->MoveAddressAllowed));
      }
      ++j;
      found = candidate;
      if (found != nullptr) break;
      // With AddressDiff there is no outward walk: an allowed search makes just one more attempt.
      // First address 10 and AddressDiff 2 try 10, then 12.
      if (AddressDiff != 0) {
        if (triedDiff) break;
        triedDiff = true;
        address = first + AddressDiff;
        continue;
      }
      if (!AllowSearch) break;
      // next address outward, skipping those outside the track
      int32_t next = -1;
      while (next < 0) {
        // Alternates sides with growing distance. From address 1 the offsets -1, +1, -2, +2, -3,
        // +3 give 0, 2, 3 and 4, as those below 0 are skipped.
        offset = offset >= 0 ? -(offset + 1) : -offset;
        // Beyond this distance no address on either side can lie on the track, which also ends the
        // inner loop.
        if (std::abs(offset) > LumaVISOObjectAddressMAX) break;
        const int32_t a = first + offset;
        if (a >= 0 && a <= LumaVISOObjectAddressMAX) next = a;
      }
      if (next < 0) break;
      address = next;
    }
  } catch (const std::exception& e) {
    LogOperationException("", QString::fromUtf8(e.what()));
    // After an exception the result goes out uncached, so the next call tries afresh.
    BaseCommand = found;
    return found != nullptr;
  }
  if (cacheable) {
    // Kept as a bare pointer without ownership. The tag comparison above is what retires it, so
    // the cache depends on the tag changing whenever a load-object command goes away.
    FReferenceLoadObjectCommand = found;
    FReferenceLoadObjectCommand_ParentCommandListManager_LastChangeTag = tag;
  }
  BaseCommand = found;
  return found != nullptr;
}

bool TLumaVISOCustomFadeValuesCommand::FindCommandBelowLoadObjectCommand(TLumaVISOObjectLoadObjectCommand* BaseCommand,
                                                                         TCustomCommandClass SearchCommandClass,
                                                                         TCustomCommand*& FoundCommand) {
  // Set to null first; each failure below, including an exception, then ends as "not found".
  FoundCommand = nullptr;
  if (BaseCommand == nullptr || SearchCommandClass == nullptr) return false;
  TCommandListmanager* store = BaseCommand->ParentCommandListManager();
  if (store == nullptr) return false;
  try {
    const TStoreAccess access(store, false);
    TCommandList* list = store->GetCommandList(SearchCommandClass, BaseCommand->Address(), false);
    if (list == nullptr) return false;
    TCustomCommand* c = list->GetCommand(list->IndexOfLastCommandInPosition(BaseCommand->StartZeit()));
    // The spans must really overlap, not just touch: a command whose MaxPosition equals the base
    // command's MinPosition is not taken.
    if (c != nullptr && c->ClassType()->InheritsFrom(SearchCommandClass) &&
        c->StartZeit() < BaseCommand->MaxPosition() && BaseCommand->MinPosition() < c->MaxPosition())
      FoundCommand = c;
  } catch (const std::exception& e) {
    LogOperationException("FindCommandBelowLoadObjectCommand", QString::fromUtf8(e.what()));
  }
  return FoundCommand != nullptr;
}

void TLumaVISOCustomFadeValuesCommand::CheckMoveAddressDeltaY(int32_t& DeltaY,
                                                             bool TrueCommandsInProgress_FalseSelected) {
  TCustomSubTrackFadeValuesCommand::CheckMoveAddressDeltaY(DeltaY, TrueCommandsInProgress_FalseSelected);
  // The inherited check may already have forbidden the move; there is no target address left to
  // examine then.
  if (DeltaY == 0) return;
  try {
    TLumaVISOObjectLoadObjectCommand* lo = nullptr;
    // Looks at the address the command would land on. With no load-object command there at its
    // time, the move stands.
    if (!FindReferenceLoadObjectCommand(lo, Address() + DeltaY, false, false, 0, 0)) return;
    if (lo == this) return;
    // The target's load-object command is no obstacle if it changes address in the same operation:
    // judged by its progress object during a drag, otherwise by its selection.
    bool movesAlong;
    if (TrueCommandsInProgress_FalseSelected) {
      const TCommandsInProgressObject* p = lo->CommandInProgressObject();
      movesAlong = p != nullptr && p->MoveAddressAllowed;
    } else {
      movesAlong = lo->Selected();
    }
    // Going from address 5 by 2, an unselected load-object command on 7 sets the delta to 0, so
    // the command stays on 5. If that one is selected too, the 2 stands.
    if (!movesAlong) DeltaY = 0;
  } catch (const std::exception& e) {
    LogOperationException("CheckMoveAddressDeltaY", QString::fromUtf8(e.what()));
  }
}

void TLumaVISOCustomFadeValuesCommand::CalcCheckPositionData(TCommandCheckPositionData& CheckPositionData) {
  // The inherited limits come first; what follows can only narrow them, never widen them.
  TCustomSubTrackFadeValuesCommand::CalcCheckPositionData(CheckPositionData);
  // A load-object command could find itself as its reference and would then be bounded by its own
  // positions.
  if (ClassType()->InheritsFrom(TLumaVISOObjectLoadObjectCommand::StaticClass())) return;
  try {
    TLumaVISOObjectLoadObjectCommand* L = nullptr;
    if (!FindReferenceLoadObjectCommand(L, -1, false, false, 0, 0)) return;
    const bool iMove = CommandInProgressObject() != nullptr;
    // A position of L bounds the drag while it stays put: unchanged since scaling began, and
    // not moved by L's own drag.
    auto steady = [&](int32_t Which, bool StartSide) {
      // Which numbers the positions of L: 0 start, 1 and 2 the two ASC positions, 3 minimum, 4
      // maximum. The tables below must use the same numbers as PositionUnchangedSinceScaling.
      if (!L->PositionUnchangedSinceScaling(Which)) return false;
      return !iMove || LeavesInPlace(L, StartSide);
    };
    struct TCandidate {
      int64_t Pos;
      int32_t Which;
      bool StartSide;
    };
    // The order is the priority: the first entry that passes ends the loop, even if a later one
    // would pass too.
    const TCandidate prevOrder[] = {{L->ASC_Position_MoveDauer(), 2, false},
                                    {L->ASC_Position_MoveStartZeit(), 1, true},
                                    {L->StartZeit(), 0, true},
                                    {L->MinPosition(), 3, true}};
    for (const TCandidate& c : prevOrder) {
      // A position qualifies as left limit if it is not behind this command's start, is tighter
      // than the known limit and is steady. With the limit at 1000 and the start at 5000, a steady
      // start of L at 3000 raises the limit to 3000.
      if (c.Pos <= StartZeit() && c.Pos > CheckPositionData.PrevCommandMaxPos && steady(c.Which, c.StartSide)) {
        CheckPositionData.PrevCommand = L;
        CheckPositionData.PrevCommandMaxPos = c.Pos;
        break;
      }
    }
    const TCandidate nextOrder[] = {{L->StartZeit(), 0, true},
                                    {L->ASC_Position_MoveStartZeit(), 1, true},
                                    {L->ASC_Position_MoveDauer(), 2, false},
                                    {L->MaxPosition(), 4, false}};
    for (const TCandidate& c : nextOrder) {
      // Mirror of the test above for the right side: at or after this command's end and before the
      // known limit. With the end at 8000 and the limit at 20000, a steady position of L at 12000
      // lowers the limit to 12000.
      if (c.Pos >= MaxPosition() && c.Pos < CheckPositionData.NextCommandMinPos && steady(c.Which, c.StartSide)) {
        CheckPositionData.NextCommand = L;
        CheckPositionData.NextCommandMinPos = c.Pos;
        break;
      }
    }
  } catch (const std::exception& e) {
    // Limits already narrowed before the exception stay in force.
    LogOperationException("CalcCheckPositionData", QString::fromUtf8(e.what()));
  }
}
