// The global track and the object track.

#include "visual_tracks/LumaVISO_SpurControls.h"

#include "audio/WaveMixer.h"
#include "audio/XAudio2_Manager.h"
#include "audio_tracks/AudioSamplePeakDataViewer.h"
#include "core/Globale_Definitionen_Text.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "core/Globale_Definitionen_Threads.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "render/objects/QMT_Bitmap.h"
#include "render/shaders/QMT_D3D12_Shader_Manager.h"
#include "platform/Win32_Types.h"
#include "playback/MehrspurEditor_Interfaces.h"
#include "timeline/MehrSpur_Component.h"
#include "ui/ORVDialogMessage.h"
#include "visual/Custom_Device.h"
#include "visual/LumaVISO_GlobalDevice.h"
#include "visual/LumaVISO_ObjectDevice.h"
#include "visual_tracks/LumaVISO_LoadObjectCommand.h"
#include "visual_tracks/LumaVISO_MediaThumbnail.h"
#include "visual_tracks/LumaVISO_ObjectTrackReadouts.h"
#include "visual/LumaVISO_Manager.h"
#include "visual_tracks/LumaVISO_ShaderCommands.h"
#include "render/shaders/QMT_D3D12_Shader_Parser.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <exception>

namespace {

class TGlobalTrackClassInfo : public TSpurControlClassInfoOf<TLumaVISOGlobalSpurControl, TSpurControlClassInfo> {
 public:
  using TSpurControlClassInfoOf::TSpurControlClassInfoOf;
  int32_t MaxAddress() const override { return 0; }
  QString SpurTypeDescription() const override { return QStringLiteral("lumaVISO Global"); }
};

class TObjectTrackClassInfo : public TSpurControlClassInfoOf<TLumaVISOObjectSpurControl, TSpurControlClassInfo> {
 public:
  using TSpurControlClassInfoOf::TSpurControlClassInfoOf;
  // The highest address counts as valid, as with the global track, where 0 leaves exactly one. So
  // 299 allows 300 object addresses, 0 to 299.
  int32_t MaxAddress() const override { return 299; }
  QString SpurTypeDescription() const override { return QStringLiteral("lumaVISO Object"); }
};

// Reads the exception text as UTF-8; the catch blocks below use it for their log lines.
QString What(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

// The registered pointers refer to function-local statics, so they stay valid until the program
// ends.
void RegisterVisualTrackClasses() {
  RegisterSpurControlClass(TLumaVISOGlobalSpurControl::StaticClass());
  RegisterSpurControlClass(TLumaVISOObjectSpurControl::StaticClass());
}

// ---- the global track --------------------------------------------------------------------------

const TSpurControlClassInfo* TLumaVISOGlobalSpurControl::StaticClass() {
  // Built on the first call and shared afterwards, so StaticClass() returns the same pointer each
  // time and class pointers can be compared directly.
  static const TGlobalTrackClassInfo info(QStringLiteral("TLumaVISOGlobalSpurControl"),
                                          TLumaVISOCustomSpurControl::StaticClass());
  return &info;
}

// A derived class can pass its own class data in AClass; null stands for this class. The
// constructor fills in the hooks first and calculates the rows last.
TLumaVISOGlobalSpurControl::TLumaVISOGlobalSpurControl(TMehrSpurControl* AMSControl,
                                                       const TSpurControlClassInfo* AClass)
    : TLumaVISOCustomSpurControl(AMSControl, AClass ? AClass : StaticClass()) {
  // The sender is dropped because the handler belongs to this track and reaches it through the
  // captured this pointer.
  EvHeaderPanel_SubtrackArea_GetHint = [this](TCustomSubTracksSpurControl*, QString& Hint, TCustomCommandClass C,
                                              int32_t A) { HeaderPanel_SubtrackArea_GetHint(Hint, C, A); };
  if (AddressField) {
    // MaxAddress() is 0 here, so there is no other address to type in.
    AddressField->setEnabled(false);
    AddressField->setToolTip(QStringLiteral("There\u00B4s only one global device, which address is zero"));
  }
  DrawToBackbufferTexture_Button = new QToolButton(HeaderPanel);
  DrawToBackbufferTexture_Button->setObjectName(QStringLiteral("DrawToBackbufferTexture_Button"));
  DrawToBackbufferTexture_Button->setAutoRaise(true);
  DrawToBackbufferTexture_Button->setCheckable(true);
  DrawToBackbufferTexture_Button->setText(QStringLiteral("BT"));
  DrawToBackbufferTexture_Button->setToolTip(
      QStringLiteral("Enable backbuffer-texture (BT)\r\n(Changing causes screen reinitialization)"));
  connect(DrawToBackbufferTexture_Button, &QToolButton::clicked, this, [this] { Toggle_DrawToBackbufferTexture(); });
  // The rows' current values from the global device's status.
  GlobalDeviceHintValues = [this](TCustomCommandClass C) -> std::vector<float> {
    auto* d = dynamic_cast<TLumaVISO_GlobalDevice*>(Device());
    // An empty list is a valid answer: the hint code shows 0 for a value that is missing.
    if (!d || !C) return {};
    const TLumaVISO_GlobalDeviceStatus& s = d->Status.S;
    if (C->ClassName() == QStringLiteral("TLumaVISOGlobalFadeBackgroundColorCommand"))
      return {s.Background_Color.r, s.Background_Color.g, s.Background_Color.b};
    if (C->ClassName() == QStringLiteral("TLumaVISOGlobalFadeBackgroundAlphaCommand")) return {s.Background_Color.a};
    // Reached by any class that is not one of the two above. HeaderPanel_SubtrackArea_GetHint asks
    // only for classes it has labels for, so from there it serves the motion-blur row.
    return {s.DrawBackBufferTextureToBackBuffer_BlurFactor};
  };
  // Run from this constructor because a virtual call made in a base constructor, such as
  // SubTrackOrderList(), would not reach the override of this class.
  Calculate_SubTrackSettings(true, true);
  AssignDragDropEventHandlers();
}

const std::vector<TCustomCommandClass>& TLumaVISOGlobalSpurControl::SubTrackOrderList() const {
  return GlobalTrackSubTrackOrderList();
}
const std::vector<TCustomCommandClass>& TLumaVISOGlobalSpurControl::CommandClassList() const {
  return GlobalTrackCommandClassList();
}

// Looked up on each call and not kept, so callers must test for null; the hint code reports that
// case as a disabled screen.
TCustom_Device* TLumaVISOGlobalSpurControl::Device() const { return VisualTracksObjectDevices().GlobalDevice(); }

void TLumaVISOGlobalSpurControl::ArrangeHeaderSymbols() {
  TLumaVISOCustomSpurControl::ArrangeHeaderSymbols();
  // "BT" opens the second row, the group buttons follow it.
  if (!DrawToBackbufferTexture_Button) return;
  DrawToBackbufferTexture_Button->setGeometry(4, 20, 20, 14);
  // The button spans y 20 to 34, so it is shown only when the header is at least 34 high and it
  // fits whole. It ends at x 24, which leaves 2 pixels before the group buttons at 26.
  DrawToBackbufferTexture_Button->setVisible(HeaderPanel->height() >= 34);
  ArrangeGroupButtons(26);
}

void TLumaVISOGlobalSpurControl::DisplaySettings() {
  TLumaVISOCustomSpurControl::DisplaySettings();
  HeaderPanelHintText = QStringLiteral("lumaVISO Global-track");
  if (DrawToBackbufferTexture_Button) DrawToBackbufferTexture_Button->setChecked(true);
  ShowEnabledGlyph();
  RedrawHeaderPanel();
}

// Carries the device's state over to the track: pending status redraws the header, pending
// settings run DisplaySettings(). Nothing is done while the system is busy, not even the inherited
// part.
void TLumaVISOGlobalSpurControl::DisplayStatus() {
  if (IsSystemBusy()) return;
  if (TCustom_Device* d = Device()) {
    if (d->GetNeedsDisplayDevState()) RedrawHeaderPanel();
    // The device decides the selection: where the two differ, the track takes over the device's
    // state and the header is redrawn in the new background.
    if (GetTrackSelected() != d->GetSelected()) {
      SetTrackSelected(d->GetSelected());
      RedrawHeaderPanel();
    }
    if (d->GetNeedsDisplayDevSettings()) DisplaySettings();
  }
  TLumaVISOCustomSpurControl::DisplayStatus();
}

TBackgroundType TLumaVISOGlobalSpurControl::CalcHeaderPanelBackgroundType() const {
  TCustom_Device* d = Device();
  // Either flag is enough, so the header also shows a selection that DisplayStatus() has not
  // copied to the track yet, and still works without a device.
  return (d && d->GetSelected()) || GetTrackSelected() ? bktSelected : bktNormal;
}

// Exceptions end here as a log line, since Qt does not support exceptions that leave an event
// handler such as a paint event. The hint text is set again after the inherited painting.
void TLumaVISOGlobalSpurControl::PaintHeaderPanel(QPainter* Graphics) {
  try {
    TLumaVISOCustomSpurControl::PaintHeaderPanel(Graphics);
    HeaderPanelHintText = QStringLiteral("lumaVISO Global-track");
  } catch (const std::exception& e) {
    LogVisualTrackMessage(QStringLiteral("TLumaVISOGlobalSpurControl(Address[") + QString::number(FAddress) +
                          QStringLiteral("]).PaintHeaderPanel exception: ") + What(e));
  }
}

// Appends to Hint and never replaces it. A missing device or a disabled one ends the hint with
// that reason, before any values are asked for.
void TLumaVISOGlobalSpurControl::HeaderPanel_SubtrackArea_GetHint(QString& Hint, TCustomCommandClass CommandClass,
                                                                  int32_t /*Address*/) {
  try {
    TCustom_Device* d = Device();
    if (!d) {
      Hint += QStringLiteral("\r\nScreen is disabled");
      return;
    }
    if (!d->GetEnabled()) {
      Hint += QStringLiteral("\r\nGlobal-device is disabled");
      return;
    }
    const QString name = CommandClass ? CommandClass->ClassName() : QString();
    QStringList items;
    if (name == QStringLiteral("TLumaVISOGlobalFadeBackgroundColorCommand")) {
      // Labels and values are paired by index, so this order must match the R, G, B order that
      // GlobalDeviceHintValues returns.
      items << QStringLiteral(" - R: ") << QStringLiteral(" - G: ") << QStringLiteral(" - B: ");
    } else if (name == QStringLiteral("TLumaVISOGlobalFadeBackgroundAlphaCommand")) {
      items << QStringLiteral(" - A: ");
    } else if (name == QStringLiteral("TLumaVISOGlobalFadeDrawBackbufferTextureToBackbufferMotionBlurFactorCommand")) {
      items << QStringLiteral(" - Motion-blur factor: ");
    }
    // A class without labels adds nothing. If the value list is shorter than the labels, the rest
    // is shown from 0.0; with an empty list the colour row still gets its three lines.
    if (!items.isEmpty()) {
      std::vector<float> now = GlobalDeviceHintValues ? GlobalDeviceHintValues(CommandClass) : std::vector<float>();
      for (int32_t i = 0; i < items.size(); ++i)
        Hint += QStringLiteral("\r\n") + items[i] + VisualHintNumber(i < int32_t(now.size()) ? now[size_t(i)] : 0.0);
    }
  } catch (const std::exception& e) {
    LogVisualTrackMessage(QStringLiteral("TLumaVISOGlobalSpurControl(Address[") + QString::number(FAddress) +
                          QStringLiteral("]).HeaderPanel_SubtrackArea_GetHint exception: ") + What(e));
  }
}

void TLumaVISOGlobalSpurControl::Toggle_DrawToBackbufferTexture() {
  if (DrawToBackbufferTexture_Button) DrawToBackbufferTexture_Button->setChecked(true);
}

// ---- the object track ----------------------------------------------------------------------------

const TSpurControlClassInfo* TLumaVISOObjectSpurControl::StaticClass() {
  static const TObjectTrackClassInfo info(QStringLiteral("TLumaVISOObjectSpurControl"),
                                          TLumaVISOCustomSpurControl::StaticClass());
  return &info;
}

// Sets up the meters, fills in the hooks that painting, hints and file dropping use, then builds
// the rows. The hooks are std::function style members tested for null before use, so one can be
// left empty or exchanged.
TLumaVISOObjectSpurControl::TLumaVISOObjectSpurControl(TMehrSpurControl* AMSControl,
                                                       const TSpurControlClassInfo* AClass)
    : TLumaVISOCustomSpurControl(AMSControl, AClass ? AClass : StaticClass()) {
  EvHeaderPanel_SubtrackArea_GetHint = [this](TCustomSubTracksSpurControl*, QString& Hint, TCustomCommandClass C,
                                              int32_t A) { HeaderPanel_SubtrackArea_GetHint(Hint, C, A); };
  if (AddressField) AddressField->setToolTip(QStringLiteral("Address of displayed lumaVISO object-device"));
  FMultiAudioSamplePeakDataViewer = new TFrame_MultiAudioSamplePeakDataViewer(HeaderPanel);
  // The lower bound of 10 keeps the width positive when the header is very narrow.
  // ArrangeHeaderSymbols() later moves the meters below the header rows.
  FMultiAudioSamplePeakDataViewer->setGeometry(1, 20, std::max(10, HeaderPanel->width() - 2), 20);
  FMultiAudioSamplePeakDataViewer->hide();
  // The main window's update step feeds only the wave tracks' meters, so a shown object track
  // feeds its own at the same 20 ms pace.
  auto* meterTimer = new QTimer(this);
  meterTimer->setInterval(20);
  // The timer is a child of the track and the track is the connection's context, so neither can
  // call into a track that has been destroyed.
  connect(meterTimer, &QTimer::timeout, this, [this] {
    if (!isVisible()) return;
    const IMainLoopTransport* t = MainLoopTransport();
    // Without a transport the meters are fed as not playing.
    FeedPeakViewers(GlobalWaveMixer(), t != nullptr && t->Status() == msPlaying);
  });
  meterTimer->start();
  // The object device's own rows; the other devices' rows wait for their read-outs.
  ObjectDeviceHintItems = [this](TCustomCommandClass C, int32_t) -> QStringList {
    // Manager, device and header command are fetched anew for each hint, because each of them can
    // be replaced or be null between two calls.
    return ObjectTrackDeviceHintItems(GlobalLumaVISOManager.load(), dynamic_cast<TLumaVISO_ObjectDevice*>(Device()), C,
                                      FAddress, HeaderCommand ? HeaderCommand() : nullptr);
  };
  DrawImageListIcon = [](QPainter* G, int32_t Index, int32_t X, int32_t Y) { DrawContentIcon(G, Index, X, Y); };
  // Two channels are assumed while there is no mixer. DisplayStatus() turns this number into the
  // height factor of row 2.
  AudioChannelCount = [] {
    TWaveMixer* m = GlobalWaveMixer();
    return m ? m->Settings().Channels : 2;
  };
  // Both a missing command and a command without media give an empty description, so callers can
  // append it without a test.
  MediaSourceDescription = [](const TLumaVISOObjectLoadObjectCommand* C) {
    TQMT_StreamingMediaDataObject* m = C ? C->StreamingMediaDataObject() : nullptr;
    return m ? m->SourceName_Description(true) : QString();
  };
  // The technique has to match the base technique, ignoring case; an empty file name counts as the
  // base file. PaintHeaderPanel() uses this to leave the default shader out of the header and its
  // hint.
  IsDefaultShader = [](const QString& File, const QString& Technique) {
    QString baseFile, baseTechnique;
    LoadObjectBaseTechnique(baseFile, baseTechnique);
    return SameTextCI(Technique, baseTechnique) && (File.isEmpty() || SameTextCI(File, baseFile));
  };
  // Uses the FAddress of the moment, so the header follows a change of address. The cast gives
  // null for no command or one of another type, and users of this hook must test for that.
  HeaderCommand = [this]() -> const TLumaVISOObjectLoadObjectCommand* {
    return dynamic_cast<const TLumaVISOObjectLoadObjectCommand*>(
        VisualTracksObjectDevices().ActualLoadObjectCommand(FAddress));
  };
  // Without a shader manager the state is 0.
  ShaderCompileState = [](const QString& File, const QString& Technique) -> int32_t {
    TQMT_D3D12_Shader_Manager* m = ProcessShaderManager();
    return m ? static_cast<int32_t>(m->CheckForShaderFileHasCompileError(File, Technique)) : 0;
  };
  ChooseDropSlot = [this](TLumaVISOObjectLoadObjectCommand* C, const QString& F) {
    return PopupMenu_FileDropping_Execute(this, C, F);
  };
  // Only an explicit Yes returns true; any other result of the dialog, which can also close on its
  // own, counts as no.
  AskAbortInsertion = [] {
    return TORVDialogWithTimeOut::MessageBox(QStringLiteral("Abort insertion of images?"),
                                             QStringLiteral("You pressed ESC..."), MB_YESNO, 20000) == IDYES;
  };
  // Rows first, then pinned rows settled, then the groups formed without them.
  FSubTrackSettings.Initialize(SubTrackOrderList());
  // Rows 0 and 1 are pinned, so SubtrackArrangement_Dododize() never hides them. Row 0 keeps a
  // fixed height of 16 and row 1 gets three times the normal share.
  FSubTrackSettings.SetSubTrackPermanentlyVisible(0, true);
  FSubTrackSettings.SetSubTrackFixedHeight(0, 16);
  FSubTrackSettings.SetSubTrackPermanentlyVisible(1, true);
  FSubTrackSettings.SetSubTrackHeightFactor(1, 3.0);
  // Must be set before the recalculation below, since SubtrackArrangement_Dododize() returns at
  // once without it and the rows would keep their unarranged visibility.
  FDododizeWanted = true;
  Calculate_SubTrackSettings(true, true);
  AssignDragDropEventHandlers();
}

// Makes the arrangement on request. The flag is raised only for this call and is down again
// afterwards, so later recalculations leave alone what the user has shown or hidden since.
// FitHeight also lays the rows out to the track's current height.
void TLumaVISOObjectSpurControl::DododizeArrangement(bool FitHeight) {
  FDododizeWanted = true;
  SubtrackArrangement_Dododize();
  if (FitHeight) FSubTrackSettings.Layout(height());
  Refresh();
  RedrawHeaderPanel();
}

const std::vector<TCustomCommandClass>& TLumaVISOObjectSpurControl::SubTrackOrderList() const {
  return ObjectTrackSubTrackOrderList();
}
const std::vector<TCustomCommandClass>& TLumaVISOObjectSpurControl::CommandClassList() const {
  return ObjectTrackCommandClassList();
}

TCustom_Device* TLumaVISOObjectSpurControl::Device() const {
  return VisualTracksObjectDevices().ObjectDevice(FAddress);
}

void TLumaVISOObjectSpurControl::SubtrackArrangement_Dododize() {
  // The sub-track base asks at every recalculation; the arrangement is only made when asked for.
  if (!FDododizeWanted) return;
  // Lowered before any row changes, so a further request that arrives during the update returns at
  // once.
  FDododizeWanted = false;
  // First hides each row that is not pinned, then shows the group "Object". The bracket of
  // BeginUpdate() and EndUpdate() makes this one change instead of one per row.
  FSubTrackSettings.BeginUpdate();
  for (int32_t i = 0; i < FSubTrackSettings.Count(); ++i)
    if (const TSubTrackData* d = FSubTrackSettings.GetSubtrackData(i); d && !d->PermanentlyVisible)
      FSubTrackSettings.SetSubTrackVisible(i, false);
  FSubTrackSettings.SetSubTrackGroupVisible(QStringLiteral("Object"), true);
  FSubTrackSettings.EndUpdate(false);
}

void TLumaVISOObjectSpurControl::GroupButtonCreated(QToolButton* Button, int32_t Index, const QString& Group) {
  Button->setText(Group);
  Button->setProperty("Tag", Index);
  Button->setToolTip(QStringLiteral("Show/hide [") + Group + QStringLiteral("] subtracks\r\nRight-click to show only [") +
                     Group + QStringLiteral("] subtracks\r\nDouble-click to show ALL subtracks"));
}

// HeaderRowsBottom() is read after the inherited arrangement, so the meters sit 2 pixels below the
// rows as just arranged. Their x position is kept.
void TLumaVISOObjectSpurControl::ArrangeHeaderSymbols() {
  TLumaVISOCustomSpurControl::ArrangeHeaderSymbols();
  if (FMultiAudioSamplePeakDataViewer)
    FMultiAudioSamplePeakDataViewer->setGeometry(FMultiAudioSamplePeakDataViewer->x(), HeaderRowsBottom() + 2,
                                                 std::max(10, HeaderPanel->width() - 2), 20);
}

// Passes a lookup that finds peak data by this track's address and the number the viewer asks for.
// Without a timeline the locator position is 0.
void TLumaVISOObjectSpurControl::FeedPeakViewers(TWaveMixer* AMixer, bool Playing) {
  if (FMultiAudioSamplePeakDataViewer == nullptr) return;
  FMultiAudioSamplePeakDataViewer->Feed(
      AMixer, Playing, [&](int32_t n) { return ObjectPeakDataSet(FAddress, n); },
      FMSControl != nullptr ? FMSControl->Locator() : 0);
}

// Feeds the object tracks of a timeline and skips tracks of other types. A null timeline is
// allowed and does nothing.
void VisualTracks_FeedPeakViewers(TMehrSpurControl* Timeline, TWaveMixer* Mixer, bool Playing) {
  if (Timeline == nullptr) return;
  for (int32_t i = 0; i < Timeline->TrackCount(); ++i)
    if (auto* t = dynamic_cast<TLumaVISOObjectSpurControl*>(Timeline->GetTrack(i))) t->FeedPeakViewers(Mixer, Playing);
}

void TLumaVISOObjectSpurControl::DisplaySettings() {
  TLumaVISOCustomSpurControl::DisplaySettings();
  HeaderPanelHintText = QStringLiteral("lumaVISO Object-track ") + QString::number(FAddress);
  ShowEnabledGlyph();
}

// Brings row heights, group buttons and header in line with the mixer, the row settings and the
// device. A track outside the view returns early and also skips the inherited part.
void TLumaVISOObjectSpurControl::DisplayStatus() {
  // Hundreds of object tracks may follow their devices; only those in view are kept current.
  if (IsSystemBusy() || !InVisiblePartOfTimeline()) return;
  TCustom_Device* d = Device();
  bool redraw = false;
  if (d && d->GetNeedsDisplayDevSettings()) redraw = true;
  // Row 2 grows with the channel count: six channels give it a factor of 6, and the lower limit of
  // 1 keeps the row visible if a mixer reports none.
  if (AudioChannelCount) FSubTrackSettings.SetSubTrackHeightFactor(2, std::max(1, AudioChannelCount()));
  const auto& buttons = GroupButtons();
  // Button g belongs to group g. Both counts limit the loop, so it stays in range while buttons
  // and groups differ in number, and setChecked() is called only where the state differs.
  for (int32_t g = 0; g < int32_t(buttons.size()) && g < FSubTrackSettings.GetSubTrackGroupCount(); ++g) {
    const bool visible = FSubTrackSettings.GetSubTrackGroupVisibleI(g);
    if (buttons[size_t(g)]->isChecked() != visible) buttons[size_t(g)]->setChecked(visible);
  }
  if (redraw) {
    RedrawHeaderPanel();
    DisplaySettings();
  }
  if (d && d->GetNeedsDisplayTrack()) update();
  TLumaVISOCustomSpurControl::DisplayStatus();
}

// Subclasses of the load-object command count as well. A null class takes the inherited way.
void TLumaVISOObjectSpurControl::NeuZeichnen(int32_t X1, int32_t X2, TCustomCommandClass AClass) {
  // An object's picture reaches every row (its areas and thumbnails), so the whole track.
  if (AClass && AClass->InheritsFrom(TLumaVISOObjectLoadObjectCommand::StaticClass()))
    TCustomSpurControl::NeuZeichnen(X1, X2, nullptr);
  else
    TLumaVISOCustomSpurControl::NeuZeichnen(X1, X2, AClass);
}

// Being the actual track outranks being selected. Unlike the global track, this one does not ask
// its device for the selection.
TBackgroundType TLumaVISOObjectSpurControl::CalcHeaderPanelBackgroundType() const {
  if (ActualObjectDevice && ActualObjectDevice(FAddress)) return bktActualTrack;
  return GetTrackSelected() ? bktSelected : bktNormal;
}

// Rebuilds the captions of the shader value row, one per channel, from the command's assignments
// and the variable names of the technique. C may be null. Called on each header paint, so it
// returns early when nothing has changed.
void TLumaVISOObjectSpurControl::UpdateShaderChannelCaptions(const TLumaVISOObjectLoadObjectCommand* C) {
  const int32_t row = FSubTrackSettings.RowOfClass(TLumaVISOShaderFadeValueCommand::StaticClass());
  if (row < 0) return;
  // Without a command each of the 20 channels points at the variable of its own number, the
  // assignment under which a caption shows no arrow.
  TQMT_ShaderSetParametersStatus assign{};
  for (int32_t c = 0; c < 20; ++c) assign.ShaderTrackAssignedToShaderVar[c].DestVarID = static_cast<TQMT_ShaderVarID>(c);
  QString key;
  if (C) {
    assign = C->ShaderSetParametersStatus();
    // The key joins all that a caption depends on in the command: file, technique, then variable
    // number and calculation type per channel. A channel assigned to variable 7 with type value 1
    // adds "|71".
    key = C->ShaderFile() + QLatin1Char('|') + C->ShaderTechniqueToUse();
    for (const auto& a : assign.ShaderTrackAssignedToShaderVar)
      key += QLatin1Char('|') + QString::number(a.DestVarID) + QString::number(int(a.DestVarCalcType));
  }
  // The device re-reads the variables of the technique its command draws with once it has
  // evaluated the command again; before it has read any, the command's own technique names them.
  auto* device = dynamic_cast<TLumaVISO_ObjectDevice*>(Device());
  const bool reread = device && device->Info_ShaderVarDescriptions_Update();
  // The key misses changes inside the shader file itself, so a fresh read reported by the device
  // forces the rebuild even if the key is equal.
  if (key == FShaderCaptionKey && !reread) return;
  FShaderCaptionKey = key;
  const TQMT_ShaderVarDescriptions* ofDevice =
      device && !device->Info_ShaderVarDescriptions().ShaderTechnique.isEmpty() ? &device->Info_ShaderVarDescriptions()
                                                                                  : nullptr;
  TQMT_ShaderVarDescriptionsOfTechnique d;
  // The technique is read here only if the device has no table yet, which spares the work once the
  // device knows the names.
  const bool known =
      !ofDevice && C && ReadShaderTechniqueVariables(C->ShaderFile(), C->ShaderTechniqueToUse(), d);
  // The row keeps captions for the channels it has, so it gets its two first.
  if (FSubTrackSettings.GetSubTrackChannelCount(row) < 2) {
    FSubTrackSettings.BeginUpdate();
    FSubTrackSettings.SetSubTrackChannelCount(row, 2);
    FSubTrackSettings.EndUpdate(true);
  }
  // At least 20 captions are written even if the row shows only two channels now, so channels
  // added later already have theirs.
  const int32_t n = std::max(20, FSubTrackSettings.GetSubTrackChannelCount(row));
  for (int32_t c = 0; c < n; ++c) {
    const TQMT_ShaderTrackToShaderVar_Assigner a = assign.ShaderTrackAssignedToShaderVar[std::min(c, 19)];
    // Variable 7 named Glow, multiplied by channel 3, gives " * [3 > 7]: Glow"; added by channel 7
    // it gives " + [7]: Glow". Without a known name the caption ends after the colon.
    QString t = QLatin1Char(' ') + (a.DestVarCalcType == svctMultiplicate ? QStringLiteral("*") : QStringLiteral("+")) +
                QStringLiteral(" [") + QString::number(c);
    if (a.DestVarID != c) t += QStringLiteral(" > ") + QString::number(a.DestVarID);
    t += QStringLiteral("]: ");
    TQMT_ShaderVarDescr v;
    if (ofDevice) t += ofDevice->SVDescr(a.DestVarID).NameWithDefine;
    else if (known && FindShaderVariable(ShaderVariableName(a.DestVarID), d, v)) t += v.NameWithDefine;
    FSubTrackSettings.SetSubTrackChannelCaption(row, c, t);
  }
}

// Shrinks the thumbnail side only when Count of them would not fit below each other. With T 60,
// four pictures and a height of 200, 240 is too much and the side becomes 50. A count of 0 returns
// T and avoids the division.
int32_t TLumaVISOObjectSpurControl::ThumbnailSide(int32_t T, int32_t Count, int32_t LabelHeight) {
  if (Count > 0 && T * Count > LabelHeight) return LabelHeight / Count;
  return T;
}

// Works in three steps: bring the channel captions up to date, draw icons and thumbnails while
// collecting text lines, then write the lines. The hint text is built along the way. Lines, icons
// and thumbnail squares are kept in members and cleared first, so they describe the latest paint
// only.
void TLumaVISOObjectSpurControl::PaintHeaderPanel(QPainter* Graphics) {
  FHeaderLines.clear();
  FHeaderIcons.clear();
  FHeaderThumbnails.clear();
  try {
    UpdateShaderChannelCaptions(HeaderCommand ? HeaderCommand() : nullptr);
    TLumaVISOCustomSpurControl::PaintHeaderPanel(Graphics);
    // Starts the hint afresh; the code below only appends to it. Without this it would grow with
    // each paint.
    HeaderPanelHintText = QStringLiteral("lumaVISO Object-track ") + QString::number(FAddress);
    // Without the mode hook the header behaves as in data mode, mode 1. Mode 2 shows the command's
    // comment instead of the data.
    const bool dataMode = HeaderInformationsMode ? HeaderInformationsMode() == 1 : true;
    const bool commentsMode = HeaderInformationsMode && HeaderInformationsMode() == 2;
    int32_t T = SubTrackInfoSectionXPos() - 4;
    // Below the header's symbols and buttons (and the meters where they show).
    const int32_t y0 = FMultiAudioSamplePeakDataViewer && FMultiAudioSamplePeakDataViewer->isVisible()
                           ? FMultiAudioSamplePeakDataViewer->geometry().bottom() + 1 + 6
                           : HeaderRowsBottom() + 4;
    const int32_t iconSize = 16;
    const QRect label(3, y0, std::max(0, T - 6), HeaderPanel->height() - y0);
    // Text and thumbnails both start below the 16 pixel icon row.
    HeaderPanel_TextY = y0 + iconSize;
    int32_t thumbY = HeaderPanel_TextY;
    int32_t iconX = 3;
    bool mediaShown = false;
    // The mode only filters what is painted: with ToHint set, a data line left out of the header
    // still reaches the hint. Always is for lines shown in all modes, such as the camera lines.
    auto addLine = [&](const QString& Text, bool ToHint, bool Always) {
      if (Always || dataMode) FHeaderLines << Text;
      if (ToHint) HeaderPanelHintText += QStringLiteral("\r\n") + Text;
    };
    // An index of -1 means no icon and takes no space. Others are recorded even if no drawing hook
    // is set, and stand 16 pixels apart, at x 3, 19, 35 and so on.
    auto drawIcon = [&](int32_t Index) {
      if (Index == -1) return;
      FHeaderIcons.push_back(Index);
      if (DrawImageListIcon) DrawImageListIcon(Graphics, Index, iconX, y0 - 3);
      iconX += iconSize;
    };
    // With a Picture it draws that picture's thumbnail; without one it draws the media thumbnail,
    // but only once per paint, since the slots share one media source. T is captured by reference,
    // so the side reduced further down applies here. In a label of 16 pixels or less it does
    // nothing and drops the text too.
    auto addThumbnail = [&](TQMT_Bitmap* Picture, const QString& Text, const QImage* Media) {
      if (label.height() <= 16) return;
      QRect square(3, thumbY - 1, T - 2, T - 2);
      if (Picture) {
        if (const QImage* th = Picture->GetThumbnailBitmap(); th && !th->isNull())
          Graphics->drawImage(square, *th);
        FHeaderThumbnails.push_back(square);
        thumbY += T;
      } else if (!mediaShown) {
        mediaShown = true;
        DrawMediaThumbnail(Graphics, Media, square, square.width());
        FHeaderThumbnails.push_back(square);
        thumbY += square.height();
      }
      if (!Text.isEmpty()) addLine(Text, false, false);
    };
    auto* d = dynamic_cast<TLumaVISO_ObjectDevice*>(Device());
    // Loaded once, so camera lines and modifier pictures of one paint come from the same manager.
    TLumaVISOManager* engine = GlobalLumaVISOManager.load();
    if (ActualObjectDevice && ActualObjectDevice(FAddress)) addLine(QStringLiteral("[Actual track]"), true, true);
    for (const QString& l : ObjectTrackCameraLines(engine, FAddress)) addLine(l, true, true);
    const TLumaVISOObjectLoadObjectCommand* c = HeaderCommand ? HeaderCommand() : nullptr;
    const std::vector<TObjectTrackModifierImage> modifiers = ObjectTrackModifierImages(engine, d);
    // How many thumbnails must share the label's height.
    int32_t n = static_cast<int32_t>(modifiers.size());
    if (c) {
      // The accessors for the Z image and the shader masks are not const; the cast is there for
      // them, and the command is only read.
      auto* cc = const_cast<TLumaVISOObjectLoadObjectCommand*>(c);
      for (int32_t i = 0; i < 3; ++i)
        if (c->GetImage(i)) ++n;
      if (cc->ZImage()) ++n;
      for (int32_t k = 0; k < c->GetShaderMaskCount(); ++k)
        if (cc->GetShaderMasksPTR(k)->Image) ++n;
    }
    // Has to come after the count and before the first addThumbnail() call, or the thumbnails
    // would run past the bottom of the label.
    T = ThumbnailSide(T, n, label.height());
    if (c) {
      auto* cc = const_cast<TLumaVISOObjectLoadObjectCommand*>(c);
      const TLumaVISOContentIcons& icons = LumaVISOContentIcons();
      if (commentsMode && !c->GetComment().isEmpty()) addLine(c->GetComment(), true, true);
      if (d) addLine(ObjectTrackDrawingNumberLine(d), true, false);
      if (const QString heads = c->GetLoadOnHeadsString(); !heads.isEmpty())
        addLine(QStringLiteral("Load-on-Heads: ") + heads, true, false);
      static const char* kVisibility[] = {"", "Both eyes (All heads)", "Left eye", "Right eye",
                                          "Direct: Both eyes", "Direct: Left eye", "Direct: Right eye"};
      const int32_t vis = static_cast<int32_t>(c->MultiheadVisibility());
      // Value 0 has an empty entry and adds no line; the upper limit keeps the index inside the
      // table of seven.
      if (vis > 0 && vis < 7) addLine(QStringLiteral("Visibility: ") + QLatin1String(kVisibility[vis]), true, false);
      if (c->LayoutType() == 1) {
        addLine(QStringLiteral("3D-Model: ") + c->ThreeDeeModelFile(), true, false);
        drawIcon(icons.ThreeDeeModel);
      } else if (c->LayoutType() == 2) {
        QString t = cc->SurfaceFontType() == 0 ? QStringLiteral("2D-Text: ") : QStringLiteral("3D-Text: ");
        // A text source address takes precedence over the text itself, which is cut to ten
        // characters: "Hello world again" becomes "Hello worl..".
        t += !c->SurfaceFont_TextSourceFileNameURL().isEmpty()
                 ? QStringLiteral("URL=") + c->SurfaceFont_TextSourceFileNameURL()
                 : c->SurfaceFont_Text().left(10) + QStringLiteral("..");
        addLine(t, true, false);
        drawIcon(icons.Text);
      }
      const bool audio = c->GetStreamAudio();
      const bool video = c->GetStreamVideo();
      const QString mediaDescr = MediaSourceDescription ? MediaSourceDescription(c) : QString();
      if (audio && !video) {
        addThumbnail(nullptr, QStringLiteral("A: ") + mediaDescr, nullptr);
        HeaderPanelHintText += QStringLiteral("\r\nAudio: ") + mediaDescr;
        drawIcon(icons.AudioStream);
        // Set here as well because addThumbnail() returns before setting it when the label is too
        // low.
        mediaShown = true;
      }
      // Slot 0 is the image, 1 and 2 are masks, and the shader masks further down continue the
      // numbering at 3. Within a slot a picture comes before video, and video before a render
      // target.
      for (int32_t i = 0; i < 3; ++i) {
        const TLumaVISOObjectLoadObject_ImageSlot* s = c->GetImageData(i);
        if (!s) continue;
        const QString prefix = i == 0 ? QStringLiteral("I: ") : QStringLiteral("M[") + QString::number(i) + QStringLiteral("]: ");
        const QString hintName = i == 0 ? QStringLiteral("Image: ") : QStringLiteral("Mask[") + QString::number(i) + QStringLiteral("]: ");
        int32_t icon1 = -1, icon2 = -1, icon3 = -1;
        if (s->Image) {
          icon1 = icons.PictureSlot + i;
          addThumbnail(s->Image, prefix + s->Image->ImageDescr(true, QStringLiteral("\r\n")), nullptr);
          HeaderPanelHintText += QStringLiteral("\r\n") + hintName + s->Image->ImageDescr(false, QString());
        } else if (s->VideoPlayback) {
          icon1 = icons.PictureSlot + i;
          // Has to be read before addThumbnail(), which sets mediaShown. With sound and two video
          // slots in a tall enough label, the first slot gets the icon with audio and the second
          // the plain video icon.
          const bool wasShown = mediaShown;
          const QString av = audio ? QStringLiteral("AV") : QStringLiteral("V");
          icon3 = audio ? (wasShown ? icons.VideoStream : icons.VideoStreamWithAudio) : icons.VideoStream;
          addThumbnail(nullptr, prefix + av + QStringLiteral(" ") + mediaDescr, nullptr);
          HeaderPanelHintText += QStringLiteral("\r\n") + hintName + av + QStringLiteral(" ") + mediaDescr;
        } else if (s->RenderTarget) {
          icon1 = icons.PictureSlot + i;
          icon3 = icons.RenderTarget;
          static const char* kAA[] = {"None", "MSAA", "DLSS"};
          QString t = i == 0 ? QStringLiteral("I: RT ") : prefix + QStringLiteral("RT");
          // Type 0 is left out of the text, and the limits keep the index inside the table of
          // three.
          if (s->RenderTarget_AntialiasingType > 0 && s->RenderTarget_AntialiasingType < 3)
            t += QStringLiteral("[") + QLatin1String(kAA[s->RenderTarget_AntialiasingType]) + QStringLiteral("]");
          // An explicit size is used only if both sides are at least 1. Otherwise the side is a
          // power of two: index 10 with type 1 in slot 0 gives "I: RT [MSAA]1024x1024". The clamp
          // limits the side to 1 through 16384.
          if (s->ImageTextureSizeX >= 1 && s->ImageTextureSizeY >= 1)
            t += QString::number(s->ImageTextureSizeX) + QStringLiteral("x") + QString::number(s->ImageTextureSizeY);
          else {
            const int32_t side = 1 << std::clamp(s->ImageTextureSize_Index, 0, 14);
            t += QString::number(side) + QStringLiteral("x") + QString::number(side);
          }
          // Reported only for slot 0; an empty mask slot adds no line.
          addLine(t, true, false);
        } else if (i == 0) {
          addLine(QStringLiteral("I: No image "), true, false);
        }
        drawIcon(icon1);
        drawIcon(icon2);
        drawIcon(icon3);
      }
      if (cc->ZImage()) {
        addThumbnail(cc->ZImage(), QStringLiteral("Z: ") + cc->ZImage()->ImageDescr(true, QString()), nullptr);
        HeaderPanelHintText += QStringLiteral("\r\nZ-image: ") + cc->ZImage()->ImageDescr(false, QString());
        drawIcon(icons.ZPicture);
      }
      if (!c->ShaderTechniqueToUse().isEmpty() && !(IsDefaultShader && IsDefaultShader(c->ShaderFile(), c->ShaderTechniqueToUse()))) {
        HeaderPanelHintText += QStringLiteral("\r\nShader technique: ") + c->ShaderTechniqueToUse() + QStringLiteral("  (") + c->ShaderFile() + QStringLiteral(")");
        addLine(QStringLiteral("S: ") + c->ShaderTechniqueToUse(), true, false);
        drawIcon(icons.ShaderEffect);
      }
      for (int32_t k = 0; k < c->GetShaderMaskCount(); ++k) {
        auto* m = cc->GetShaderMasksPTR(k);
        const QString mn = QStringLiteral("M[") + QString::number(k + 3) + QStringLiteral("]: ");
        if (m->Image) {
          addThumbnail(m->Image, mn + m->Image->ImageDescr(true, QStringLiteral("\r\n")), nullptr);
          HeaderPanelHintText += QStringLiteral("\r\nMask[") + QString::number(k + 3) + QStringLiteral("]: ") +
                                 m->Image->ImageDescr(false, QString());
        }
        // Drawn for each shader mask, with or without a picture; only the thumbnail and the hint
        // line depend on the picture.
        drawIcon(icons.ShaderMask + k);
      }
    }
    // These pictures belong to the object's modifiers, not its command, so they appear without a
    // command too. They were already part of the count that set the thumbnail side.
    for (const TObjectTrackModifierImage& m : modifiers) {
      addThumbnail(m.Image, m.Label + QStringLiteral(": ") + m.Image->ImageDescr(true, QString()), nullptr);
      HeaderPanelHintText += QStringLiteral("\r\n") + m.Label + QStringLiteral(": ") + m.Image->ImageDescr(false, QString());
    }
    Graphics->setFont(TrackFonts().HeaderPanel);
    // Written last, when all lines are collected, so the text lies on top of the thumbnails.
    for (const QString& l : FHeaderLines) HeaderPanel_TextOut(Graphics, l);
  } catch (const std::exception& e) {
    LogVisualTrackMessage(QStringLiteral("TLumaVISOObjectSpurControl.PaintHeaderPanel exception: ") + What(e));
  }
}

void TLumaVISOObjectSpurControl::HeaderPanel_SubtrackArea_GetHint(QString& Hint, TCustomCommandClass CommandClass,
                                                                  int32_t /*Address*/) {
  try {
    // Taken before the header command is fetched and held until the function returns, so it spans
    // the whole time the command pointer is in use, also when an exception is thrown.
    TStoreAccess access(Store(), false);
    const QString name = CommandClass ? CommandClass->ClassName() : QString();
    if (name == QStringLiteral("TLumaVISOObjectLoadObjectCommand")) {
      const auto* c = HeaderCommand ? HeaderCommand() : nullptr;
      if (!c) {
        Hint += QStringLiteral("\r\nNo active ") + CommandClass->CommandName() +
                QStringLiteral(" command at locator-position");
        return;
      }
      // Only slots with a file name get a line, and they keep their own number: a lone file in
      // slot 2 appears as "Stage[2]".
      for (int32_t i = 0; i < 3; ++i)
        if (const QString f = c->GetImageFile(i); !f.isEmpty())
          Hint += QStringLiteral("\r\n - Stage[") + QString::number(i) + QStringLiteral("] Image: ") + f;
      return;
    }
    // Rows other than the load-object row get their lines from the hook; the question marks appear
    // only if no hook is set.
    if (ObjectDeviceHintItems) {
      const QStringList items = ObjectDeviceHintItems(CommandClass, FAddress);
      for (const QString& i : items) Hint += QStringLiteral("\r\n") + i;
      return;
    }
    Hint += QStringLiteral("\r\n???");
  } catch (const std::exception& e) {
    LogVisualTrackMessage(QStringLiteral("TLumaVISOObjectSpurControl(Address[") + QString::number(FAddress) +
                          QStringLiteral("]).HeaderPanel_SubtrackArea_GetHint exception: ") + What(e));
  }
}
