/*
 * Runs the behaviour shared by the visual tracks: which command classes sit on which sub-track
 * row, how new commands are sized and valued, and how dropped curve files, selection and the
 * enabled state are handled. Constructing a track rebuilds the class lists, and the row lookups
 * then read them. CreateCommandAtPosition leads the editing path: the inherited creation comes
 * first, then FitIntoFadeAreas, then the colour values, then AutoCreateAdditionalCommands. The
 * methods that change commands through the store take a TStoreAccess first and give up or skip
 * their changes when it is not held. The track's device, where there is one, holds the enabled
 * state.
 */
#include "visual_tracks/LumaVISO_SpurControls.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_System.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/GlobalMedia_Manager_Settings.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/Undo_Step.h"
#include "timeline/CustomSubTrack_Commands.h"
#include "timeline/MehrSpur_Component.h"
#include "visual/Custom_Device.h"
#include "visual_tracks/LumaVISO_CustomFadeValuesCommand.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"
#include "visual_tracks/LumaVISO_ModifierLoadObjectCommand.h"

#include <QLabel>
#include <QToolButton>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <exception>
#include <optional>

namespace {

constexpr int64_t kMS = 10'000;  // positions per millisecond

// The order lists are indexed by sub-track row and may hold nullptr; the class lists hold the same
// classes without the gaps. An index into one is therefore not valid for the other.
std::vector<TCustomCommandClass> gGlobalOrder, gGlobalClasses, gObjectOrder, gObjectClasses;

// Compares the exact class name, so a command of a derived class does not match.
bool IsClass(const TCustomCommand* C, const QString& Name) {
  return C != nullptr && C->ClassType() != nullptr && C->ClassType()->ClassName() == Name;
}

const QString kObjectColor = QStringLiteral("TLumaVISOObjectFadeColorRGBCommand");
const QString kObjectAlpha = QStringLiteral("TLumaVISOObjectFadeColorACommand");

void BuildList(const std::vector<QString>& Names, std::vector<TCustomCommandClass>& Order,
               std::vector<TCustomCommandClass>& Classes) {
  Order.clear();
  Classes.clear();
  for (size_t i = 0; i < Names.size(); ++i) {
    // An empty name and a name that is not registered both give a null row. The null is still
    // pushed into Order, so the rows after it keep their numbers.
    TCustomCommandClass c = Names[i].isEmpty() ? nullptr : VisualCommandClassByName(Names[i]);
    Order.push_back(c);
    if (!c) continue;
    // The class learns its row in the name list, gaps included, not its index in Classes. With an
    // empty name at 0 the class at 1 gets row 1, although it is the first entry of Classes.
    if (auto* sub = dynamic_cast<const TCustomSubTrackCommandClassInfo*>(c))
      sub->CalcSubTrackNr(static_cast<int32_t>(i));
    Classes.push_back(c);
  }
}

}  // namespace

// ---- class lists ---------------------------------------------------------------------------------

const std::vector<QString>& GlobalTrackRowClassNames() {
  // The position in this list is the sub-track number BuildList hands out, so inserting or
  // reordering names moves the rows of the classes behind them.
  static const std::vector<QString> names = {
      QStringLiteral("TLumaVISOGlobalFadeBackgroundColorCommand"),
      QStringLiteral("TLumaVISOGlobalFadeBackgroundAlphaCommand"),
      QStringLiteral("TLumaVISOGlobalFadeDrawBackbufferTextureToBackbufferMotionBlurFactorCommand"),
      QStringLiteral("TLumaVISOGlobalSetCaptureCommandsCommand"),
  };
  return names;
}

