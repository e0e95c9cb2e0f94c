/*
 * Builds and runs the wave editor window, in which one tab per WAV file holds a wave view and a
 * zoom/scroll bar, with one player and one recorder shared between the tabs. Commands from menus,
 * keys and time fields look up the view of the active tab, change it, and the view reports back
 * through callbacks that refresh the time fields and the zoom bar. When the active file changes,
 * the devices must halt first, then Verbinde connects the new view and hands its document to the
 * device side through FActiveDatei. FormCreate reads the settings and creates the devices,
 * FormWillBeClosed writes the live values back, and IdleAction keeps the slower displays and
 * enabled states current.
 */
#include "audio_tracks/Form_WaveEditor.h"

#include "audio/WaveDatei.h"
#include "audio/Waveplayer.h"
#include "audio_tracks/WaveAussteuerungControl.h"
#include "audio_tracks/WaveEditControl.h"
#include "audio_tracks/WaveEditor_PropertiesDialog.h"
#include "audio_tracks/WaveRecorder.h"
#include "audio_tracks/WaveTrack_Commands.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "playback/GlobalMedia_Manager.h"
#include "ui/DockDrag.h"
#include "ui/QMT_Components.h"
#include "ui/ScrollZoomBereichBar.h"
#include "ui/UI_TextRoutines.h"

#include <QDrag>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>

namespace {

// The settings methods below read and write under this one section, so a changed text would leave
// the values a user has stored behind.
const QString kSection = QStringLiteral("FormWaveEditor");
const QString kLogTag = QStringLiteral("ORV Wave-Editor");
const QColor kBtnFace(240, 240, 240);
const QColor kAreaBand(220, 180, 230);
const QColor kBarArea(255, 0, 255);

// A QPointer turns null by itself when the window is deleted, so FormWaveEditor() then returns
// null instead of a dangling pointer.
QPointer<TFormWaveEditor> g_Editor;

void Log(const QString& Text) { LogEntry(Text, true, false, kLogTag); }

// The prefix separates the two devices in one section: "WavePlayer_" gives the key
// "WavePlayer_BlockSize", "WaveRecorder_" gives "WaveRecorder_BlockSize". Values are taken as
// stored, without a range check here.
TWaveDeviceSettings ReadDevice(const QString& Prefix, const TWaveDeviceSettings& Default) {
  TWaveDeviceSettings s;
  s.BlockAnzahl = GlobalSettings_ReadInteger(kSection, Prefix + QStringLiteral("BlockAnzahl"), Default.BlockAnzahl);
  s.BlockSize = GlobalSettings_ReadInteger(kSection, Prefix + QStringLiteral("BlockSize"), Default.BlockSize);
  s.BlockSizeMS = GlobalSettings_ReadInteger(kSection, Prefix + QStringLiteral("BlockSizeMS"), Default.BlockSizeMS);
  s.DevID = GlobalSettings_ReadInteger(kSection, Prefix + QStringLiteral("DevID"), Default.DevID);
  return s;
}

// The key names have to stay the same as in ReadDevice, otherwise a saved value is not found at
// the next start.
void WriteDevice(const QString& Prefix, const TWaveDeviceSettings& S) {
  GlobalSettings_WriteInteger(kSection, Prefix + QStringLiteral("BlockAnzahl"), S.BlockAnzahl);
  GlobalSettings_WriteInteger(kSection, Prefix + QStringLiteral("BlockSize"), S.BlockSize);
  GlobalSettings_WriteInteger(kSection, Prefix + QStringLiteral("BlockSizeMS"), S.BlockSizeMS);
  GlobalSettings_WriteInteger(kSection, Prefix + QStringLiteral("DevID"), S.DevID);
}

// Only the text after the last dot counts and case is ignored: "take.1.Wav" passes, while a bare
// "WAV" without a dot has no suffix and fails.
bool IsWavName(const QString& Name) { return QFileInfo(Name).suffix().compare(QStringLiteral("WAV"), Qt::CaseInsensitive) == 0; }

// Both names are made absolute before comparing, so "Sound/a.wav" matches the full path of the
// same file even in other letter case. An empty A gives false, which lets callers treat a view
// without a file name as not opened.
bool SameFile(const QString& A, const QString& B) {
  return !A.isEmpty() && QFileInfo(A).absoluteFilePath().compare(QFileInfo(B).absoluteFilePath(), Qt::CaseInsensitive) == 0;
}

// The area ends are frames of a file shorter than 2^31 frames.
int32_t Frames(int64_t V) { return int32_t(std::clamp<int64_t>(V, 0, std::numeric_limits<int32_t>::max())); }

// The drag panel: a press starts the drag of the active file.
class TWaveDragPanel : public QLabel {
 public:
  TWaveDragPanel(TFormWaveEditor* Editor, QWidget* Parent) : QLabel(Parent), FEditor(Editor) {
    setObjectName(QStringLiteral("PanelDisableGray_BeginWaveDragging"));
    setText(QStringLiteral(" Drag "));
    setFrameShape(QFrame::StyledPanel);
    setToolTip(QStringLiteral("Drag this onto a wave track of the multi-track editor to create a wave reference "
                              "command that plays the file or its marked area"));
  }

 protected:
  // Only a left press on the enabled panel starts a drag; other presses take the normal label
  // path. The drag object takes over the MIME data and Qt deletes the drag itself afterwards, so
  // nothing is freed here. exec() runs its own event loop and returns when the drop is done or
  // cancelled.
  void mousePressEvent(QMouseEvent* Event) override {
    if (Event->button() != Qt::LeftButton || !isEnabled()) return QLabel::mousePressEvent(Event);
    QMimeData* data = FEditor->WaveDragMimeData();
    // Without an open file there is nothing to drag, and the press ends here.
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
  }

 private:
  TFormWaveEditor* FEditor;
};


// The display-method button's glyph, drawn in the button's text colour: min/max bars or a line
// through the same wave.
QIcon DisplayMethodGlyph(TWaveDarstellung Method, const QColor& Ink) {
  constexpr int kSide = 16;
  QPixmap pm(kSide, kSide);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  const int heights[] = {3, 6, 9, 6, 3, 7, 12, 7};  // half-heights around the middle row
  if (Method == Balken) {
    p.setPen(Ink);
    // Integer halves are meant to fit the 16 pixel square: height 12 at i = 6 draws column 12 from
    // row 2 to row 14, height 9 at i = 2 draws column 4 from row 4 to row 12.
    for (int i = 0; i < 8; ++i) p.drawLine(2 * i, 8 - heights[i] / 2, 2 * i, 8 + heights[i] / 2);
  } else {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Ink, 1.5));
    QPolygonF wave;
    // Even points lie above the middle row and odd ones below, since y grows downwards: i = 0 with
    // height 3 gives y = 6.5, i = 1 with height 6 gives y = 11.
    for (int i = 0; i < 8; ++i) wave << QPointF(2.0 * i, 8.0 + (i % 2 ? 1 : -1) * heights[i] / 2.0);
    p.drawPolyline(wave);
  }
  return QIcon(pm);
}

}  // namespace

// ---- settings ---------------------------------------------------------------------------------

TWaveEditorSettings TWaveEditorSettings::Read() {
  // A default-built object supplies the fallback for each key, so the defaults stay in the type
  // and are not repeated here. Modes may come back out of range; ApplySettings clamps them before
  // use.
  const TWaveEditorSettings d;
  TWaveEditorSettings s;
  s.WAV_FileName = GlobalSettings_ReadString(kSection, QStringLiteral("WAV_FileName"), d.WAV_FileName);
  s.ScrollMode = GlobalSettings_ReadInteger(kSection, QStringLiteral("ScrollMode"), d.ScrollMode);
  s.PlayMode = GlobalSettings_ReadInteger(kSection, QStringLiteral("PlayMode"), d.PlayMode);
  s.VerticalZoomVisible = GlobalSettings_ReadBool(kSection, QStringLiteral("Panel_VerticalZoom_Visible"), d.VerticalZoomVisible);
  s.Player = ReadDevice(QStringLiteral("WavePlayer_"), d.Player);
  s.Recorder = ReadDevice(QStringLiteral("WaveRecorder_"), d.Recorder);
  s.LocatorAndAreaWidth = GlobalSettings_ReadInteger(kSection, QStringLiteral("Panel_LocatorAndArea_Width"), d.LocatorAndAreaWidth);
  s.MixerProgram = GlobalSettings_ReadString(kSection, QStringLiteral("MixerProgram"), d.MixerProgram);
  return s;
}

// Stores this object as it stands. FormWillBeClosed must copy the live window and device values
// into it first, and the keys must match those in Read.
void TWaveEditorSettings::Write() const {
  GlobalSettings_WriteString(kSection, QStringLiteral("WAV_FileName"), WAV_FileName);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("ScrollMode"), ScrollMode);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("PlayMode"), PlayMode);
  GlobalSettings_WriteBool(kSection, QStringLiteral("Panel_VerticalZoom_Visible"), VerticalZoomVisible);
  WriteDevice(QStringLiteral("WavePlayer_"), Player);
  WriteDevice(QStringLiteral("WaveRecorder_"), Recorder);
  GlobalSettings_WriteInteger(kSection, QStringLiteral("Panel_LocatorAndArea_Width"), LocatorAndAreaWidth);
  GlobalSettings_WriteString(kSection, QStringLiteral("MixerProgram"), MixerProgram);
}

void ApplyWaveDeviceSettings(TWaveplayer& Player, const TWaveDeviceSettings& S) {
  Player.SetBlockAnzahl(S.BlockAnzahl);
  // The player keeps a length of 0 only as a negative value (0 itself clamps to its minimum).
  Player.SetBlockSizeMS(S.BlockSizeMS > 0 ? S.BlockSizeMS : -1);
  // A block length in milliseconds takes precedence. With BlockSizeMS = 50 the stored BlockSize is
  // not applied; with BlockSizeMS = 0 the player first gets -1 and then the stored BlockSize.
  if (S.BlockSizeMS <= 0) Player.SetBlockSize(S.BlockSize);
  Player.SetDevID(S.DevID);
}

