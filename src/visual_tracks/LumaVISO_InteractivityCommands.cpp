/*
 * Implements three track commands: one carrying a capture-input command list, one carrying nine
 * datasets of interactivity values and limits, and one for audio volume. Each publishes a single
 * static class object, through which its type is identified. The first two store their extra data
 * after the base class's data, and reading follows the same order. CalcInteractivityLimits joins
 * the rest of the interactivity part: it picks the command at a position, fades each kind of value
 * into the device's live values, and hands markup to the web commands when something changed. A
 * thread-local kind selector tells GetValue which dataset the fading is about.
 */
#include "visual_tracks/LumaVISO_InteractivityCommands.h"

#include "audio/WaveMixer.h"
#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Settings.h"
#include "platform/HookSlot.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"
#include "timeline/MehrSpur_Component_SpurControl.h"
#include "visual/Custom_Device.h"
#include "visual/LumaVISO_ObjectDevice.h"
#include "visual/QMT_InteractivityManagementClasses_CaptureInput.h"
#include "visual/QMT_InteractivityManagementClasses_CaptureMotion.h"
#include "visual/QMT_InteractivityManagementClasses_ValueClass.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"
#include "visual_tracks/LumaVISO_WebCommands.h"

#include <QPainter>

#include <atomic>

// ---- web commands ---------------------------------------------------------------------------

namespace {
THookSlot<IVisualTracksWebCommands> gWebCommands{"VisualTracksWebCommands"};
}  // namespace

void SetVisualTracksWebCommands(IVisualTracksWebCommands* Hook) { gWebCommands.Set(Hook); }
IVisualTracksWebCommands& VisualTracksWebCommands() { return gWebCommands.Get(); }

// ---- class objects --------------------------------------------------------------------------

namespace {

// Adds a theme number to whichever class-info base is given, so commands with different bases
// share one implementation. Each class is compatible only with itself, and the theme is reported
// for GroupMode 1 alone: the interactivity settings answer 11 there and 0 for other modes.
template <class TBase>
class TOwnClassInfo : public TBase {
 public:
  TOwnClassInfo(QString AName, TCustomCommandClass AParent, int32_t AID, QString ACommandName, int32_t ATheme,
                bool AGlobal = false)
      : TBase(std::move(AName), AParent, AID, std::move(ACommandName), AGlobal), FTheme(ATheme) {}
  TCustomCommandClass CompatibleParamsCommandClass() const override { return this; }
  int32_t BelongsToSubtrackTheme_ID(int32_t GroupMode) const override { return GroupMode == 1 ? FTheme : 0; }

 private:
  int32_t FTheme;
};

// Null means that no replacement was set and the global manager is used.
std::atomic<TQMT_CaptureInputCommandsManager*> gCaptureManager{nullptr};
TQMT_CaptureInputCommandsManager& CaptureManager() {
  TQMT_CaptureInputCommandsManager* m = gCaptureManager.load();
  return m != nullptr ? *m : GlobalCaptureInputCommandsManager();
}

}  // namespace

// ---- capture-input rules --------------------------------------------------------------------

TCustomCommandClass TLumaVISOGlobalSetCaptureCommandsCommand::StaticClass() {
  // A function-local static is built once, on the first call, even with several threads. Its
  // address stays the same afterwards, which matters because the pointer itself stands for the
  // class.
  static const TFadeValuesCommandClassInfoOf<TLumaVISOGlobalSetCaptureCommandsCommand,
                                             TOwnClassInfo<TLumaVISOCustomSetParametersCommandClassInfo>>
      info(QStringLiteral("TLumaVISOGlobalSetCaptureCommandsCommand"), TLumaVISOCustomSetParametersCommand::StaticClass(),
           devclass::GlobalSetCaptureCommands, QStringLiteral("Global: Capture-input commands"), 0, true);
  return &info;
}