const std::vector<QString>& ObjectTrackRowClassNames() {
  // As with the global list, position is row number. The empty first name keeps row 0 without a
  // class, so the load-object command is on row 1 and the volume command on row 2.
  static const std::vector<QString> names = {
      QString(),
      QStringLiteral("TLumaVISOObjectLoadObjectCommand"),
      QStringLiteral("TLumaVISOAudioVolumeCommand"),
      QStringLiteral("TLumaVISOObjectFadeColorRGBCommand"),
      QStringLiteral("TLumaVISOObjectFadeColorACommand"),
      QStringLiteral("TLumaVISOObjectSetParametersCommand"),
      QStringLiteral("TLumaVISOObjectFadeParametersCommand"),
      QStringLiteral("TLumaVISOObjectFadePositionCommand"),
      QStringLiteral("TLumaVISOObjectFadeScaleCommand"),
      QStringLiteral("TLumaVISOObjectFadeRotationCommand"),
      QStringLiteral("TLumaVISOObjectFadeMasksCommand"),
      QStringLiteral("TLumaVISOMaskCoordsFadePositionCommand"),
      QStringLiteral("TLumaVISOMaskCoordsFadeScaleCommand"),
      QStringLiteral("TLumaVISOMaskCoordsFadeRotationCommand"),
      QStringLiteral("TLumaVISODuzevFadeColorCommand"),
      QStringLiteral("TLumaVISODuzevSetParametersCommand"),
      QStringLiteral("TLumaVISODuzevFadeParametersCommand"),
      QStringLiteral("TLumaVISODuzevFadePositionCommand"),
      QStringLiteral("TLumaVISODuzevFadeRotationCommand"),
      QStringLiteral("TLumaVISOFogFadeColorCommand"),
      QStringLiteral("TLumaVISOFogSetParametersCommand"),
      QStringLiteral("TLumaVISOFogFadeParametersCommand"),
      QStringLiteral("TLumaVISOSceneFadeParametersCommand"),
      QStringLiteral("TLumaVISOSceneCameraFadePositionCommand"),
      QStringLiteral("TLumaVISOSceneCameraFadeRotationCommand"),
      QStringLiteral("TLumaVISOstreamingMEDIAVideoOffsetCommand"),
      QStringLiteral("TLumaVISOObjectRenderTargetClearColorRGBCommand"),
      QStringLiteral("TLumaVISOObjectRenderTargetClearColorACommand"),
      QStringLiteral("TLumaVISOObjectRenderTargetMotionBlurFactorCommand"),
      QStringLiteral("TLumaVISOShaderFadeAllValuesCommand"),
      QStringLiteral("TLumaVISOShaderFadeValueCommand"),
      QStringLiteral("TLumaVISOModifierLoadObjectCommand"),
      QStringLiteral("TLumaVISOModifierFadeEffectFactorCommand"),
      QStringLiteral("TLumaVISOModifierFadeEffectOffsetCommand"),
      QStringLiteral("TLumaVISOModifierFadePositionCommand"),
      QStringLiteral("TLumaVISOModifierFadeScaleCommand"),
      QStringLiteral("TLumaVISOModifierFadeRotationCommand"),
      QStringLiteral("TLumaVISOInteractivitySettingsCommand"),
  };
  return names;
}

// A linear search in registration order; the first class with the name wins. Callers must expect
// nullptr for a class that is not registered.
TCustomCommandClass VisualCommandClassByName(const QString& ClassName) {
  for (TCustomCommandClass c : RegisteredCommandClasses())
    if (c && c->ClassName() == ClassName) return c;
  return nullptr;
}

// Clears and refills the four shared lists. The references returned by the accessors below stay
// good, but iterators or element references held across the making of a track do not.
void BuildVisualTrackClassLists() {
  BuildList(GlobalTrackRowClassNames(), gGlobalOrder, gGlobalClasses);
  BuildList(ObjectTrackRowClassNames(), gObjectOrder, gObjectClasses);
}

const std::vector<TCustomCommandClass>& GlobalTrackSubTrackOrderList() { return gGlobalOrder; }
const std::vector<TCustomCommandClass>& GlobalTrackCommandClassList() { return gGlobalClasses; }
const std::vector<TCustomCommandClass>& ObjectTrackSubTrackOrderList() { return gObjectOrder; }
const std::vector<TCustomCommandClass>& ObjectTrackCommandClassList() { return gObjectClasses; }

void LogVisualTrackMessage(const QString& Text) { LogEntry(Text, true, false, QStringLiteral("lumaVISO track")); }

TLumaVISOContentIcons& LumaVISOContentIcons() {
  static TLumaVISOContentIcons icons;
  return icons;
}

// Fills only slots that are still negative, so an icon number set beforehand survives, and so does
// one set between the making of two tracks.
void AssignDefaultContentIcons() {
  TLumaVISOContentIcons& i = LumaVISOContentIcons();
  auto set = [](int32_t& Slot, int32_t Default) {
    if (Slot < 0) Slot = Default;
  };
  set(i.PictureSlot, 385);
  set(i.RenderTarget, 390);
  set(i.ShaderEffect, 391);
  set(i.AudioStream, 395);
  set(i.VideoStream, 396);
  set(i.VideoStreamWithAudio, 397);
  set(i.ThreeDeeModel, 399);
  set(i.ZPicture, 400);
  set(i.BasicForm, 400);
  set(i.Text, 401);
  set(i.CaptureSource, 402);
  set(i.LiveClockSource, 403);
  set(i.ShaderMask, 404);
}

QString VisualHintNumber(double Value) { return QString::number(Value, 'f', 7); }

// ---- the visual track base -------------------------------------------------------------------------