// ---- creation ---------------------------------------------------------------------------------

TFormWaveEditor::TFormWaveEditor(QWidget* AOwner) : TForm_Editor(AOwner) {
  // The constructor builds widgets and default hooks only. Settings, player and recorder follow in
  // FormCreate, and the methods that use the devices test them for null.
  setObjectName(QStringLiteral("FormWaveEditor"));
  setWindowTitle(QStringLiteral("WAVE-Editor"));
  setProperty("Tag", kTag);
  // It docks in "Tools" by dragging like the tool windows; the drag panel keeps its own press.
  EnableDockDrag(this);
  // These three function members can be replaced from outside, for instance to answer without a
  // disk, a timeline or a dialog. Their callers test them for being empty before calling.
  FreeSamplesQuery = [](TWaveDatei* F) { return F->FreeSamplesOnDisk(); };
  TimelinePlaying = [] {
    // The pointer is loaded once into a local, so the null test and the call use the same manager.
    TGlobalMediaManager* gmm = GlobalMediaManager.load();
    return gmm && gmm->Status() == msPlaying;
  };
  AskForWaveFile = [this] {
    const QString start = Settings.WAV_FileName.isEmpty() ? QStringLiteral("./Sound") : Settings.WAV_FileName;
    // A save dialog is used because the name may belong to a file that does not exist yet.
    // Overwrite confirmation is off since choosing an existing file opens it. Cancelling returns
    // an empty name, which the menu handler takes as "do nothing".
    return QFileDialog::getSaveFileName(this, QStringLiteral("Open a wave file..."), start,
                                        QStringLiteral("WAVE files (*.WAV *.wav)"), nullptr,
                                        QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
  };

  // The base form has put the tab control straight into its vertical layout. It is taken out here,
  // which does not delete it, and put back below between the level meter and the vertical zoom
  // bar.
  auto* outer = qobject_cast<QVBoxLayout*>(layout());
  outer->removeWidget(PageControl_Dateien);
  // Menus come before toolbars, because the drop-down buttons receive the finished menus as
  // arguments.
  BuildMenus();
  BuildToolbars();
  outer->addWidget(Panel_Oben);
  auto* middle = new QHBoxLayout;
  middle->setContentsMargins(0, 0, 0, 0);
  middle->setSpacing(1);
  Panel_Aussteuerung = new QWidget(this);
  Panel_Aussteuerung->setObjectName(QStringLiteral("Panel_Aussteuerung"));
  Panel_Aussteuerung->setFixedWidth(34);
  auto* meterLayout = new QVBoxLayout(Panel_Aussteuerung);
  meterLayout->setContentsMargins(0, 0, 0, 0);
  WaveAussteuerungControl = new TWaveAussteuerungControl(Panel_Aussteuerung);
  WaveAussteuerungControl->Color = kBtnFace;
  meterLayout->addWidget(WaveAussteuerungControl, 1);
  SpeedButton_LR = new QToolButton(Panel_Aussteuerung);
  SpeedButton_LR->setObjectName(QStringLiteral("SpeedButton_LR"));
  SpeedButton_LR->setText(QStringLiteral("L  R"));
  SpeedButton_LR->setToolTip(QStringLiteral("Reset maximum values"));
  connect(SpeedButton_LR, &QToolButton::clicked, this, [this] { WaveAussteuerungControl->ResetAbsMaxLR(); });
  meterLayout->addWidget(SpeedButton_LR);
  middle->addWidget(Panel_Aussteuerung);
  middle->addWidget(PageControl_Dateien, 1);
  Panel_VerticalZoom = new QWidget(this);
  Panel_VerticalZoom->setObjectName(QStringLiteral("Panel_VerticalZoom"));
  Panel_VerticalZoom->setFixedWidth(16);
  TrackBar_VerticalZoom = new QScrollBar(Qt::Vertical, Panel_VerticalZoom);
  TrackBar_VerticalZoom->setObjectName(QStringLiteral("TrackBar_VerticalZoom"));
  TrackBar_VerticalZoom->setMinimum(1);
  TrackBar_VerticalZoom->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(TrackBar_VerticalZoom, &QScrollBar::customContextMenuRequested, this,
          [this](const QPoint& P) { PopupMenu_VerticalZoom->popup(TrackBar_VerticalZoom->mapToGlobal(P)); });
  // A move of the bar goes to the active view. The way back, from view to bar, runs through
  // Update_VerticalZoomBar, which blocks this signal so that the two do not call each other in
  // turn.
  connect(TrackBar_VerticalZoom, &QScrollBar::valueChanged, this, [this](int V) {
    if (TWaveEditControl* c = AssignedWaveEditControl()) c->SetVerticalZoom(V);
  });
  // This panel has no layout; eventFilter stretches the scroll bar over it on each resize.
  Panel_VerticalZoom->installEventFilter(this);
  middle->addWidget(Panel_VerticalZoom);
  outer->addLayout(middle, 1);
  BuildStatusRow();
  outer->addWidget(Panel_Unten);

  // Adds to the title text the caller is building, for example " (48000 Hz) ReadOnly!". Without an
  // open file the suffix stays as it was.
  FModifyTitelEvent = [this](QObject*, QString& Suffix) {
    TWaveEditControl* c = AssignedWaveEditControl();
    if (!c || !c->WaveDatei()) return;
    Suffix += QStringLiteral(" (") + QString::number(c->WaveDatei()->SampleRate()) + QStringLiteral(" Hz)");
    // The file's own write permission, as the operator set it (an administrator could still write).
    const QFileInfo info(c->DateiName());
    // A file that does not exist reports no permissions at all, so without the exists() test a
    // vanished file would be shown as read-only.
    if (info.exists() && !(info.permissions() & QFileDevice::WriteOwner)) Suffix += QStringLiteral(" ReadOnly!");
  };
  SetAcceptDroppedFiles(true);
  setAcceptDrops(true);
  resize(760, 300);
  Enable_Controls();
}

// The global hook is cleared only if it still points to this window, so a hook installed by
// another one survives. Deleting page 0 also removes it from the tab control, so the loop ends at
// count 0. The devices are children of the window and are destroyed later, by the base
// destructors.
TFormWaveEditor::~TFormWaveEditor() {
  if (WaveEditorHook() == this) SetWaveEditorHook(nullptr);
  // The sheets' controls release their documents before the player goes.
  HaltDevices();
  while (PageControl_Dateien->count() > 0) delete PageControl_Dateien->widget(0);
}

void TFormWaveEditor::FormCreate(QObject* Sender) {
  Log(QStringLiteral("Creating Wave editor window"));
  TForm_Editor::FormCreate(Sender);
  Settings = TWaveEditorSettings::Read();
  // A remembered file that has since gone is forgotten, so the open dialog starts in "./Sound"
  // instead of at a dead name.
  if (!Settings.WAV_FileName.isEmpty() && !QFileInfo::exists(Settings.WAV_FileName)) Settings.WAV_FileName.clear();
  Log(QStringLiteral("Creating Wave editor player..."));
  // A failure to create a device is logged and the window opens all the same, for viewing without
  // that device. If the recorder fails, the player made before it stays in use.
  try {
    WavePlayer = new TWaveplayer(this);
    WavePlayer->setObjectName(QStringLiteral("WavePlayer"));
    WavePlayer->FillWaveDataBlockProc = [this](TWaveplayer*, void* Data, int32_t Size, int32_t& Samples,
                                               int32_t& Bytes, bool& Loop) {
      FillWaveDataBlock_Event(Data, Size, Samples, Bytes, Loop);
    };
    WavePlayer->OnStopPlaying = [this](TWaveplayer*) { StopPlaying_Event(); };
    WaveRecorder = new TWaveRecorder(this);
    WaveRecorder->setObjectName(QStringLiteral("WaveRecorder"));
    WaveRecorder->PausedWaveDataBlockProc = [this](TWaveRecorder*, void* Data, int32_t& Size) {
      Recorder_Level_Event(Data, Size);
    };
    WaveRecorder->FlushWaveDataBlockProc = [this](TWaveRecorder*, void* Data, int32_t& Size) {
      Recorder_Data_Event(Data, Size);
    };
    WaveRecorder->OnStopRecording = [this](TWaveRecorder*) { Recorder_Stop_Event(); };
  } catch (const std::exception& e) {
    Log(QStringLiteral("Creating Wave editor player exception: ") + QString::fromUtf8(e.what()));
  }
  Log(QStringLiteral("Reading Wave editor settings..."));
  // Has to come after the devices are created, because it also passes the block settings and
  // device numbers to them.
  ApplySettings();
  Log(QStringLiteral("Creating Wave editor window OK"));
}

void TFormWaveEditor::ApplySettings() {
  // Stored modes are limited to the three enum values 0 to 2 before the cast; a stored 7, for
  // example, becomes 2.
  SetScrollMode(TScrollMode(std::clamp(Settings.ScrollMode, 0, 2)));
  FPlayMode = TPlayMode(std::clamp(Settings.PlayMode, 0, 2));
  SetPlayMode(FPlayMode);
  Panel_VerticalZoom->setVisible(Settings.VerticalZoomVisible);
  // A stored width under 40 pixels is raised to 40, so the time fields cannot vanish from the
  // status row for good.
  Panel_LocatorAndArea->setFixedWidth(std::max(Settings.LocatorAndAreaWidth, 40));
  if (WavePlayer) ApplyWaveDeviceSettings(*WavePlayer, Settings.Player);
  if (WaveRecorder) {
    // The length last but one: a non-zero length recomputes the size.
    WaveRecorder->SetBlockAnzahl(Settings.Recorder.BlockAnzahl);
    WaveRecorder->SetBlockSize(Settings.Recorder.BlockSize);
    WaveRecorder->SetBlockSizeMS(Settings.Recorder.BlockSizeMS);
    WaveRecorder->SetDevID(Settings.Recorder.DevID);
  }
}

// Live values replace the loaded ones before saving. If a device could not be created, its block
// is skipped and the values read at start-up are written back unchanged.
void TFormWaveEditor::FormWillBeClosed() {
  Settings.ScrollMode = FScrollMode.load();
  Settings.PlayMode = FPlayMode.load();
  // isHidden() tells whether this panel itself was switched off. isVisible() would also be false
  // while the whole window is hidden, and the panel would then be saved as off.
  Settings.VerticalZoomVisible = !Panel_VerticalZoom->isHidden();
  Settings.LocatorAndAreaWidth = Panel_LocatorAndArea->width();
  // The braces fill the fields by position, so both lists must keep the field order of
  // TWaveDeviceSettings.
  if (WavePlayer)
    Settings.Player = {WavePlayer->BlockAnzahl(), WavePlayer->BlockSize(), WavePlayer->BlockSizeMS(), WavePlayer->DevID()};
  if (WaveRecorder)
    Settings.Recorder = {WaveRecorder->BlockAnzahl(), WaveRecorder->BlockSize(), WaveRecorder->BlockSizeMS(),
                         WaveRecorder->DevID()};
  Settings.Write();
  TForm_Editor::FormWillBeClosed();
}

void TFormWaveEditor::FormActivate(QObject* Sender) {
  TForm_Editor::FormActivate(Sender);
  // The full int32 range covers a file of whatever length, so the length need not be looked up.
  if (TWaveEditControl* c = AssignedWaveEditControl()) c->Neuzeichnen(0, std::numeric_limits<int32_t>::max());
}

// With a null slot the entry starts disabled and the caller must enable it and connect its own
// handler, as the "Close" and "Reopen" entries do. With a slot it is ready at once. The action is
// returned so the caller can put it into one of the lists that switch entries by state.
QAction* TFormWaveEditor::AddAction(QMenu* Menu, const QString& Text, void (TFormWaveEditor::*Slot)(),
                                    const QKeySequence& Key) {
  QAction* a = Menu->addAction(Text);
  if (Slot) connect(a, &QAction::triggered, this, Slot);
  else a->setEnabled(false);
  if (!Key.isEmpty()) {
    a->setShortcut(Key);
    addAction(a);  // the form's popup menu: its keys work while the window is active
  }
  return a;
}

// Panel_Oben and its layout must exist already, so this may be called only from BuildToolbars
// after the row is made. The button also joins FFileControls, which IdleAction disables while no
// file is open.
QToolButton* TFormWaveEditor::AddDropDown(const QString& Name, const QString& Caption, const QString& Hint, QMenu* Menu) {
  auto* b = new QToolButton(Panel_Oben);
  b->setObjectName(Name);
  b->setText(Caption);
  b->setToolTip(Hint);
  b->setMenu(Menu);
  b->setPopupMode(QToolButton::InstantPopup);
  Panel_Oben->layout()->addWidget(b);
  FFileControls << b;
  return b;
}

void TFormWaveEditor::BuildMenus() {
  using F = TFormWaveEditor;
  // The form is the parent: it frees the menus, and FindAction finds them by searching the form's
  // children.
  const auto menu = [this](const QString& Name) {
    auto* m = new QMenu(this);
    m->setObjectName(Name);
    return m;
  };
  ToolBar_PlayModes = menu(QStringLiteral("ToolBar_PlayModes"));
  // The loop index is cast to the enum, so these captions must stay in the order of TPlayMode. The
  // scroll mode captions below depend on TScrollMode in the same way.
  const char* const plays[] = {"Playmode: Normal", "Playmode: Loop area", "Playmode: Exclude area"};
  for (int i = 0; i < 3; ++i)
    connect(ToolBar_PlayModes->addAction(QString::fromLatin1(plays[i])), &QAction::triggered, this, [this, i] { SetPlayMode(TPlayMode(i)); });
  ToolBar_ScrollModes = menu(QStringLiteral("ToolBar_ScrollModes"));
  const char* const scrolls[] = {"Scrollmode: None", "Scrollmode: Pages", "Scrollmode: Soft"};
  for (int i = 0; i < 3; ++i)
    connect(ToolBar_ScrollModes->addAction(QString::fromLatin1(scrolls[i])), &QAction::triggered, this, [this, i] { SetScrollMode(TScrollMode(i)); });

  ToolBar_ScrollFunktionen = menu(QStringLiteral("ToolBar_ScrollFunktionen"));
  AddAction(ToolBar_ScrollFunktionen, QStringLiteral("Scroll to locator"), &F::ScrollToLocator);
  AddAction(ToolBar_ScrollFunktionen, QStringLiteral("Scroll to start"), &F::ScrollToStart);
  AddAction(ToolBar_ScrollFunktionen, QStringLiteral("Scroll to end"), &F::ScrollToEnd);
  // Actions in FAreaActions are enabled only while the active view has a marked area; IdleAction
  // and UpdatePopupMenuState keep them up to date.
  FAreaActions << AddAction(ToolBar_ScrollFunktionen, QStringLiteral("Scroll to area-start"), &F::ScrollToAreaStart);
  FAreaActions << AddAction(ToolBar_ScrollFunktionen, QStringLiteral("Scroll to area-end"), &F::ScrollToAreaEnd);

  ToolBar_ZoomFunktionen = menu(QStringLiteral("ToolBar_ZoomFunktionen"));
  AddAction(ToolBar_ZoomFunktionen, QStringLiteral("Zoom IN (<)"), &F::ZoomIn);
  AddAction(ToolBar_ZoomFunktionen, QStringLiteral("Zoom OUT (>)"), &F::ZoomOut);
  FAreaActions << AddAction(ToolBar_ZoomFunktionen, QStringLiteral("Show marked area"), &F::ShowMarkedArea);
  AddAction(ToolBar_ZoomFunktionen, QStringLiteral("Display all"), &F::DisplayAll);
  const struct {
    const char* Text;
    int32_t MSec;
  } zooms[] = {{"Zoom to 1 minute", 60000}, {"Zoom to 10 seconds", 10000}, {"Zoom to 1 second", 1000}, {"Zoom to 0,1 second", 100}};
  for (const auto& z : zooms) {
    // The number is copied into the lambda, because the table is local and is gone by the time the
    // action fires.
    const int32_t ms = z.MSec;
    connect(ToolBar_ZoomFunktionen->addAction(QString::fromLatin1(z.Text)), &QAction::triggered, this, [this, ms] { Zoom_Milliseconds(ms); });
  }
  connect(ToolBar_ZoomFunktionen->addAction(QStringLiteral("Zoom to 1 Sample = 3 Pixel")), &QAction::triggered, this,
          [this] { Zoom_PixelsPerSample(3); });

  ToolBar_Bereichsfunktionen = menu(QStringLiteral("ToolBar_Bereichsfunktionen"));
  FAreaActions << AddAction(ToolBar_Bereichsfunktionen, QStringLiteral("unmark area"), &F::UnmarkArea);
  AddAction(ToolBar_Bereichsfunktionen, QStringLiteral("Mark all"), &F::MarkAll);
  AddAction(ToolBar_Bereichsfunktionen, QStringLiteral("Create a new area with the mouse"), &F::CreateNewArea);
  AddAction(ToolBar_Bereichsfunktionen, QStringLiteral("Area-start to 0"), &F::AreaStartToZero);
  AddAction(ToolBar_Bereichsfunktionen, QStringLiteral("Area-end to end of file"), &F::AreaEndToEndOfFile);
  AddAction(ToolBar_Bereichsfunktionen, QStringLiteral("Area-start to Locator"), &F::AreaStartToLocator);
  AddAction(ToolBar_Bereichsfunktionen, QStringLiteral("Area-end to Locator"), &F::AreaEndToLocator);

  ToolBar_EditFunctions = menu(QStringLiteral("ToolBar_EditFunctions"));
  // These entries carry no shortcut although the popup menu's "Edit" entries for the same slots
  // do. Two actions of one window with the same key are ambiguous to Qt, and then neither would
  // fire.
  FAreaActions << AddAction(ToolBar_EditFunctions, QStringLiteral("Normalize marked area"), &F::Menu_AreaNormalizeClick);
  FAreaActions << AddAction(ToolBar_EditFunctions, QStringLiteral("Fade marked area"), &F::Menu_AreaFadeClick);
  FAreaActions << AddAction(ToolBar_EditFunctions, QStringLiteral("Marked area becomes silent"), &F::Menu_AreaSilentClick);
  FAreaActions << AddAction(ToolBar_EditFunctions, QStringLiteral("Delete samples in marked area"), &F::Menu_AreaDeleteClick);

  PopupMenu_WaveEditor = menu(QStringLiteral("PopupMenu_WaveEditor"));
  PopupMenu_WaveEditor->addAction(QStringLiteral("- Wave editor -"))->setEnabled(false);
  PopupMenu_WaveEditor->addSeparator();
  // setEnabled returns nothing, so the action is fetched again by its caption for the connect
  // below. The caption here and in FindAction must therefore stay equal.
  AddAction(PopupMenu_WaveEditor, QStringLiteral("Open / New..."), nullptr, QKeySequence(Qt::Key_F3))->setEnabled(true);
  connect(FindAction(QStringLiteral("Open / New...")), &QAction::triggered, this, [this] {
    const QString name = AskForWaveFile ? AskForWaveFile() : QString();
    if (name.isEmpty()) return;
    // Only here a new name is created as a new file, after asking for its format.
    FCreateMissing = true;
    // The flag stands for this one call only. Dropped files, "Reopen" and wave references come
    // through ShowWaveDatei with it off, so a wrong name there fails instead of creating a new
    // file.
    ShowWaveDatei(name);
    FCreateMissing = false;
  });
  FFileActions << AddAction(PopupMenu_WaveEditor, QStringLiteral("Close"), nullptr, QKeySequence(Qt::SHIFT | Qt::Key_F3));
  FFileActions.last()->setEnabled(true);
  connect(FFileActions.last(), &QAction::triggered, this, [this] { Close_ActiveSheet(); });
  FFileActions << AddAction(PopupMenu_WaveEditor, QStringLiteral("Close all"), nullptr, QKeySequence(Qt::CTRL | Qt::Key_F3));
  FFileActions.last()->setEnabled(true);
  connect(FFileActions.last(), &QAction::triggered, this, [this] {
    // Runs from the last tab down, so a closed tab does not shift those still to come. With three
    // tabs and the middle one in use elsewhere, 2 closes, 1 stays and 0 closes. Each tab is made
    // current first because closing works on the active one.
    for (int i = PageControl_Dateien->count() - 1; i >= 0; --i) {
      PageControl_Dateien->setCurrentIndex(i);
      Close_ActiveSheet();
    }
  });
  FFileActions << AddAction(PopupMenu_WaveEditor, QStringLiteral("Reopen"), nullptr);
  FFileActions.last()->setEnabled(true);
  connect(FFileActions.last(), &QAction::triggered, this, [this] {
    TWaveEditControl* c = AssignedWaveEditControl();
    if (!c) return;
    // The name is copied before closing, because the view is deleted along with its sheet. It is
    // touched again only in the branch where closing was refused and the sheet is still there;
    // that branch reopens the graphic files and repaints.
    const QString name = c->DateiName();
    if (Close_ActiveSheet()) {
      ShowWaveDatei(name);
    } else if (c->WaveDatei()) {
      c->WaveDatei()->OpenTempGrafikFiles(true);
      c->Neuzeichnen(0, std::numeric_limits<int32_t>::max());
    }
  });
  FFileActions << AddAction(PopupMenu_WaveEditor, QStringLiteral("Graphic refresh"), nullptr);
  FFileActions.last()->setEnabled(true);
  connect(FFileActions.last(), &QAction::triggered, this, [this] {
    TWaveEditControl* c = AssignedWaveEditControl();
    if (!c || !c->WaveDatei()) return;
    // The display data are computed before the repaint, which would otherwise still draw the
    // previous ones.
    c->WaveDatei()->Berechne_Grafikdaten(0, c->FileLength(), true);
    c->Neuzeichnen(0, std::numeric_limits<int32_t>::max());
  });
  PopupMenu_WaveEditor->addSeparator();
  QMenu* area = PopupMenu_WaveEditor->addMenu(QStringLiteral("Area"));
  area->setObjectName(QStringLiteral("MI_Area"));
  AddAction(area, QStringLiteral("Create new..."), &F::CreateNewArea);
  AddAction(area, QStringLiteral("Mark all"), &F::MarkAll);
  AddAction(area, QStringLiteral("Start to zero"), &F::AreaStartToZero);
  AddAction(area, QStringLiteral("End to end of file"), &F::AreaEndToEndOfFile);
  AddAction(area, QStringLiteral("Start to locator"), &F::AreaStartToLocator);
  AddAction(area, QStringLiteral("End to locator"), &F::AreaEndToLocator);
  FAreaActions << AddAction(area, QStringLiteral("Unmark"), &F::UnmarkArea, QKeySequence(Qt::CTRL | Qt::Key_Y));
  area->addSeparator();
  QAction* areaRefresh = area->addAction(QStringLiteral("Graphic refresh"));
  connect(areaRefresh, &QAction::triggered, this, [this] {
    TWaveEditControl* c = AssignedWaveEditControl();
    if (!c || !c->WaveDatei() || !c->HasArea()) return;
    // Same order as for the whole file, but limited to the marked frames, which saves work on a
    // long file.
    c->WaveDatei()->Berechne_Grafikdaten(c->MarkedSampleStart(), c->MarkedSampleStop(), true);
    c->Neuzeichnen(c->MarkedSampleStart(), c->MarkedSampleStop());
  });
  FAreaActions << areaRefresh;
  QMenu* edit = PopupMenu_WaveEditor->addMenu(QStringLiteral("Edit"));
  edit->setObjectName(QStringLiteral("MI_Edit"));
  FAreaActions << AddAction(edit, QStringLiteral("Normalize..."), &F::Menu_AreaNormalizeClick, QKeySequence(Qt::CTRL | Qt::Key_N));
  FAreaActions << AddAction(edit, QStringLiteral("Fade..."), &F::Menu_AreaFadeClick, QKeySequence(Qt::CTRL | Qt::Key_F));
  FAreaActions << AddAction(edit, QStringLiteral("Silence..."), &F::Menu_AreaSilentClick, QKeySequence(Qt::CTRL | Qt::Key_S));
  FAreaActions << AddAction(edit, QStringLiteral("Cut"), &F::Menu_CutClick, QKeySequence(Qt::CTRL | Qt::Key_X));
  FAreaActions << AddAction(edit, QStringLiteral("Copy"), &F::Menu_CopyClick, QKeySequence(Qt::CTRL | Qt::Key_C));
  // Entries in FPasteActions follow CanPaste() and not the marked area, since pasting needs no
  // area.
  FPasteActions << AddAction(edit, QStringLiteral("Paste Insert"), &F::Menu_InsertClick, QKeySequence(Qt::CTRL | Qt::Key_V));
  FPasteActions << AddAction(edit, QStringLiteral("Paste Overwrite"), &F::Menu_PasteMergeIn_OverwriteOldSamplesClick);
  FPasteActions << AddAction(edit, QStringLiteral("Paste Mix in"), &F::Menu_PasteMixInClick);
  FAreaActions << AddAction(edit, QStringLiteral("Delete"), &F::Menu_AreaDeleteClick, QKeySequence(Qt::Key_Delete));
  PopupMenu_WaveEditor->addSeparator();
  AddAction(PopupMenu_WaveEditor, QStringLiteral("Settings..."), nullptr)->setEnabled(true);
  connect(FindAction(QStringLiteral("Settings...")), &QAction::triggered, this, [this] {
    TWaveEditor_PropertiesDialog dialog;
    dialog.Form_WaveEditor = this;
    dialog.Execute();
  });
  // Keys without a menu entry. They belong to the form alone: a hidden entry of a menu takes no
  // shortcut, so Space, the winding keys and < > would do nothing.
  const auto key = [this](const QString& Text, const QKeySequence& Key, std::function<void()> Run) {
    // Adding the action to the form is what makes its key work; it appears in no menu.
    auto* a = new QAction(Text, this);
    a->setShortcut(Key);
    addAction(a);
    connect(a, &QAction::triggered, this, std::move(Run));
  };
  key(QStringLiteral("[Start / Stop]"), QKeySequence(Qt::Key_Space), [this] { StartStop(); });
  // Left / Right wind while the window is active: Ctrl+Shift 60 s, Ctrl 100 ms, Shift 1 ms, else 1 s.
  for (const int sign : {1, -1}) {
    for (const auto& [mods, ms] : {std::pair{Qt::KeyboardModifiers(Qt::NoModifier), 1000},
                                   std::pair{Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier), 60000},
                                   std::pair{Qt::KeyboardModifiers(Qt::ControlModifier), 100},
                                   std::pair{Qt::KeyboardModifiers(Qt::ShiftModifier), 1}}) {
      // Two directions times four modifier sets give eight actions. Ctrl+Shift+Left, for instance,
      // has sign -1 and 60000 ms and winds by -60000.
      const int32_t step = sign * ms;
      key(sign > 0 ? QStringLiteral("[Wind forward]") : QStringLiteral("[Wind back]"),
          QKeySequence(mods | (sign > 0 ? Qt::Key_Right : Qt::Key_Left)), [this, step] { Spulen(step); });
    }
  }
  key(QStringLiteral("[Zoom in]"), QKeySequence(Qt::Key_Less), [this] { ZoomIn(); });
  key(QStringLiteral("[Zoom out]"), QKeySequence(Qt::Key_Greater), [this] { ZoomOut(); });
  // Entry states are computed just as the menu opens, since the clipboard, the area or the
  // reference count may have changed since the last time.
  connect(PopupMenu_WaveEditor, &QMenu::aboutToShow, this, [this] { UpdatePopupMenuState(); });

  PopupMenu_VerticalZoom = menu(QStringLiteral("PopupMenu_VerticalZoom"));
  PopupMenu_VerticalZoom->addAction(QStringLiteral("- Vertical Zoombar -"))->setEnabled(false);
  PopupMenu_VerticalZoom->addSeparator();
  // The bar runs against the captions: "Maximum" is its lowest value and "Normal" its highest. A
  // newly opened file starts at "Normal".
  connect(PopupMenu_VerticalZoom->addAction(QStringLiteral("Maximum")), &QAction::triggered, this,
          [this] { TrackBar_VerticalZoom->setValue(TrackBar_VerticalZoom->minimum()); });
  connect(PopupMenu_VerticalZoom->addAction(QStringLiteral("Fit to Display")), &QAction::triggered, this, [this] {
    // The computed factor is raised to at least 1, the lower end of the bar.
    if (TWaveEditControl* c = AssignedWaveEditControl()) TrackBar_VerticalZoom->setValue(std::max(c->Calculate_DisplayFitZoomFaktor(), 1));
  });
  connect(PopupMenu_VerticalZoom->addAction(QStringLiteral("Normal")), &QAction::triggered, this,
          [this] { TrackBar_VerticalZoom->setValue(TrackBar_VerticalZoom->maximum()); });
}