// Affects only commands constructed later; existing ones keep the manager they took in their
// constructor.
void TLumaVISOGlobalSetCaptureCommandsCommand::SetCaptureInputCommandsManager(TQMT_CaptureInputCommandsManager* M) {
  gCaptureManager.store(M);
}

// The list is created through FManager, so FManager has to be declared before
// FCaptureInputCommandList in the class: members are initialised in declaration order, not in the
// order written here.
TLumaVISOGlobalSetCaptureCommandsCommand::TLumaVISOGlobalSetCaptureCommandsCommand()
    : FManager(&CaptureManager()), FCaptureInputCommandList(FManager->CommandList_Create()) {}

TLumaVISOGlobalSetCaptureCommandsCommand::~TLumaVISOGlobalSetCaptureCommandsCommand() {
  // Uses the remembered manager rather than the current one, so the list goes back to where it was
  // created even if the manager was exchanged in between.
  FManager->CommandList_Delete(FCaptureInputCommandList);
}

// The list follows the base data under the same S; LoadData reads in this order.
void TLumaVISOGlobalSetCaptureCommandsCommand::WriteData(TSectionItemDatei& F, const QString& S) {
  TCustomSubTrackFadeValuesCommand::WriteData(F, S);
  FCaptureInputCommandList->WriteData(F, S);
}

void TLumaVISOGlobalSetCaptureCommandsCommand::LoadData(TSectionItemDatei& F, const QString& S) {
  TLumaVISOCustomSetParametersCommand::LoadData(F, S);
  FCaptureInputCommandList->LoadData(F, S);
}

// The list comes after the base data, and BinaryReadData takes the two in the same sequence.
// Change both methods together, or stored data no longer lines up.
void TLumaVISOGlobalSetCaptureCommandsCommand::BinaryWriteData(TQMTFileStream& D) {
  TCustomSubTrackFadeValuesCommand::BinaryWriteData(D);
  FCaptureInputCommandList->BinaryWriteData(D);
}

void TLumaVISOGlobalSetCaptureCommandsCommand::BinaryReadData(TQMTFileStream& D) {
  TCustomSubTrackFadeValuesCommand::BinaryReadData(D);
  FCaptureInputCommandList->BinaryReadData(D);
}

void TLumaVISOGlobalSetCaptureCommandsCommand::LoadReferenceDataFromCommand(TCustomCommand* ACommand, bool Also_Dauer) {
  TCustomSubTrackFadeValuesCommand::LoadReferenceDataFromCommand(ACommand, Also_Dauer);
}

QString TLumaVISOGlobalSetCaptureCommandsCommand::GetModeDescription(TMehrSpurmodus AMode,
                                                                     TGetModeDescriptionLevels Level) {
  return TCustomSubTrackFadeValuesCommand::GetModeDescription(AMode, Level);
}

// ---- interactivity settings -----------------------------------------------------------------

namespace {

// Dataset number -> kind (field order differs from the kind numbers at rotation and scaling).
constexpr TQMT_InteractivityValueClassType kDataSetKinds[9] = {
    ivct_Object_RGB, ivct_Object_A,       ivct_Object_Position, ivct_Object_Scaling, ivct_Object_Rotation,
    ivct_Mask_Position, ivct_Mask_Scaling, ivct_Mask_Rotation,  ivct_Shader};

// Each thread has its own selector, so calculations running in parallel do not switch each other's
// dataset. It starts at 0, so GetValue outside a scope works on kind 0.
thread_local int32_t tKindSelector = 0;

// Attribute values reach browsers: project texts must not be able to open or close markup.
QString AttributeEscaped(const QString& Text) {
  // The Qt function leaves the apostrophe alone, but DatasetMarkup puts its attributes in single
  // quotes. The replacement runs second so that the ampersand it inserts is not escaped again.
  return Text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}
// The general number form of the single-precision value widened to double.
QString LimitText(float V) { return FloatToStrFixedSettings(double(V)); }

}  // namespace