const TSpurControlClassInfo* TLumaVISOCustomSpurControl::StaticClass() {
  static const TSpurControlClassInfo info(QStringLiteral("TLumaVISOCustomSpurControl"),
                                          TCustomSubTracksSpurControl::StaticClass());
  return &info;
}

TLumaVISOCustomSpurControl::TLumaVISOCustomSpurControl(TMehrSpurControl* AMSControl,
                                                       const TSpurControlClassInfo* AClass)
    : TCustomSubTracksSpurControl(AMSControl, AClass) {
  // Classes installed after start-up take their rows when a track is made.
  BuildVisualTrackClassLists();
  if (AddressField) AddressField->setToolTip(QStringLiteral("Address of displayed lumaVISO device"));
  AssignDefaultContentIcons();
  // The lambda asks the media manager at each call instead of keeping the settings, so it follows
  // a change of the active project. Without a manager or an active project it returns
  // default-constructed settings.
  ProjectSettings = [] {
    TGlobalMediaManager* gmm = GlobalMediaManager.load();
    TProjektSettingsClass* p = gmm ? gmm->GetProjectSettingsOfActiveProject() : nullptr;
    return p ? p->ProjectSettings : TProjectSettings();
  };
  SingleModeActive = [] { return false; };
}

int32_t TLumaVISOCustomSpurControl::UsedCommandListCount(int32_t /*Address*/) {
  return static_cast<int32_t>(CommandClassList().size());
}

// Index counts in the class list without gaps, matching UsedCommandListCount; it is not a
// sub-track row. An index outside the list gives nullptr.
TCommandList* TLumaVISOCustomSpurControl::UsedCommandList(int32_t Index, int32_t Address) {
  const auto& l = CommandClassList();
  if (Index < 0 || Index >= static_cast<int32_t>(l.size())) return nullptr;
  return GetTrackCommandList(l[static_cast<size_t>(Index)], Address, false);
}

bool TLumaVISOCustomSpurControl::ShiftDown() { return LumaVISOKeyState(VK_SHIFT) < 0; }

// The setting is in milliseconds, the result in timeline positions: the 2000 used without a
// settings function becomes 20,000,000.
int64_t TLumaVISOCustomSpurControl::FadeTimePos() const {
  return static_cast<int64_t>(ProjectSettings ? ProjectSettings().ACC_ImageFadeTime : 2000) * kMS;
}

// Fade-in, show time and fade-out together. With a fade time of 2000 and a show time of 5000 this
// is 9000 ms, or 90,000,000 positions. The settings are fetched once so that both values come from
// the same state.
int64_t TLumaVISOCustomSpurControl::PictureLengthPos() const {
  const TProjectSettings s = ProjectSettings ? ProjectSettings() : TProjectSettings();
  return (2 * static_cast<int64_t>(s.ACC_ImageFadeTime) + s.ACC_ImageShowTime) * kMS;
}

QString TLumaVISOCustomSpurControl::ExceptionPrefix() const {
  return QStringLiteral("TLumaVISOCustomSpurControl(Address[") + QString::number(FAddress) + QStringLiteral("]).");
}

// With Rekursiv_Suchen the command and its successors in the list must each be bright, and one
// dark command makes the answer false. A null ACommand skips the loop and counts as bright; a
// command that is not a fade-values command counts as dark.
bool TLumaVISOCustomSpurControl::FadeCommandIsBright(TCustomCommand* ACommand, bool Rekursiv_Suchen) {
  // Walks forward instead of recursing, so a long list cannot exhaust the stack.
  for (TCustomCommand* c = ACommand; c != nullptr;) {
    auto* f = dynamic_cast<TCustomSubTrackFadeValuesCommand*>(c);
    if (!f) return false;
    bool bright = false;
    // One value above zero is enough: (0, 0, 0.2) is bright, (0, 0, 0) is not.
    for (int32_t i = 0; i < f->Num_Values() && !bright; ++i) bright = f->GetValue(i) > 0.0f;
    if (!bright) return false;
    if (!Rekursiv_Suchen) return true;
    c = c->CommandAtRelativePos(1);
  }
  return true;
}

// Tells whether the level left by FadeCommand is still up, so that a command placed after it
// should go down. No command, the ignored command itself or a dark one need no fade down.
bool TLumaVISOCustomSpurControl::FadeCommandNeedsFadeDown(TCustomCommand* FadeCommand, TCustomCommand* IgnoreCommand,
                                                          TCustomCommandClass LoadObjectReferenceCommandClass) {
  if (FadeCommand == nullptr || FadeCommand == IgnoreCommand || !FadeCommandIsBright(FadeCommand, false))
    return false;
  TCustomCommand* next = FadeCommand->CommandAtRelativePos(1);
  TCommandListmanager* store = Store();
  // If a next command exists and no reference object lies between the two starts, the following
  // commands decide: a dark one among them already brings the level down. With an object in
  // between, or no usable successor, the bright command still needs its fade down.
  if (next && next != IgnoreCommand && store &&
      store->NoCommandsInAreaFor(LoadObjectReferenceCommandClass, FadeCommand->Address(), FadeCommand->StartZeit(),
                                 next->StartZeit(), false, nullptr))
    return FadeCommandIsBright(next, true);
  return true;
}