void TFormWaveEditor::BuildToolbars() {
  Panel_Oben = new QWidget(this);
  Panel_Oben->setObjectName(QStringLiteral("Panel_Oben"));
  auto* row = new QHBoxLayout(Panel_Oben);
  row->setContentsMargins(1, 1, 1, 1);
  row->setSpacing(1);
  // Buttons appear in the row in the order of these calls, mixed with those from AddDropDown,
  // which append to the same layout.
  const auto button = [this, row](const QString& Name, const QString& Caption, const QString& Hint) {
    auto* b = new QToolButton(Panel_Oben);
    b->setObjectName(Name);
    b->setText(Caption);
    b->setToolTip(Hint);
    row->addWidget(b);
    return b;
  };
  SpeedButton_Menu = button(QStringLiteral("SpeedButton_Menu"), QStringLiteral("Menu"), QStringLiteral("open wave-editor-menu"));
  connect(SpeedButton_Menu, &QToolButton::clicked, this, [this] { PopupMenu_WaveEditor->popup(QCursor::pos()); });
  // The transport comes with the playing functions.
  SpeedButton_Start = button(QStringLiteral("SpeedButton_Start"), QStringLiteral("Start"), QStringLiteral("Start"));
  SpeedButton_Pause = button(QStringLiteral("SpeedButton_Pause"), QStringLiteral("Pause"), QStringLiteral("Pause"));
  SpeedButton_Stop = button(QStringLiteral("SpeedButton_Stop"), QStringLiteral("Stop"), QStringLiteral("Stop"));
  SpeedButton_Record = button(QStringLiteral("SpeedButton_Record"), QStringLiteral("Rec"), QStringLiteral("Rec-Mode ON /OFF"));
  SpeedButton_Record->setCheckable(true);
  connect(SpeedButton_Start, &QToolButton::clicked, this, [this] { SpeedButton_StartClick(); });
  connect(SpeedButton_Pause, &QToolButton::clicked, this, [this] { SpeedButton_PauseClick(); });
  connect(SpeedButton_Stop, &QToolButton::clicked, this, [this] { SpeedButton_StopClick(SpeedButton_Stop); });
  connect(SpeedButton_Record, &QToolButton::clicked, this, [this] { SpeedButton_RecordClick(); });
  DropDownButton_PlayMode = AddDropDown(QStringLiteral("DropDownButton_PlayMode"), QStringLiteral("Play"), QStringLiteral("Change playbackmode"), ToolBar_PlayModes);
  DropDownButton_ScrollMode = AddDropDown(QStringLiteral("DropDownButton_ScrollMode"), QStringLiteral("Follow"), QStringLiteral("Change scrollmode"), ToolBar_ScrollModes);
  SpeedButton_Darstellungsmethode_umschalten = button(QStringLiteral("SpeedButton_Darstellungsmethode_umschalten"),
                                                      QStringLiteral("Bars"), QStringLiteral("Change display method"));
  // The active view switches first. Update_Darstellungsmethode then reads the new method from it
  // and passes it to the button and the other sheets.
  connect(SpeedButton_Darstellungsmethode_umschalten, &QToolButton::clicked, this, [this] {
    if (TWaveEditControl* c = AssignedWaveEditControl()) c->Darstellungsmethode_Umschalten();
    Update_Darstellungsmethode();
  });
  // The starting icon shows bars to agree with the caption "Bars", because no view exists yet to
  // ask for its method.
  SpeedButton_Darstellungsmethode_umschalten->setIcon(
      DisplayMethodGlyph(Balken, SpeedButton_Darstellungsmethode_umschalten->palette().color(QPalette::ButtonText)));
  FFileControls << SpeedButton_Darstellungsmethode_umschalten;
  AddDropDown(QStringLiteral("DropDownButton_Zoom"), QStringLiteral("Zoom"), QStringLiteral("Zoom"), ToolBar_ZoomFunktionen);
  AddDropDown(QStringLiteral("DropDownButton_Scroll"), QStringLiteral("Scroll"), QStringLiteral("Scroll"), ToolBar_ScrollFunktionen);
  AddDropDown(QStringLiteral("DropDownButton_Area"), QStringLiteral("Area"), QStringLiteral("Area"), ToolBar_Bereichsfunktionen);
  AddDropDown(QStringLiteral("DropDownButton_Edit"), QStringLiteral("Edit"), QStringLiteral("Edit"), ToolBar_EditFunctions);
  Label_ActualEditMode = new QLabel(QStringLiteral(" Idle"), Panel_Oben);
  Label_ActualEditMode->setObjectName(QStringLiteral("Label_ActualEditMode"));
  row->addWidget(Label_ActualEditMode);
  PanelDisableGray_BeginWaveDragging = new TWaveDragPanel(this, Panel_Oben);
  row->addWidget(PanelDisableGray_BeginWaveDragging);
  FFileControls << PanelDisableGray_BeginWaveDragging;
  SpeedButton_CallWindowsMixer = button(QStringLiteral("SpeedButton_CallWindowsMixer"), QStringLiteral("Mixer"),
                                        QStringLiteral("Open Windows Play/Record Control-panel"));
  connect(SpeedButton_CallWindowsMixer, &QToolButton::clicked, this, [this] { CallMixer(); });
  row->addStretch(1);
}