// Saves the previous kind, so scopes can be nested: with kind 3 opened inside kind 5, the end of
// the inner scope brings back 5. A scope must end on the thread that opened it, since the selector
// is per thread.
TInteractivityKindScope::TInteractivityKindScope(int32_t Kind) : FPrevious(tKindSelector) { tKindSelector = Kind; }
TInteractivityKindScope::~TInteractivityKindScope() { tKindSelector = FPrevious; }
int32_t TInteractivityKindScope::Current() { return tKindSelector; }

TCustomCommandClass TLumaVISOInteractivitySettingsCommand::StaticClass() {
  static const TFadeValuesCommandClassInfoOf<TLumaVISOInteractivitySettingsCommand,
                                             TOwnClassInfo<TLumaVISOCustomFadeValuesCommandClassInfo>>
      info(QStringLiteral("TLumaVISOInteractivitySettingsCommand"), TLumaVISOCustomFadeValuesCommand::StaticClass(), 190,
           QStringLiteral("Interactivity: settings"), 11);
  return &info;
}

// Fills every slot, which is why the loops over FDataSets use the pointers without a test. The
// table order also becomes the order in which the datasets are written and read, so reordering
// kDataSetKinds changes the stored layout.
TLumaVISOInteractivitySettingsCommand::TLumaVISOInteractivitySettingsCommand() {
  for (int32_t i = 0; i < DataSetCount; ++i)
    FDataSets[size_t(i)] = std::make_unique<TQMT_InteractivityCommandSettingsDataset>(
        kDataSetKinds[i], DefaultInteractivityValue(kDataSetKinds[i]));
}

// Takes the dataset number, not the kind. The two differ for some entries; use DataSetOfKind when
// a kind is at hand.
TQMT_InteractivityCommandSettingsDataset* TLumaVISOInteractivitySettingsCommand::GetDataSet(int32_t Nr) const {
  return Nr >= 0 && Nr < DataSetCount ? FDataSets[size_t(Nr)].get() : nullptr;
}

// Searches the table because number and kind cannot be exchanged: ivct_Object_Rotation, for
// example, is found at number 4. A kind missing from the table gives nullptr.
TQMT_InteractivityCommandSettingsDataset* TLumaVISOInteractivitySettingsCommand::DataSetOfKind(int32_t Kind) const {
  for (int32_t i = 0; i < DataSetCount; ++i)
    if (kDataSetKinds[i] == Kind) return FDataSets[size_t(i)].get();
  return nullptr;
}

// The same Index means a different value depending on the open TInteractivityKindScope. This lets
// one command serve fade calculations for nine separate value sets. An unknown kind reads as 0.
float TLumaVISOInteractivitySettingsCommand::GetValue(int32_t Index) const {
  const TQMT_InteractivityCommandSettingsDataset* d = DataSetOfKind(tKindSelector);
  return d != nullptr ? d->Value(Index) : 0.0f;
}

// Looks at all nine datasets whatever kind is selected, unlike GetValue.
bool TLumaVISOInteractivitySettingsCommand::AllValuesAreDefault() const {
  for (const auto& d : FDataSets)
    if (!d->AllValuesAreDefault()) return false;
  return true;
}

void TLumaVISOInteractivitySettingsCommand::WriteData(TSectionItemDatei& F, const QString& S) {
  TCustomSubTrackFadeValuesCommand::WriteData(F, S);
  for (const auto& d : FDataSets) d->WriteData(F, S);
}

void TLumaVISOInteractivitySettingsCommand::LoadData(TSectionItemDatei& F, const QString& S) {
  TLumaVISOCustomFadeValuesCommand::LoadData(F, S);
  for (const auto& d : FDataSets) d->LoadData(F, S);
}