// Gives a new command its length. An object gets the whole picture length; other commands get the
// fade time, then are cut or moved to suit the fade areas of the object they refer to.
// ChangeValues is cleared when the values are settled here, which keeps the caller from
// overwriting them.
void TLumaVISOCustomSpurControl::FitIntoFadeAreas(TCustomCommand* C, bool& ChangeValues) {
  const bool isObject = dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(C) != nullptr ||
                        dynamic_cast<TLumaVISOModifierLoadObjectCommand*>(C) != nullptr;
  if (isObject) {
    C->Setze_Dauer(PictureLengthPos());
    return;
  }
  C->Setze_Dauer(FadeTimePos());
  if (dynamic_cast<TLumaVISOCustomLoadObjectCommand*>(C) && Store()) Store()->UpdateLists(true, false);
  auto* fade = dynamic_cast<TLumaVISOCustomFadeValuesCommand*>(C);
  TLumaVISOObjectLoadObjectCommand* b = nullptr;
  if (fade && fade->FindReferenceLoadObjectCommand(b, -1, false, false, 0, 0) && b) {
    // These two are used as positions on the timeline, not as lengths: where the object's fade-in
    // ends and where its fade-out starts. For an object from 0 to 9000 ms with fades of 2000 ms
    // they stand for 2000 and 7000 ms.
    const int64_t fadeInEnd = b->ASC_Position_MoveStartZeit();
    const int64_t fadeOutStart = b->ASC_Position_MoveDauer();
    const int64_t end = b->GetMaxPosition();
    const int64_t start = C->StartZeit();
    if (start >= fadeOutStart) {
      // In the fade-out area a command that would reach the object's end is cut there and set to
      // its default values. Started at 7500 ms with a length of 2000 ms it would end at 9500, so
      // it becomes 1500 ms long.
      if (start + C->Dauer() >= end) {
        C->Setze_Dauer(end - start);
        for (int32_t i = 0; i < fade->Num_Values(); ++i) fade->SetValue(i, fade->DefaultValue(i));
        ChangeValues = false;
      }
    } else if (start >= fadeInEnd) {
      // Between the fades the command may not run into the fade-out: from 6000 ms with 2000 ms it
      // would end at 8000, so it is cut to 1000 ms. One from 3000 ms keeps its full length.
      if (start + C->Dauer() >= fadeOutStart) C->Setze_Dauer(fadeOutStart - start);
    } else if (start >= b->StartZeit()) {
      // Inside the fade-in area the command runs exactly to the area's end: started at 500 ms it
      // lasts 1500 ms.
      C->Setze_Dauer(fadeInEnd - start);
    } else {
      // Before the object the command becomes a state without duration half a second ahead of the
      // object's start, held at 0 when the object starts earlier than that.
      C->Setze_StartZeit(std::max<int64_t>(0, b->StartZeit() - 500 * kMS));
      C->Setze_Dauer(0);
    }
  } else if (dynamic_cast<TLumaVISOCustomLoadObjectCommand*>(C)) {
    // Reached by the remaining load-object classes when no reference object was found; they take
    // the picture length in place of the fade time set above.
    C->Setze_Dauer(PictureLengthPos());
  }
}