void TFormWaveEditor::BuildStatusRow() {
  Panel_Unten = new QWidget(this);
  Panel_Unten->setObjectName(QStringLiteral("Panel_Unten"));
  auto* row = new QHBoxLayout(Panel_Unten);
  row->setContentsMargins(1, 1, 1, 1);
  row->setSpacing(1);
  const auto panel = [this, row](const QString& Name, const QString& Hint) {
    auto* l = new QLabel(Panel_Unten);
    l->setObjectName(Name);
    l->setToolTip(Hint);
    l->setFrameShape(QFrame::StyledPanel);
    // Qt paints a label's window colour only with this flag, and Update_InfoPanels relies on that
    // to turn the disk space panel red.
    l->setAutoFillBackground(true);
    row->addWidget(l);
    return l;
  };
  Panel_Info = panel(QStringLiteral("Panel_Info"), QString());
  row->setStretchFactor(Panel_Info, 1);
  Panel_FileSize = panel(QStringLiteral("Panel_FileSize"), QStringLiteral("Size of file"));
  Panel_FreeDiskSpace = panel(QStringLiteral("Panel_FreeDiskSpace"), QStringLiteral("Free space on drive"));
  Panel_LocatorAndArea = new QWidget(Panel_Unten);
  Panel_LocatorAndArea->setObjectName(QStringLiteral("Panel_LocatorAndArea"));
  Panel_LocatorAndArea->setFixedHeight(22);
  // The four fields in this panel have no layout; eventFilter calls LayoutLocatorAndArea when the
  // width changes.
  Panel_LocatorAndArea->installEventFilter(this);
  const auto edit = [this](const QString& Name, const QString& Hint) {
    auto* e = new TMouseUpDownEdit(Panel_LocatorAndArea);
    e->setObjectName(Name);
    e->setToolTip(Hint);
    e->setText(QStringLiteral("00:00:00.000"));
    // One handler serves the four time fields, and the captured pointer tells it which one was
    // left. The callback is a member of that same field, so the pointer stays valid as long as the
    // callback exists.
    e->OnExit = [this, e](QObject*) { TimeEditChanged(e); };
    e->OnDblClick = [this](QObject*) { ChangeZeitAnzeigeFormat(); };
    e->EvMouseUpDown = [e](QObject*, bool Up) { ChangeDigitAtCursor(e, Up, false); };
    return e;
  };
  Edit_Locator = edit(QStringLiteral("Edit_Locator"), QStringLiteral("Locatorposition"));
  Edit_Bereich = edit(QStringLiteral("Edit_Bereich"), QStringLiteral("Size of displayed area"));
  Edit_AreaStart = edit(QStringLiteral("Edit_AreaStart"), QStringLiteral("Start of marked area"));
  Edit_AreaEnd = edit(QStringLiteral("Edit_AreaEnd"), QStringLiteral("End of marked area"));
  row->addWidget(Panel_LocatorAndArea);
}