// Writes the base data, then the nine datasets in table order with no count in front.
// BinaryReadData relies on exactly this sequence.
void TLumaVISOInteractivitySettingsCommand::BinaryWriteData(TQMTFileStream& D) {
  TCustomSubTrackFadeValuesCommand::BinaryWriteData(D);
  for (const auto& d : FDataSets) d->BinaryWriteData(D);
}

void TLumaVISOInteractivitySettingsCommand::BinaryReadData(TQMTFileStream& D) {
  TCustomSubTrackFadeValuesCommand::BinaryReadData(D);
  for (const auto& d : FDataSets) d->BinaryReadData(D);
}

QString TLumaVISOInteractivitySettingsCommand::GetModeDescription(TMehrSpurmodus AMode,
                                                                  TGetModeDescriptionLevels Level) {
  if (AMode == 0) return QString();
  QString s;
  // Asks the base for one level at a time, so the parts come out as first, middle, last, and
  // levels not in the set add nothing.
  for (TGetModeDescriptionLevel l : {gmdlFirst, gmdlMiddle, gmdlLast})
    if (GmdlIn(Level, l)) s += TCustomSubTrackFadeValuesCommand::GetModeDescription(AMode, GmdlSet(l));
  return s;
}

QString TLumaVISOInteractivitySettingsCommand::DatasetMarkup(const TQMT_InteractivityCommandSettingsDataset& D) {
  // Index -1 asks about the dataset as a whole; if that is not unlocked, the dataset contributes
  // no markup at all.
  if (!D.Limits_Unlocked(-1)) return QString();
  QString m = QStringLiteral("<Command Type='") + AttributeEscaped(D.CommandDesc()) + QStringLiteral("'>");
  if (!D.DatasetDescription().isEmpty())
    m += QStringLiteral("<Description='") + AttributeEscaped(D.DatasetDescription()) + QStringLiteral("'>");
  for (int32_t i = 0; i < D.LimitsCount(); ++i) {
    // Locked channels are skipped but the numbering is kept: with channels 0 and 2 unlocked, the
    // output names 0 and 2, not 0 and 1.
    if (!D.Limits_Unlocked(i)) continue;
    m += QStringLiteral("<Channel='") + QString::number(i) + QLatin1Char('\'');
    if (const QString desc = D.Limit_Description(i); !desc.isEmpty())
      m += QStringLiteral(" Description='") + AttributeEscaped(desc) + QLatin1Char('\'');
    m += QStringLiteral(" Limit_Min='") + LimitText(D.Limit_Min(i)) + QStringLiteral("' Limit_Max='") +
         LimitText(D.Limit_Max(i)) + QStringLiteral("'>");
  }
  return m + QStringLiteral("</Command>");
}

namespace {
// Leaves the web commands on every way out.
class TWebCommandsAccess {
 public:
  // Enter and leave are paired by lifetime, so the early return in CalcInteractivityLimits also
  // leaves. Copying is deleted because a copy would leave a second time.
  explicit TWebCommandsAccess(IVisualTracksWebCommands& W) : FW(W) { FW.Access_Enter(); }
  ~TWebCommandsAccess() { FW.Access_Leave(); }
  TWebCommandsAccess(const TWebCommandsAccess&) = delete;
  TWebCommandsAccess& operator=(const TWebCommandsAccess&) = delete;

 private:
  IVisualTracksWebCommands& FW;
};
}  // namespace