TCustomCommand* TLumaVISOCustomSpurControl::CreateCommandAtPosition(
    TCustomCommandClass AClass, int32_t Address, int64_t Position, bool UndoMerken, bool FirstStepUndoMerken,
    bool AutoCreate, int32_t InsertValuesMode, bool ChangeValues, std::vector<TCustomCommand*>* ListOfCreatedCommands,
    std::vector<TCustomCommand*>* ListOfCreatedCommandsAdditionalCommands) {
  const TSBMModus mode = FMSControl ? FMSControl->SpurBearbeitungsModus() : SBM_Normal;
  const bool objectClass = AClass && (AClass->InheritsFrom(TLumaVISOObjectLoadObjectCommand::StaticClass()) ||
                                      AClass->InheritsFrom(TLumaVISOModifierLoadObjectCommand::StaticClass()));
  // The group and complete modes add fades to existing objects; they never start one.
  if (objectClass && (mode == SBM_InsertSubtrackCommands_Group || mode == SBM_InsertSubtrackCommands_Complete))
    return nullptr;
  TCustomCommand* c = TCustomSubTracksSpurControl::CreateCommandAtPosition(
      AClass, Address, Position, UndoMerken, FirstStepUndoMerken, AutoCreate, InsertValuesMode, ChangeValues,
      ListOfCreatedCommands, ListOfCreatedCommandsAdditionalCommands);
  TCommandListmanager* store = Store();
  if (c && store) {
    // If the access is not held, the sizing and the values are skipped, but the command already
    // made by the inherited method is still returned.
    if (TStoreAccess access(store, true); access.Held()) {
      try {
        // A command that already has a duration keeps it. This must run before the colour step,
        // because it may clear ChangeValues.
        if ((mode == SBM_Normal || mode == SBM_InsertSubTrackCommands_Single) && c->Dauer() <= 0)
          FitIntoFadeAreas(c, ChangeValues);
        if (ChangeValues && InsertValuesMode == 0 && dynamic_cast<TLumaVISOCustomFadeColorValueCommand*>(c)) {
          TCustomCommand* prev = c->CommandAtRelativePos(-1);
          // With no predecessor the command stands in for it and is also the ignored one, so no
          // fade down is needed and the first colour command gets 1. After a bright predecessor
          // with nothing behind the new command the values are 0.
          if (!prev) prev = c;
          const float v =
              FadeCommandNeedsFadeDown(prev, c, TLumaVISOObjectLoadObjectCommand::StaticClass()) ? 0.0f : 1.0f;
          auto* f = static_cast<TLumaVISOCustomFadeColorValueCommand*>(c);
          for (int32_t i = 0; i < f->Num_Values(); ++i) f->SetValue(i, v);
        }
        if (AutoCreate && AClass->SpurControlClass() != TLumaVISOGlobalSpurControl::StaticClass()->Identity())
          AutoCreateAdditionalCommands(c, false, FirstStepUndoMerken, ListOfCreatedCommandsAdditionalCommands);
        c->CheckRecalcCalulatedPositions(true, true);
      } catch (const std::exception& e) {
        LogVisualTrackMessage(ExceptionPrefix() + QStringLiteral("CreateCommandAtPosition exception: ") +
                              QString::fromUtf8(e.what()));
      }
    }
    // Runs after the store access above has gone out of scope.
    if (UndoMerken) store->OwnerServices().CheckProjectLength(false);
  }
  // The inherited creation receives the same list, so the command is added only if it is not there
  // yet.
  if (c && ListOfCreatedCommands &&
      std::find(ListOfCreatedCommands->begin(), ListOfCreatedCommands->end(), c) == ListOfCreatedCommands->end())
    ListOfCreatedCommands->push_back(c);
  // A command that came back on another address or with another class than requested is returned
  // without becoming the store's actual command.
  if (c && (c->Address() != Address || c->ClassType() != AClass)) return c;
  if (store) store->SetActualCommand(c);
  return c;
}