// Only places child widgets on a resize and then passes the event on, so the panels still handle
// it themselves.
bool TFormWaveEditor::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::Resize) {
    if (Watched == Panel_LocatorAndArea) LayoutLocatorAndArea();
    else if (Watched == Panel_VerticalZoom) TrackBar_VerticalZoom->setGeometry(0, 0, Panel_VerticalZoom->width(), Panel_VerticalZoom->height());
  }
  return TForm_Editor::eventFilter(Watched, Event);
}

void TFormWaveEditor::LayoutLocatorAndArea() {
  const QList<QWidget*> children = Panel_LocatorAndArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  if (children.isEmpty()) return;
  // Shares the width evenly with a gap of one pixel, and the first r fields take one pixel more.
  // For 203 pixels and 4 fields, w = 50 and r = 3: fields start at 0, 51, 102 and 153, each 50
  // wide. The last one takes whatever is left, so it ends exactly at the right edge.
  const int width = Panel_LocatorAndArea->width(), n = int(children.size());
  const int w = width / n, r = width % n;
  int x = 0;
  for (int i = 0; i < n; ++i) {
    const int cw = w - 1 + (i < r ? 1 : 0);
    children[i]->setGeometry(x, 0, i == n - 1 ? width - x : cw, Panel_LocatorAndArea->height());
    x += cw + 1;
  }
}

// Returns the first action whose caption matches exactly, or null. Captions that are looked up
// must therefore be unique among the form's menus; "Graphic refresh", which occurs twice, would be
// no use here.
QAction* TFormWaveEditor::FindAction(const QString& Text) const {
  for (QMenu* m : findChildren<QMenu*>())
    for (QAction* a : m->actions())
      if (a->text() == Text) return a;
  return nullptr;
}

// ---- sheets -----------------------------------------------------------------------------------

TWaveEditControl* TFormWaveEditor::AssignedWaveEditControl() {
  // The active view is looked up afresh on each call, since tabs change and close at any time.
  // Null means that no file is open, and commands return without effect then.
  PWaveEditControl = GetActiveControl<TWaveEditControl>();
  return PWaveEditControl;
}

TScrollZoomBereichBar* TFormWaveEditor::ActiveScrollZoomBar() const { return GetActiveControl<TScrollZoomBereichBar>(); }

bool TFormWaveEditor::HasArea() {
  TWaveEditControl* c = AssignedWaveEditControl();
  return c && c->HasArea();
}