// Works for one device address. The Actual_ reference parameters are the caller's memory of the
// previous call: they are compared to detect a change and rewritten at the end, so the caller must
// pass the same variables again for the same address.
void TLumaVISOInteractivitySettingsCommand::CalcInteractivityLimits(
    int32_t Address, int64_t APosition, const TCustomCommand* Actual_LoadObjectCommand,
    const TCustomCommand*& Actual_InteractivityLimitsLoadObjectCommand,
    const TCustomCommand*& Actual_InteractivityLimitsCommand, bool& Actual_InteractivityLimitsCommand_LocatorWithin,
    int32_t& Actual_WebCommandsLastChangedTag, bool* ObjectDeviceChanged, bool* MaskDeviceChanged) {
  TCommandListmanager* store = VisualDevicesCommandStore();
  TCommandList* list = store != nullptr ? store->GetCommandList(StaticClass(), Address, false) : nullptr;
  // Returns before the web commands are entered, with the caller's memory and the live values
  // untouched.
  if (list == nullptr) return;
  IVisualTracksWebCommands& web = VisualTracksWebCommands();
  TWebCommandsAccess access(web);
  const QString id = QStringLiteral("D[") + QString::number(Address) + QLatin1Char(']');
  const int32_t index = list->IndexOfLastCommandInPosition(APosition, -1);
  // A null entry or one of another type leaves command null, which the code below treats as "no
  // settings here".
  auto* command = dynamic_cast<TLumaVISOInteractivitySettingsCommand*>(list->GetCommand(index));
  const bool within = command != nullptr && command->GetMinPosition() <= APosition;
  // The within flag counts as well, so a different answer for the same command also publishes
  // again.
  const bool changed = Actual_LoadObjectCommand != Actual_InteractivityLimitsLoadObjectCommand ||
                       command != Actual_InteractivityLimitsCommand ||
                       within != Actual_InteractivityLimitsCommand_LocatorWithin;
  QString markup;
  // Without a command the live values keep the calculation type they already have.
  if (command != nullptr) {
    // The calculation types of the object kinds and the shader; the mask kinds keep theirs.
    for (int32_t kind : {ivct_Object_RGB, ivct_Object_A, ivct_Object_Position, ivct_Object_Rotation,
                         ivct_Object_Scaling, ivct_Shader})
      if (TQMT_InteractivityValueClass* v = FindInteractivityValue(kind, Address))
        v->SetCalculationType(command->DataSetOfKind(kind)->CalculationType());
  }
  // The loop runs over kinds, not dataset numbers, and DataSetOfKind is dereferenced below. The
  // kinds must therefore be exactly 0 to DataSetCount - 1, each present in kDataSetKinds. Fading
  // happens on every call, while markup is collected only after a change.
  for (int32_t kind = 0; kind < DataSetCount; ++kind) {
    // Has to be open before CalcSubTrackFadeValueAt, so that GetValue answers from the dataset of
    // this kind.
    TInteractivityKindScope selection(kind);
    const TQMT_InteractivityValueClass* def = DefaultInteractivityValue(kind);
    TQMT_InteractivityValueClass* target = FindInteractivityValue(kind, Address);
    if (def != nullptr && target != nullptr) {
      const bool mask = kind == ivct_Mask_Position || kind == ivct_Mask_Rotation || kind == ivct_Mask_Scaling;
      bool* report = mask ? MaskDeviceChanged : ObjectDeviceChanged;
      // The smaller count keeps the calculation inside both arrays: 3 defaults and 4 live values
      // give n = 3.
      const int32_t n = std::min(const_cast<TQMT_InteractivityValueClass*>(def)->Num_AValues(), target->Num_AValues());
      CalcSubTrackFadeValueAt(list, APosition, target->AValue0(),
                              const_cast<TQMT_InteractivityValueClass*>(def)->AValue0(), n, 0, report);
    }
    if (command != nullptr && changed) markup += DatasetMarkup(*command->DataSetOfKind(kind));
  }
  // With nothing changed, the device markup, the web commands and the caller's change tag stay as
  // they are; only the faded values and calculation types have been updated.
  if (!changed) return;
  const QString comment = command != nullptr ? command->Comment() : QString();
  // Also reached when the command has gone: markup and comment are then empty, and they replace
  // what was published before.
  if (auto* device = dynamic_cast<TLumaVISO_ObjectDevice*>(VisualTracksObjectDevices().ObjectDevice(Address)))
    device->SetORV_WEB_Server_Command_Commands(markup);
  Actual_WebCommandsLastChangedTag = web.AddOrUpdateCommandsForObjectByID(id, markup, comment);
  // Stored last, since the comparison above needs the old values. These pointers are only compared
  // in this method, not followed.
  Actual_InteractivityLimitsLoadObjectCommand = Actual_LoadObjectCommand;
  Actual_InteractivityLimitsCommand = command;
  Actual_InteractivityLimitsCommand_LocatorWithin = within;
}