// Completes a new command with its counterparts: an object gets a colour fade-in and fade-out,
// another visual command gets a second one towards the end of its object. Holding Shift suppresses
// this. The result says whether the selection was touched, which can be true even if a creation
// returned null.
bool TLumaVISOCustomSpurControl::AutoCreateAdditionalCommands(TCustomCommand* Reference, bool Undo_Merken,
                                                              bool FirstStep_UndoMerken,
                                                              std::vector<TCustomCommand*>* Created) {
  TCommandListmanager* store = Store();
  if (!Reference || !store || ShiftDown()) return false;
  TStoreAccess access(store, true);
  if (!access.Held()) return false;
  bool marked = false;
  // Selects the reference once, and only when there is something to add or move, so a call that
  // changes nothing leaves the selection alone.
  auto mark = [&] {
    if (marked) return;
    marked = true;
    store->MultiSelect = true;
    store->Select(Reference);
  };
  auto remember = [&](TCustomCommand* C) {
    if (Created && std::find(Created->begin(), Created->end(), C) == Created->end()) Created->push_back(C);
  };
  auto createAt = [&](TCustomCommandClass K, int64_t Pos) {
    return CreateSubtrackCommand(K, Reference->Address(), Pos, false, FirstStep_UndoMerken, false, 0, false);
  };
  try {
    if (auto* b = dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(Reference)) {
      TCustomCommandClass color = VisualCommandClassByName(kObjectColor);
      const int64_t f = FadeTimePos();
      // The pair is made only when the object's whole span is free of colour commands; a single
      // existing one stops both.
      if (color && color->CanCreate() &&
          store->NoCommandsInAreaFor(color, b->Address(), b->StartZeit(), b->GetMaxPosition(), false, nullptr)) {
        mark();
        if (TCustomCommand* in = createAt(color, b->StartZeit())) {
          remember(in);
          in->Setze_Dauer(f);
          if (auto* v = dynamic_cast<TCustomSubTrackFadeValuesCommand*>(in); v && v->AllValuesAreDefault())
            for (int32_t i = 0; i < 3; ++i) v->SetValue(i, 1.0f);
          // The object's own fade-in time is set to the length of the command just made, as the
          // fade-out time is below, so that object and colour commands agree.
          b->SetASCTime_MoveStartZeit(f);
          in->Refresh();
        }
        // The fade-out ends with the object: from 0 to 9000 ms with a fade of 2000 ms it starts at
        // 7000 ms. Its values stay as created.
        if (TCustomCommand* out = createAt(color, b->GetMaxPosition() - f)) {
          remember(out);
          out->Setze_Dauer(f);
          b->SetASCTime_MoveDauer(f);
          out->Refresh();
        }
      }
    } else if (!dynamic_cast<TLumaVISOCustomLoadObjectCommand*>(Reference)) {
      auto* fade = dynamic_cast<TLumaVISOCustomFadeValuesCommand*>(Reference);
      TLumaVISOObjectLoadObjectCommand* b = nullptr;
      if (fade && fade->FindReferenceLoadObjectCommand(b, -1, false, false, 0, 0) && b) {
        TCustomCommandClass k = Reference->ClassType();
        if (Reference->StartZeit() < b->StartZeit()) {
          TCustomCommand* prev = Reference->CommandAtRelativePos(-1);
          // The command is moved only if no other of its class lies in the stretch before the
          // object and its predecessor does not reach into that stretch.
          if (store->NoCommandsInAreaFor(k, FAddress, b->GetMinPosition(), b->StartZeit(), true, Reference) &&
              !(prev && prev->GetMaxPosition() >= b->GetMinPosition())) {
            mark();
            const int64_t t = b->StartZeit() - 500 * kMS;
            // Less than half a second ahead it is moved onto the object's start; otherwise it goes
            // to the half-second mark with no duration. For an object at 10 s, a command at 9.7 s
            // moves to 10 s and one at 9.2 s to 9.5 s.
            if (Reference->StartZeit() > t) {
              Reference->Setze_StartZeit(b->StartZeit());
            } else {
              Reference->Setze_StartZeit(std::max<int64_t>(0, t));
              Reference->Setze_Dauer(0);
              SetMausPosXToBasePos(std::max<int64_t>(0, t), true);
            }
          }
        }
        TCustomCommand* next = Reference->CommandAtRelativePos(1);
        // A closing command is added only if this one ends within the object and no later one of
        // the list starts before or at the object's end.
        if (Reference->GetMaxPosition() <= b->GetMaxPosition() && (!next || next->StartZeit() > b->GetMaxPosition())) {
          mark();
          int64_t p = b->GetMaxPosition();
          int64_t d = 0;
          // Colour and alpha get a real fade-out, starting no earlier than the reference ends and
          // cut at the object's end. With the fade-out from 7000 to 9000 ms and a reference ending
          // at 8000, it starts at 8000 and lasts 1000 ms. Other classes get a command without
          // duration at the object's end.
          if (IsClass(Reference, kObjectColor) || IsClass(Reference, kObjectAlpha)) {
            p = std::max(b->ASC_Position_MoveDauer(), Reference->GetMaxPosition());
            d = b->ASCTime_MoveDauer();
            if (p + d > b->GetMaxPosition()) d = b->GetMaxPosition() - p;
          }
          if (TCustomCommand* n = createAt(k, p)) {
            remember(n);
            n->Setze_Dauer(std::max<int64_t>(0, d));
            store->Select(n);
            n->Refresh();
          }
        }
      }
    }
  } catch (const std::exception& e) {
    LogVisualTrackMessage(ExceptionPrefix() + QStringLiteral("AutoCreateAdditionalCommands exception: ") +
                          QString::fromUtf8(e.what()));
  }
  if (marked && Undo_Merken) {
    // The made commands count as not there before the step.
    TUndoStep step(store, QStringLiteral("lumaVISO-track: Autocreate additional commands"), true);
  }
  return marked;
}