TDateiSheet* TFormWaveEditor::Sheet_Open(const QString& DName) {
  // The base class adds the tab; a null result means there is nothing to fill, and only the final
  // reconnecting is done.
  TDateiSheet* sheet = TForm_Editor::Sheet_Open(DName);
  if (sheet) {
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new TScrollZoomBereichBar(sheet);
    bar->SetColorBereich(kBarArea);
    auto* c = new TWaveEditControl(sheet);
    c->SetDateiName(DName);
    // Success is read from the view: it must now hold the requested file name. A failed open
    // therefore needs no separate return value.
    bool opened = SameFile(c->DateiName(), DName);
    // A missing file is created only when it was asked for through "Open / New...", the name ends
    // in .wav, nothing exists under it and the manager is there.
    if (!opened && FCreateMissing && IsWavName(DName) && !QFileInfo::exists(DName) && GlobalWaveDateiManager()) {
      // A new name: the file is created after asking for channels and rate.
      TWaveDatei created(GlobalWaveDateiManager());
      if (created.CreateWaveDatei(DName, 0, 0, false)) {
        // The new file is closed before the view opens it by name, so the two do not hold it open
        // at once.
        created.CloseFiles();
        c->SetDateiName(DName);
        opened = SameFile(c->DateiName(), DName);
      }
    }
    if (opened) {
      layout->addWidget(c, 1);
      layout->addWidget(bar);
      // Bar and view need each other: the view reports its position to the bar, and the bar moves
      // the view. Both links are set before the first range below.
      c->SetScrollZoomBar(bar);
      bar->SetWaveViewControl(c);
      bar->SampleRate = c->WaveDatei()->SampleRate();
      c->SetColor(kBtnFace);
      c->SetColorBereich(kAreaBand);
      bar->SetPosition(0);
      bar->SetBereich(0);
      bar->SetBereich(c->FileLength());
      // The bar's maximum must first be taken from this file. Setting the value first would use
      // the maximum left over from the file shown before.
      Update_VerticalZoomBar();
      TrackBar_VerticalZoom->setValue(TrackBar_VerticalZoom->maximum());
      // Remembered for the start folder of the open dialog and saved with the settings on closing.
      Settings.WAV_FileName = c->DateiName();
      Log(QStringLiteral("Opened wave-file [") + c->DateiName() + QLatin1Char(']'));
      DisplayTitel();
    } else {
      Log(QStringLiteral("Wave-file [") + DName + QStringLiteral("] could not be opened"));
      // Deleting the sheet also removes its tab and frees the view and the bar inside it. The
      // caller gets null.
      delete sheet;
      sheet = nullptr;
      DisplayTitel();
    }
  }
  // Needed after a failure too: another tab, or none, may be the active one now, and the devices
  // and displays have to follow it.
  Verbinde();
  Enable_Controls();
  return sheet;
}

// Returns true only if the sheet was really closed, which "Reopen" uses to choose between opening
// again and refreshing.
bool TFormWaveEditor::Close_ActiveSheet() {
  TWaveEditControl* c = AssignedWaveEditControl();
  // A document still used elsewhere (a wave reference of a project) keeps its sheet.
  if (c && c->WaveDatei() && c->WaveDatei()->ReferenceCount() > 1) {
    Log(QStringLiteral("Wave-file [") + c->DateiName() + QStringLiteral("] is still in use and stays open"));
    Enable_Controls();
    return false;
  }
  // The devices must let go of the document before the sheet that holds it is destroyed.
  HaltDevices();
  const bool closed = TForm_Editor::Close_ActiveSheet();
  Verbinde();
  Enable_Controls();
  return closed;
}

// Works on a named file instead of the active one and, unlike Close_ActiveSheet, does not look at
// the reference count. Names are compared as plain text without regard to case, so DName must be
// spelled as the view stores it. True means that a matching sheet was found; false leaves the tabs
// and devices untouched.
bool TFormWaveEditor::Close_File(const QString& DName) {
  for (int i = PageControl_Dateien->count() - 1; i >= 0; --i) {
    auto* sheet = qobject_cast<TDateiSheet*>(PageControl_Dateien->widget(i));
    auto* c = sheet ? sheet->findChild<TWaveEditControl*>() : nullptr;
    if (!c || c->DateiName().compare(DName, Qt::CaseInsensitive) != 0) continue;
    PageControl_Dateien->setCurrentIndex(i);
    HaltDevices();
    TForm_Editor::Close_ActiveSheet();
    Verbinde();
    Enable_Controls();
    return true;
  }
  return false;
}

void TFormWaveEditor::Verbinde() {
  // Another sheet: the devices halt before their events see its file, and record mode ends.
  HaltDevices();
  // The flag is cleared before the recorder is closed, so code called from there already sees
  // record mode as ended.
  if (FAufnahmeModus) {
    FAufnahmeModus = false;
    Close_Recorder();
  }
  // setChecked does not emit clicked(), so SpeedButton_RecordClick does not run from here.
  SpeedButton_Record->setChecked(false);
  if (TWaveEditControl* c = AssignedWaveEditControl()) {
    // HaltDevices has set this to null. It is set to the new document only now, with the devices
    // stopped, so a device event cannot meet a half-changed state.
    FActiveDatei.store(c->WaveDatei());
    c->SetColorLocator(QColor(0, 255, 0));
    if (TScrollZoomBereichBar* bar = ActiveScrollZoomBar()) bar->SetColorLocator(QColor(0, 255, 0));
    // The area is copied from the new view, because the values still held belong to the previous
    // file.
    FAreaStart = c->MarkedSampleStart();
    FAreaStop = c->MarkedSampleStop();
    Initialize_Device();
    Update_Darstellungsmethode();
    WaveAussteuerungControl->SetIsStereo(c->IsStereo());
    // The callbacks are assigned anew on each call, which replaces the old ones and does not add
    // to them. Their handlers look up the active view themselves.
    c->OnMoveLocator = [this](QObject*) { Show_LocatorTime(); };
    c->OnMoveMarkedSampleStart = c->OnMoveMarkedSampleStop = [this](QObject*) { Show_AreaTimes(); };
    c->OnBereichChange = [this](QObject*) { Show_BereichTime(); };
    c->OnVerticalZoomChange = [this](QObject*) { Update_VerticalZoomBar(); };
    // The mouse events lead to AreaMoved_Event, while the plain move events above only refresh the
    // time fields. Commands that set an area end in code must therefore call AreaMoved_Event
    // themselves, as the area commands below do.
    c->OnMouseMoveMarkedSampleStart = c->OnMouseMoveMarkedSampleStop = [this](QObject*) { AreaMoved_Event(); };
    c->OnMouseMoveLocator = [this](QObject*) { MouseMoveLocator_Event(); };
    c->OnMouseMoveLocatorRightClick = [this](QObject*) { LocatorRightClick_Event(); };
    c->PopupMenu = PopupMenu_WaveEditor;
    Aktualisiere_ZeitAnzeigen();
    Update_VerticalZoomBar();
  }
  DisplayTitel();
}

// The devices are told to stop first and only then is the document pointer cleared. It stays null
// until Verbinde sets it. Calling this twice in a row is normal, since closing a sheet does so
// here and again in Verbinde.
void TFormWaveEditor::HaltDevices() {
  if (WavePlayer) WavePlayer->SetStatus(msStopped);
  if (WaveRecorder) WaveRecorder->SetStatus(msStopped);
  FActiveDatei.store(nullptr);
}