// ---- audio volume ---------------------------------------------------------------------------

TCustomCommandClass TLumaVISOAudioVolumeCommand::StaticClass() {
  static const TFadeValuesCommandClassInfoOf<TLumaVISOAudioVolumeCommand,
                                             TOwnClassInfo<TLumaVISOCustomFadeValuesCommandClassInfo>>
      info(QStringLiteral("TLumaVISOAudioVolumeCommand"), TLumaVISOCustomFadeValuesCommand::StaticClass(), 200,
           QStringLiteral("Audio: volume"), 1);
  return &info;
}

int32_t TLumaVISOAudioVolumeCommand::Used_Num_Values() const {
  const TWaveMixer* m = GlobalWaveMixer();
  // Without a mixer two channels are assumed. The clamp keeps at least one value in use and no
  // more than Channels: a mixer reporting 0 channels gives 1.
  return std::clamp(m != nullptr ? m->Settings().Channels : 2, 1, Channels);
}

void TLumaVISOAudioVolumeCommand::Paint(TCustomSpurControl* SpurControl, int32_t Ebene, QPainter* SpurGraph) {
  if (SpurControl == nullptr || SpurGraph == nullptr || CommandDeleted()) return;
  int32_t top = 0, bottom = 0;
  // Outside a shown subtrack the base class paints the command, for whatever Ebene was passed; the
  // drawing below is for Ebene 0 only.
  if (!VisualSubTrackShown(this, SpurControl, top, bottom)) {
    TLumaVISOCustomFadeValuesCommand::Paint(SpurControl, Ebene, SpurGraph);
    return;
  }
  if (Ebene != 0) return;
  ISpurControlHook& track = SpurControlHook();
  const int32_t x1 = track.PositionToPixel(SpurControl, StartZeit(), false);
  const int32_t x2 = track.PositionToPixel(SpurControl, StartZeit() + Dauer(), false);
  SpurGraph->save();
  SpurGraph->setRenderHint(QPainter::Antialiasing, false);
  // Pen width 0 is a cosmetic pen, one pixel wide at any scale; with antialiasing off the frame
  // stays sharp.
  SpurGraph->setPen(QPen(VisualCommandColor(this), 0));
  SpurGraph->setBrush(Qt::NoBrush);
  // A command too short for the current zoom has both ends on the same pixel and is drawn as a
  // vertical line, so it remains visible. The 3-pixel margin turns a subtrack from 20 to 40 into a
  // frame from 23 to 37.
  if (x2 > x1)
    SpurGraph->drawRect(QRect(QPoint(x1, top + 3), QPoint(x2, bottom - 3)));
  else
    SpurGraph->drawLine(x1, top + 3, x1, bottom - 3);
  // Restored before the base class paints, so its drawing does not inherit this pen, brush or
  // hint.
  SpurGraph->restore();
  // Being selected is not enough: the base painting is added only for the one command that its
  // list manager holds as the actual one.
  if (Selected() && ParentCommandListManager() != nullptr &&
      ParentCommandListManager()->ActualCommand() == this)
    TCustomSubTrackFadeValuesCommand::Paint(SpurControl, Ebene, SpurGraph);
  // The maximum keeps the rectangle from having its right edge left of its start when x2 falls
  // below x1.
  PaintAfterPaint(SpurControl, TRect{x1, top + 3, std::max(x1, x2), bottom - 3}, SpurGraph);
}