// Groups the object's fade-in with colour commands on object tracks that lie in the same fade-in
// time and hold default values. The previous selection is lost once the access is held, whatever
// the result, because the group is built from the selection.
bool TLumaVISOCustomSpurControl::AutoGroupFadeCommandsOf(TCustomCommand* ReferenceCommand) {
  auto* ref = dynamic_cast<TLumaVISOObjectLoadObjectCommand*>(ReferenceCommand);
  TCommandListmanager* store = Store();
  TCustomCommandClass color = VisualCommandClassByName(kObjectColor);
  if (!ref || !store || !color || !FMSControl) return false;
  TStoreAccess access(store, true);
  if (!access.Held()) return false;
  store->UpdateLists(false, false);
  store->UnSelectAll();
  store->MultiSelect = true;
  auto fadeInOf = [&](int32_t Address, bool DefaultsOnly) -> TCustomCommand* {
    TCommandList* l = store->GetCommandList(color, Address, false);
    if (!l) return nullptr;
    const int32_t i = l->IndexOfFirstCommandBehindPosition(ref->StartZeit());
    TCustomCommand* c = i >= 0 ? l->GetCommand(i) : nullptr;
    // The command must touch the fade-in: for an object at 10 s with a fade-in of 2 s, one
    // starting at 11 s counts, one starting at 12.5 s or ending before 10 s does not.
    if (!c || c->GetMaxPosition() < ref->StartZeit() || c->StartZeit() > ref->StartZeit() + ref->ASCTime_MoveStartZeit())
      return nullptr;
    auto* v = dynamic_cast<TCustomSubTrackFadeValuesCommand*>(c);
    if (DefaultsOnly && !(v && v->AllValuesAreDefault())) return nullptr;
    return c;
  };
  bool found = false;
  if (TCustomCommand* own = fadeInOf(ref->Address(), false)) {
    store->Select(own);
    TFindTrackData data;
    for (TCustomSpurControl* t = FMSControl->FindFirstTrack(this, TLumaVISOObjectSpurControl::StaticClass()->Identity(),
                                                            data, false, true, true, false);
         t != nullptr; t = FMSControl->FindNextTrack(data, false))
      if (TCustomCommand* other = fadeInOf(t->FAddress, true)) {
        store->Select(other);
        found = true;
      }
    // Without a partner from the search no group is built and the result is false.
    if (found) store->BuildGroup(false);
  }
  store->UnSelectAll();
  return found;
}

// When the access is not held the answer is nullptr, the same as for a spot without a command, so
// the drag handlers below treat both as no target.
TCustomCommand* TLumaVISOCustomSpurControl::FindAnyCommandAtPos(const QPoint& P, int32_t PixelTolerance) {
  TStoreAccess access(Store(), false);
  if (!access.Held()) return nullptr;
  return TCustomSubTracksSpurControl::FindAnyCommandAtPos(P, PixelTolerance);
}

void TLumaVISOCustomSpurControl::AssignCurveToCommands(TCustomCommand* ACommand, const QString& CurveFileName) {
  if (!dynamic_cast<TLumaVISOCustomFadeValuesCommand*>(ACommand)) return;
  TCommandListmanager* store = Store();
  // Optional so that the step can be ended by hand before the window is raised.
  std::optional<TUndoStep> step;
  if (FMSControl) step.emplace(store, QStringLiteral("lumaVISO-track: Assign curve to selected commands"));
  // An unselected command, single mode or a missing store limits the change to this command.
  // Otherwise the whole selection gets the curve, and selected commands of other kinds are passed
  // over.
  if (!ACommand->Selected() || (SingleModeActive && SingleModeActive()) || !store) {
    static_cast<TLumaVISOCustomFadeValuesCommand*>(ACommand)->SetCurveName(CurveFileName);
    ACommand->Refresh();
  } else {
    for (int32_t i = 0; i < store->SelectedCommandsCount(); ++i)
      if (auto* f = dynamic_cast<TLumaVISOCustomFadeValuesCommand*>(store->GetSelectedCommands(i))) {
        f->SetCurveName(CurveFileName);
        f->Refresh();
      }
  }
  step.reset();
  if (QWidget* w = window()) w->raise();
}

namespace {

// Web addresses and other non-local entries are left out; missing data or data without URLs gives
// an empty list.
QStringList DroppedLocalFiles(const QMimeData* Source) {
  QStringList files;
  if (!Source || !Source->hasUrls()) return files;
  for (const QUrl& u : Source->urls())
    if (u.isLocalFile()) files << u.toLocalFile();
  return files;
}

}  // namespace