void TFormWaveEditor::Enable_Controls() {
  // While the system is busy the controls keep the state they have.
  if (IsSystemBusy()) return;
  const bool file = GetActiveControl<TWaveEditControl>() != nullptr;
  // The menu button stays usable without a file, since opening one starts there. The other direct
  // children of the panel, transport and mixer button included, need an open file.
  for (QWidget* w : Panel_Oben->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (w != SpeedButton_Menu) w->setEnabled(file);
  Panel_Unten->setEnabled(file);
}

// "Close" belongs to FFileActions and is first switched with the rest, then set again by the
// reference count, so this order matters. Its condition mirrors the refusal in Close_ActiveSheet.
void TFormWaveEditor::UpdatePopupMenuState() {
  TWaveEditControl* c = AssignedWaveEditControl();
  for (QAction* a : FFileActions) a->setEnabled(c != nullptr);
  if (QAction* close = FindAction(QStringLiteral("Close")))
    close->setEnabled(c && c->WaveDatei() && c->WaveDatei()->ReferenceCount() <= 1);
  for (QAction* a : FAreaActions) a->setEnabled(c && c->HasArea());
  const bool paste = CanPaste();
  for (QAction* a : FPasteActions) a->setEnabled(paste);
}

// A drop is taken whole or not at all: "a.wav" together with "b.txt" opens nothing. When several
// files are taken, the last one opened ends up active.
void TFormWaveEditor::ProcessDroppedFiles(const QStringList& FileNames, const QPoint&) {
  if (FileNames.isEmpty() || !std::all_of(FileNames.begin(), FileNames.end(), IsWavName)) return;
  for (const QString& f : FileNames) ShowWaveDatei(f);
}

// Opens the file or brings its tab to the front. The check afterwards is needed because after a
// failed open another file may be active, and its document must not be returned as if it were the
// requested one.
TWaveDatei* TFormWaveEditor::ShowWaveDatei(const QString& Name) {
  if (!IsSheet_Open(Name)) Sheet_Open(Name);
  else SelectDatei(Name);
  TWaveEditControl* c = AssignedWaveEditControl();
  if (!c || !SameFile(c->DateiName(), Name)) return nullptr;
  // The window itself comes forward by F7 or the Windows menu, like every tool window.
  return c->WaveDatei();
}

// Acts only if the named file is the active one, so ShowWaveDatei has to come first. Positions are
// limited to 0 to 2^31 - 1. If start and stop leave no area, the locator still moves but the zoom
// stays.
void TFormWaveEditor::MarkArea(const QString& Name, int64_t StartFrame, int64_t StopFrame) {
  TWaveEditControl* c = AssignedWaveEditControl();
  if (!c || !SameFile(c->DateiName(), Name)) return;
  c->SetMarkedSampleStop(Frames(StopFrame));
  c->SetMarkedSampleStart(Frames(StartFrame));
  c->SetLocator(Frames(StartFrame));
  AreaMoved_Event();
  if (c->HasArea()) ShowMarkedArea();
}

// With AllowHide it works as a toggle: a window already in front is minimised, otherwise it is
// shown and raised. A docked form is not a window of its own and is not minimised.
void TFormWaveEditor::Activate_AForm(bool AllowHide) {
  const bool front = isVisible() && isActiveWindow() && !isMinimized();
  if (front && AllowHide && isWindow()) {
    showMinimized();
    return;
  }
  if (isMinimized()) showNormal();
  else show();
  raise();
  activateWindow();
}

// ---- zoom, scroll, area -----------------------------------------------------------------------

void TFormWaveEditor::Zoom_Samples(int32_t Value) {
  TWaveEditControl* c = AssignedWaveEditControl();
  if (!c || Value == c->SampleBereich()) return;
  // 64-bit values keep the sums and differences below from overflowing for positions near the
  // int32 limit.
  const int64_t l = c->SamplePos_links(), b = c->SampleBereich(), h = Value / 2;
  const auto inView = [&](int64_t v) { return v >= l && v <= l + b; };
  // Chooses what stays in the middle: the locator if it is in view, else the area start, else the
  // area end, else the current centre. With left edge 1000, width 4000 and Value 2000, h is 1000:
  // a locator at 2500 gives a new left edge of 1500, and without an anchor it is 1000 + 2000 -
  // 1000 = 2000.
  int64_t first = l + b / 2 - h;
  if (inView(c->Locator())) first = c->Locator() - h;
  else if (c->HasArea() && inView(c->MarkedSampleStart())) first = c->MarkedSampleStart() - h;
  else if (c->HasArea() && inView(c->MarkedSampleStop())) first = c->MarkedSampleStop() - h;
  // The left edge is set before and again after the width, so it holds even if changing the width
  // has moved it.
  c->SetSamplePos_links(int32_t(first));
  c->SetSampleBereich(Value);
  c->SetSamplePos_links(int32_t(first));
}

void TFormWaveEditor::Zoom_PixelsPerSample(int32_t PixelsPerSample) {
  TWaveEditControl* c = AssignedWaveEditControl();
  if (!c) return;
  // Guards the division against a zero or negative argument. A view 900 pixels wide at 3 pixels
  // per sample shows 300 samples, and a very narrow view still shows at least one.
  const int32_t k = std::max(PixelsPerSample, 1);
  const int32_t v = std::max(c->width() / k, 1);
  const int64_t l = c->SamplePos_links(), b = c->SampleBereich();
  const auto inside = [&](int64_t x) { return x > l && x < l + b; };
  // Unlike in Zoom_Samples, the left edge stays put if neither the locator nor an area end is
  // inside the view.
  int64_t first = l;
  if (inside(c->Locator())) first = c->Locator() - v / 2;
  else if (c->HasArea() && inside(c->MarkedSampleStart())) first = c->MarkedSampleStart() - v / 2;
  else if (c->HasArea() && inside(c->MarkedSampleStop())) first = c->MarkedSampleStop() - v / 2;
  c->SetSamplePos_links(int32_t(first));
  c->SetSampleBereich(v);
  c->SetSamplePos_links(int32_t(first));
}

void TFormWaveEditor::Zoom_Milliseconds(int32_t MSec) {
  // A rate of 0 means that no file is open. Otherwise 44100 Hz and 10000 ms give 441000 frames.
  if (ActiveRate() <= 0) return;
  Zoom_Samples(int32_t(std::lround(ActiveRate() / 1000.0 * MSec)));
}

void TFormWaveEditor::ZoomIn() {
  // Keeps 80 percent of the visible frames: 1000 becomes 800. ZoomOut takes 120 percent, so one
  // step each way gives 960 and not 1000 again.
  if (TWaveEditControl* c = AssignedWaveEditControl()) Zoom_Samples(int32_t(std::lround(c->SampleBereich() * 0.8)));
}

void TFormWaveEditor::ZoomOut() {
  if (TWaveEditControl* c = AssignedWaveEditControl())
    Zoom_Samples(int32_t(std::min<double>(std::lround(c->SampleBereich() * 1.2), std::numeric_limits<int32_t>::max())));
}

void TFormWaveEditor::ShowMarkedArea() {
  TWaveEditControl* c = AssignedWaveEditControl();
  if (!c || !c->HasArea()) return;
  // The scroll factor is the margin on each side in ten-thousandths of the view. With a factor of
  // 1000 and an area of 8000 frames, 8000 / 8000 * 10000 shows 10000 frames, and the left edge
  // lies 1000 frames before the area. The factor must be below 5000, or no width is left for the
  // area.
  const double f = double(c->ScrollFaktor());
  const int32_t visible =
      int32_t(std::lround(double(c->MarkedSampleStop() - c->MarkedSampleStart()) / (10000.0 - 2 * f) * 10000.0));
  c->SetSampleBereich(visible);
  // The margin is taken from the width the view reports now and not from the one asked for, so it
  // also fits if the view has limited it.
  c->SetSamplePos_links(c->MarkedSampleStart() - int32_t(std::lround(c->SampleBereich() * f / 10000.0)));
}

void TFormWaveEditor::DisplayAll() {
  if (TWaveEditControl* c = AssignedWaveEditControl()) {
    c->SetSamplePos_links(0);
    // The largest int32 stands for "everything"; ScrollToEnd uses the same value for the end of
    // the file.
    c->SetSampleBereich(std::numeric_limits<int32_t>::max());
  }
}

void TFormWaveEditor::ScrollToLocator() {
  // Centres the view without moving the locator: a locator at 5000 and 2000 visible frames give a
  // left edge of 4000. The other scroll commands move the locator as well.
  if (TWaveEditControl* c = AssignedWaveEditControl()) c->SetSamplePos_links(c->Locator() - c->SampleBereich() / 2);
}

void TFormWaveEditor::ScrollToStart() {
  if (TWaveEditControl* c = AssignedWaveEditControl()) {
    c->SetSamplePos_links(0);
    c->SetLocator(0);
  }
}

void TFormWaveEditor::ScrollToEnd() {
  if (TWaveEditControl* c = AssignedWaveEditControl()) {
    c->SetSamplePos_links(std::numeric_limits<int32_t>::max());
    c->SetLocator(std::numeric_limits<int32_t>::max());
  }
}

void TFormWaveEditor::ScrollToAreaStart() {
  TWaveEditControl* c = AssignedWaveEditControl();
  if (!c || !c->HasArea()) return;
  c->SetSamplePos_links(c->MarkedSampleStart() - c->SampleBereich() / 2);
  c->SetLocator(c->MarkedSampleStart());
}

void TFormWaveEditor::ScrollToAreaEnd() {
  TWaveEditControl* c = AssignedWaveEditControl();
  if (!c || !c->HasArea()) return;
  c->SetSamplePos_links(c->MarkedSampleStop() - c->SampleBereich() / 2);
  c->SetLocator(c->MarkedSampleStop());
}

void TFormWaveEditor::UnmarkArea() {
  TWaveEditControl* c = AssignedWaveEditControl();
  if (!c) return;
  c->update();
  // Putting the end onto the start leaves an empty area, which counts as none. The start keeps its
  // place.
  c->SetMarkedSampleStop(c->MarkedSampleStart());
  AreaMoved_Event();
}

void TFormWaveEditor::MarkAll() {
  TWaveEditControl* c = AssignedWaveEditControl();
  if (!c) return;
  c->SetMarkedSampleStart(0);
  c->SetMarkedSampleStop(c->FileLength());
  AreaMoved_Event();
  c->update();
}

void TFormWaveEditor::CreateNewArea() {
  // Only sets a mode; the area is then made with the mouse in the view. IdleAction shows " Create
  // area" while the mode is on.
  if (TWaveEditControl* c = AssignedWaveEditControl()) c->MarkNewArea = true;
}

void TFormWaveEditor::AreaStartToZero() {
  if (TWaveEditControl* c = AssignedWaveEditControl()) {
    c->SetMarkedSampleStart(0);
    AreaMoved_Event();
  }
}

void TFormWaveEditor::AreaEndToEndOfFile() {
  if (TWaveEditControl* c = AssignedWaveEditControl()) {
    c->SetMarkedSampleStop(c->FileLength());
    AreaMoved_Event();
  }
}

void TFormWaveEditor::AreaStartToLocator() {
  TWaveEditControl* c = AssignedWaveEditControl();
  if (!c) return;
  // Without an area the end is moved out first, so the result runs from the locator to the end of
  // the file and not from the locator to some leftover position.
  if (!c->HasArea()) c->SetMarkedSampleStop(std::numeric_limits<int32_t>::max());
  c->SetMarkedSampleStart(c->Locator());
  AreaMoved_Event();
}

void TFormWaveEditor::AreaEndToLocator() {
  TWaveEditControl* c = AssignedWaveEditControl();
  if (!c) return;
  // Without an area the start goes to 0, so the new area covers the beginning of the file up to
  // the locator.
  if (!c->HasArea()) c->SetMarkedSampleStart(0);
  c->SetMarkedSampleStop(c->Locator());
  AreaMoved_Event();
}


// ---- time edits -------------------------------------------------------------------------------

int32_t TFormWaveEditor::ActiveRate() const {
  // Returns 0 without an open file. Callers either stop at 0 or, like TimeText, raise it to 1 so
  // that no time is computed with a zero rate.
  auto* c = GetActiveControl<TWaveEditControl>();
  return c && c->WaveDatei() ? c->WaveDatei()->SampleRate() : 0;
}

QString TFormWaveEditor::TimeText(int64_t Frames) const { return SamplesToStr(Frames, std::max(ActiveRate(), 1), TimeFormat, false); }

void TFormWaveEditor::Show_LocatorTime() {
  if (TWaveEditControl* c = AssignedWaveEditControl()) Edit_Locator->SetText(TimeText(c->Locator()));
}

void TFormWaveEditor::Show_AreaTimes() {
  if (TWaveEditControl* c = AssignedWaveEditControl()) {
    Edit_AreaStart->SetText(TimeText(c->MarkedSampleStart()));
    Edit_AreaEnd->SetText(TimeText(c->MarkedSampleStop()));
  }
}

void TFormWaveEditor::Show_BereichTime() {
  if (TWaveEditControl* c = AssignedWaveEditControl()) Edit_Bereich->SetText(TimeText(c->SampleBereich()));
}

void TFormWaveEditor::Aktualisiere_ZeitAnzeigen() {
  Show_LocatorTime();
  Show_AreaTimes();
  Show_BereichTime();
}

void TFormWaveEditor::ChangeZeitAnzeigeFormat() {
  // Steps through the three formats 0, 1, 2 and back to 0. The displays below must be rewritten,
  // since their texts were made in the previous format.
  TimeFormat = (TimeFormat + 1) % 3;
  Aktualisiere_ZeitAnzeigen();
  Update_InfoPanels();
  if (TScrollZoomBereichBar* bar = ActiveScrollZoomBar()) bar->update();
}

// Applies the text of a field the user has left. Frames() limits the parsed value, so a negative
// time becomes 0. The area fields also report the move, because setting an end from code does not
// run the mouse callbacks.
void TFormWaveEditor::TimeEditChanged(TMouseUpDownEdit* Edit) {
  TWaveEditControl* c = AssignedWaveEditControl();
  if (!c || ActiveRate() <= 0) return;
  int64_t v = 0;
  // Unparsable text is ignored.
  if (!StrToUnitsAtRate(v, ActiveRate(), Edit->text(), false)) return;
  if (Edit == Edit_Bereich) Zoom_Samples(Frames(v));
  else if (Edit == Edit_Locator) {
    // While the timeline plays, the locator is not moved by hand; the typed text is replaced by
    // the real position.
    if (TimelinePlaying && TimelinePlaying()) return Show_LocatorTime();
    c->SetLocator(Frames(v));
  }
  else if (Edit == Edit_AreaStart) c->SetMarkedSampleStart(Frames(v)), AreaMoved_Event();
  else if (Edit == Edit_AreaEnd) c->SetMarkedSampleStop(Frames(v)), AreaMoved_Event();
}

void TFormWaveEditor::Update_VerticalZoomBar() {
  TWaveEditControl* c = AssignedWaveEditControl();
  if (!c) return;
  // Setting a new maximum can change the value, and without the blocker valueChanged would write
  // it back into the view before its own zoom is read below.
  const QSignalBlocker block(TrackBar_VerticalZoom);
  const int max = std::max(c->Calculate_MaxFitZoomFaktor(), 1);
  TrackBar_VerticalZoom->setMaximum(max);
  // An arrow step is a tenth of the range but at least 1: a maximum of 55 gives 5, a maximum of 7
  // would give 0 and is raised to 1.
  TrackBar_VerticalZoom->setSingleStep(std::max(max / 10, 1));
  TrackBar_VerticalZoom->setValue(c->VerticalZoom());
}

void TFormWaveEditor::Update_Darstellungsmethode() {
  TWaveEditControl* active = AssignedWaveEditControl();
  if (!active) return;
  const TWaveDarstellung method = active->WaveDarstellung();
  SpeedButton_Darstellungsmethode_umschalten->setText(method == Balken ? QStringLiteral("Bars") : QStringLiteral("Lines"));
  SpeedButton_Darstellungsmethode_umschalten->setIcon(
      DisplayMethodGlyph(method, SpeedButton_Darstellungsmethode_umschalten->palette().color(QPalette::ButtonText)));
  // The active view decides and the others follow, so switching tabs does not change the way waves
  // are drawn.
  for (TWaveEditControl* c : PageControl_Dateien->findChildren<TWaveEditControl*>())
    if (c != active && c->WaveDarstellung() != method) c->SetWaveDarstellung(method);
}

void TFormWaveEditor::Update_InfoPanels() {
  TWaveEditControl* c = AssignedWaveEditControl();
  if (!c || !c->WaveDatei() || ActiveRate() <= 0) return;
  if (WavePlayer) {
    const QString info = QStringLiteral("Errors: %1, Blocks: %2/%3/%4, Bufferpos: %5")
                             .arg(WavePlayer->NumFehler())
                             .arg(WavePlayer->BlocksInQueue())
                             .arg(WavePlayer->MinBlocksInQueue())
                             .arg(WavePlayer->BlockAnzahl())
                             .arg(TimeText(FileSamplePosition.load()));
    Panel_Info->setText(info);
    Panel_Info->setToolTip(QStringLiteral("Waveplayer informations:\r\n") + info);
  }
  Panel_FileSize->setText(TimeText(c->FileLength()));
  // The largest int64 means that the free space is unknown. It shows as question marks and, being
  // above 0, is not painted red.
  const int64_t free = FreeSamplesQuery ? FreeSamplesQuery(c->WaveDatei()) : std::numeric_limits<int64_t>::max();
  Panel_FreeDiskSpace->setText(free == std::numeric_limits<int64_t>::max() ? QStringLiteral("? ? ?") : TimeText(free));
  QPalette pal = Panel_FreeDiskSpace->palette();
  // The colour is set on each pass, also back to normal, so the warning goes away once there is
  // room again.
  pal.setColor(QPalette::Window, free > 0 ? kBtnFace : QColor(255, 0, 0));
  Panel_FreeDiskSpace->setPalette(pal);
}

// ---- idle, mixer, drag ------------------------------------------------------------------------

void TFormWaveEditor::IdleAction(QObject* Sender, int64_t IdleTime) {
  // Exceptions are caught and logged here so that a failing display update does not escape into
  // the idle loop of the program.
  try {
    TForm_Editor::IdleAction(Sender, IdleTime);
    PageControl_Dateien->setEnabled(!Lock_ToolsWindows);
    // Stands before the time checks so that it runs on each idle call, even while the window is
    // hidden.
    PlayingTimer_Event();
    // First gate: after a pass at IdleTime 100, calls up to 109 stop here, and a hidden window
    // stops here at once.
    if (IdleTime < NextIdleAction || !isVisible()) return;
    NextIdleAction = IdleTime + 10;
    if (TScrollZoomBereichBar* bar = ActiveScrollZoomBar()) bar->IdleAction(IdleTime);
    // Second gate for the title, enabled states and information panels, which are refreshed only
    // when more than 2000 units of IdleTime have passed.
    if (NextSlowIdleAction >= IdleTime) return;
    NextSlowIdleAction = IdleTime + 2000;
    setWindowTitle(QStringLiteral("WAVE-Editor") + (Lock_ToolsWindows ? QStringLiteral("°") : QString()));
    TWaveEditControl* c = AssignedWaveEditControl();
    for (QWidget* w : FFileControls) w->setEnabled(c != nullptr);
    for (QAction* a : FAreaActions) a->setEnabled(c && c->HasArea());
    Label_ActualEditMode->setText(c && c->MarkNewArea ? QStringLiteral(" Create area") : QStringLiteral(" Idle"));
    Update_InfoPanels();
  } catch (const std::exception& e) {
    Log(QStringLiteral("TFormWaveEditor.IdleAction exception: ") + QString::fromUtf8(e.what()));
  }
}

bool TFormWaveEditor::CallMixer() {
  // The whole trimmed setting is taken as the program name, with no arguments split off, so a path
  // with spaces works and options cannot be added. True means that the program was started, not
  // that it has finished.
  const QString program = Settings.MixerProgram.trimmed();
  // The program is started directly: no shell reads the setting.
  if (program.isEmpty() || !QProcess::startDetached(program, {})) {
    Log(QStringLiteral("Mixer program could not be started [") + program + QLatin1Char(']'));
    return false;
  }
  return true;
}

// Returns a new object that the caller must hand on or delete, or null without an open file. Area
// ends are frame numbers, which only become times together with the sample rate, so the rate is
// sent along.
QMimeData* TFormWaveEditor::WaveDragMimeData() {
  TWaveEditControl* c = AssignedWaveEditControl();
  if (!c || !c->WaveDatei()) return nullptr;
  TWaveEditorDragData d;
  d.FileName = c->DateiName();
  d.AreaStart = c->MarkedSampleStart();
  d.AreaStop = c->MarkedSampleStop();
  d.SampleRate = c->WaveDatei()->SampleRate();
  return MakeWaveEditorDragMimeData(d);
}

// ---- the program's window ---------------------------------------------------------------------

TFormWaveEditor* FormWaveEditor() { return g_Editor.data(); }

TFormWaveEditor* CreateWaveEditorWindow(QWidget* Main) {
  auto* form = new TFormWaveEditor(Main);
  // The form has a parent, which frees it, yet this flag makes it a window of its own.
  form->setWindowFlag(Qt::Window);
  // Creation is finished before the pointer and the hook are set, so others cannot reach the
  // window before its settings and devices are ready.
  form->FormCreate(form);
  g_Editor = form;
  SetWaveEditorHook(form);
  return form;
}

// Opens the file of a wave reference and marks the part it plays. False means that there is no
// command or editor, or that the file could not be opened with a usable rate; the marking is then
// left as it was.
bool ShowWaveReferenceInWaveEditor(TWaveReferenceCommand* Command) {
  IWaveEditorHook* editor = WaveEditorHook();
  if (!Command || !editor) return false;
  const QString name = Command->WaveDateiName();
  TWaveDatei* d = editor->ShowWaveDatei(name);
  if (!d || d->SampleRate() <= 0) return false;
  // Positions count 10,000,000 units per second. 15,000,000 at 48000 Hz gives frame 72000, and
  // fractions are cut off. The product is formed in 128 bits so that it cannot overflow before the
  // division.
  const auto frames = [rate = d->SampleRate()](int64_t Position) { return int64_t(__int128(Position) * rate / 10'000'000); };
  const int64_t start = frames(Command->PlayFromPosition());
  // The name must be the one just opened, since MarkArea ignores a file that is not active. The
  // second value is the stop position, so the length is added to the start.
  editor->MarkArea(name, start, start + frames(Command->Dauer()));
  // Asked for by the operator: the window comes forward.
  if (TFormWaveEditor* form = FormWaveEditor()) form->Activate_AForm(false);
  return true;
}