// Applies the same conditions as DragDropEvent: the inherited handling goes first, editing must
// not be locked, and a visual command must lie within the tolerance. An exception is logged and
// answered with false.
bool TLumaVISOCustomSpurControl::DragOverEvent(QObject* Sender, const QMimeData* Source, int32_t X, int32_t Y) {
  try {
    if (TCustomSubTracksSpurControl::DragOverEvent(Sender, Source, X, Y)) return true;
    if (!FMSControl || FMSControl->EditingLocked()) return false;
    if (!dynamic_cast<TLumaVISOCustomFadeValuesCommand*>(FindAnyCommandAtPos(QPoint(X, Y), 10))) return false;
    for (const QString& f : DroppedLocalFiles(Source))
      if (f.endsWith(QStringLiteral(".CRV"), Qt::CaseInsensitive)) return true;
  } catch (const std::exception& e) {
    LogVisualTrackMessage(ExceptionPrefix() + QStringLiteral("DragOverEvent exception: ") + QString::fromUtf8(e.what()));
  }
  return false;
}

// Only the first curve file that meets a visual command is used, since the method returns right
// after assigning it; further files in the same drop are ignored. The ending is matched in either
// case, so "ramp.crv" works too.
bool TLumaVISOCustomSpurControl::DragDropEvent(QObject* Sender, const QMimeData* Source, int32_t X, int32_t Y) {
  try {
    if (TCustomSubTracksSpurControl::DragDropEvent(Sender, Source, X, Y)) return true;
    if (!FMSControl || FMSControl->EditingLocked()) return false;
    for (const QString& f : DroppedLocalFiles(Source)) {
      if (!f.endsWith(QStringLiteral(".CRV"), Qt::CaseInsensitive)) continue;
      TCustomCommand* c = FindAnyCommandAtPos(QPoint(X, Y), 10);
      if (!dynamic_cast<TLumaVISOCustomFadeValuesCommand*>(c)) continue;
      AssignCurveToCommands(c, f);
      return true;
    }
  } catch (const std::exception& e) {
    LogVisualTrackMessage(ExceptionPrefix() + QStringLiteral("DragDropEvent exception: ") + QString::fromUtf8(e.what()));
  }
  return false;
}

void TLumaVISOCustomSpurControl::SpurBearbeitungsModusChanged() {
  if (!FMSControl) return;
  const TSBMModus mode = FMSControl->SpurBearbeitungsModus();
  if (mode == SBM_InsertSubTrackCommands_Single || mode == SBM_InsertSubtrackCommands_Group ||
      mode == SBM_InsertSubtrackCommands_Complete)
    SetDefaultCursor(EditModeDescriptions(mode).Cursor);
  else
    TCustomSubTracksSpurControl::SpurBearbeitungsModusChanged();
}

void TLumaVISOCustomSpurControl::SetTrackSelected(bool Value) {
  TCustomSubTracksSpurControl::SetTrackSelected(Value);
  // The device is called only when its state differs, so repeating the same selection does not
  // reach it again.
  if (TCustom_Device* d = Device(); d && d->GetSelected() != Value) d->SetSelected(Value);
}

void TLumaVISOCustomSpurControl::Enable_Track(bool Value) {
  TCustom_Device* d = Device();
  // Must be read before SetEnabled; afterwards device and Value would normally agree and the
  // status update at the end would be missed.
  const bool changed = d && d->GetEnabled() != Value;
  if (d) d->SetEnabled(Value);
  TCustomSubTracksSpurControl::Enable_Track(Value);
  // Comes after the device and the inherited track have been set, because the glyph is taken from
  // GetTrackEnabled, which reads the device first.
  ShowEnabledGlyph();
  if (changed) LANGroupHook().ForceUpdateDevicesONOFFStatus();
}

bool TLumaVISOCustomSpurControl::GetTrackEnabled() const {
  TCustom_Device* d = Device();
  return d ? d->GetEnabled() : TCustomSubTracksSpurControl::GetTrackEnabled();
}

void TLumaVISOCustomSpurControl::ShowEnabledGlyph() {
  if (!EnabledButton) return;
  const bool enabled = GetTrackEnabled();
  EnabledButton->setChecked(enabled);
  // The button's property holds the glyph shown, so the icon is only exchanged on a change.
  const QVariant shown = EnabledButton->property("GlyphShown");
  // On the first call the property is unset and the variant invalid, so the icon is set whatever
  // the state is.
  if (shown.isValid() && shown.toBool() == enabled) return;
  EnabledButton->setProperty("GlyphShown", enabled);
  EnabledButton->setIcon(
      QIcon(QPixmap::fromImage(enabled ? TrackGraphics().Glyph_Enabled : TrackGraphics().Glyph_Disabled)));
}

bool TLumaVISOCustomSpurControl::InVisiblePartOfTimeline() const {
  const QWidget* area = FSpurPanel != nullptr ? FSpurPanel->parentWidget() : nullptr;
  // geometry() is given in the parent's coordinates and rect() is the parent's own area, so the
  // two can be compared directly. One shared pixel is enough; a panel scrolled fully out gives
  // false.
  return area != nullptr && FSpurPanel->geometry().intersects(area->rect());
}
