/*
 * Builds the capture window, passes its control changes to FPeer and carries the render thread's
 * pictures to the window. Settings are read before the controls are filled and written back on
 * closing. A timer drives IdleAction, which steps the peer and copies its connection state,
 * counters and object lines into the view. The picture feed reaches the window only through
 * g_FeedWindow under g_FeedLock, so registering and removing the window must go through the same
 * lock.
 */
#include "lan_group/Form_CaptureServer.h"

#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Text.h"
#include "lan_group/ORV_LANConnectionManager.h"
#include "remote/QMT_RemoteCommands_Manager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QSpinBox>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

const QString kLogTag = QStringLiteral("Capture server");
const QString kSection = QStringLiteral("FormCaptureServer");
const QString kCaption = QStringLiteral("ORV-Capture server");

// The same numbers as the initial values in lan::TCaptureThresholds. The "Default" actions use
// these, so the two sets have to change together.
constexpr float kDefaultMaxDeltaObject = 0.01f;
constexpr float kDefaultMaxDeltaDistance = 0.1f;
constexpr float kDefaultSizeMin = 0.0f;
constexpr float kDefaultSizeMax = 1.0f;

// Main thread access to the window. A QPointer turns null by itself when the window dies, while
// the raw g_FeedWindow has to be cleared by the destructor.
QPointer<TFormCaptureServer> g_Capture;

// The render thread reaches the program's window under this lock; the window leaves it in its
// destructor, so a frame never processes into a window being destroyed.
std::mutex g_FeedLock;
TFormCaptureServer* g_FeedWindow = nullptr;

// The two calls lock separately, so the window may disappear between them. TakePicture therefore
// checks the pointer again, and it passes the address on because the window's setting may have
// changed since the request.
class TCapturePictureFeed final : public IVisualCaptureFeed {
 public:
  bool WantedPicture(int32_t& Address, int32_t& Level) override {
    std::scoped_lock lock(g_FeedLock);
    // On false Address and Level are left untouched, so the caller may use them only after true.
    if (!g_FeedWindow || !g_FeedWindow->WantsPictures()) return false;
    Address = g_FeedWindow->ProcessingAddress();
    Level = g_FeedWindow->ProcessingTexLevel();
    return true;
  }
  void TakePicture(int32_t Address, const TQMT_TextureLevelPicture& Picture, bool FormatIsB8G8R8A8) override {
    std::scoped_lock lock(g_FeedLock);
    if (!g_FeedWindow) return;
    lan::TCapturePicture p;
    // Points into Picture's own memory without a copy, so p is good for this call only. The lock
    // is held until processing ends, which makes a closing window wait for it.
    p.Bits = Picture.Bits.data();
    p.Width = Picture.Width;
    p.Height = Picture.Height;
    p.Pitch = Picture.Pitch;
    g_FeedWindow->ProcessThisPicture(Address, p, FormatIsB8G8R8A8);
  }
};
TCapturePictureFeed g_PictureFeed;

// Without a commands manager the command is dropped silently, and so are both services below.
void RunCommand(const QString& Command) {
  if (TQMT_RemoteCommands_Manager* m = RemoteCommandsManager()) m->ExecuteCommand(Command, nullptr, true, false);
}

// A capture PC has nobody at it to answer a dialog.
struct TProgramCaptureServices final : ICaptureServerServices {
  void ExitProgram() override { RunCommand(QStringLiteral(".FORCED_SHUTDOWN_PROGRAM")); }
  void PowerOff() override { RunCommand(QStringLiteral(".FORCED_SHUTDOWN_SYSTEM")); }
};

// Used by a window that is constructed without services of its own; it has static lifetime and so
// outlives the windows that refer to it in normal running.
TProgramCaptureServices g_Services;

QString Fixed4(float V) { return FloatToStrFixed(V, false, 4, true); }

}  // namespace

TFormCaptureServer::TFormCaptureServer(QWidget* AOwner, ICaptureServerServices* Services)
    : TFormORVToolsWindow(AOwner), FPeer(Services ? *Services : g_Services, kSection) {
  setObjectName(kSection);
  setWindowTitle(kCaption);
  // The controls must exist and the settings must be loaded before ShowSettings copies one into
  // the other.
  BuildControls();
  FPeer.ReadSettings();
  ShowSettings();
  FIdleTimer = new QTimer(this);
  FIdleTimer->setInterval(kIdleIntervalMS);
  connect(FIdleTimer, &QTimer::timeout, this, [this] { IdleAction(this, GetGlobalMSecClock()); });
  FIdleTimer->start();
}

TFormCaptureServer::~TFormCaptureServer() {
  {
    // The window is taken off the feed before anything closes. The inner scope gives the lock back
    // before FormWillBeClosed, so the render thread does not wait while settings are written.
    std::scoped_lock lock(g_FeedLock);
    // The comparison leaves the registration alone when a later window has taken it over.
    if (g_FeedWindow == this) g_FeedWindow = nullptr;
  }
  FormWillBeClosed();
}

// The signals are connected here, before ShowSettings fills the controls, so some of the loaded
// values travel back to the peer unchanged. Which ones do depends on whether the signal also fires
// for changes made by code.
void TFormCaptureServer::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  auto* server = new QGroupBox(QStringLiteral("ORV-Capture Server"), this);
  server->setObjectName(QStringLiteral("GroupBox_ORVLANServer"));
  auto* serverRow = new QHBoxLayout(server);
  ComboBox_Host = new QComboBox(server);
  ComboBox_Host->setEditable(true);
  ComboBox_Host->setToolTip(QStringLiteral("Enter or select the host of ORV-NET server (Double-click to refresh list)"));
  ComboBox_Port = new QComboBox(server);
  ComboBox_Port->setEditable(true);
  ComboBox_Port->setEditText(QStringLiteral("47001"));
  CheckBox_ServerEnabled = new QCheckBox(QStringLiteral("Enabled"), server);
  CheckBox_ServerEnabled->setToolTip(QStringLiteral("Enabled/Disable ORV-Interactivity Server"));
  CheckBox_ServerConnected = new QCheckBox(QStringLiteral("Connected"), server);
  CheckBox_ServerConnected->setToolTip(QStringLiteral("If checked, there is a connection to an ORV-NET server"));
  // Display only: IdleAction sets the check mark from the peer's state.
  CheckBox_ServerConnected->setEnabled(false);
  Label_Status = new QLabel(QStringLiteral("OK"), server);
  Label_CaptureNumFrames = new QLabel(QStringLiteral("Nr=0"), server);
  Label_CaptureNumFrames->setToolTip(QStringLiteral("Number of frame processed"));
  Label_Capture_NumInputs = new QLabel(QStringLiteral("In=0"), server);
  Label_Capture_NumInputs->setToolTip(QStringLiteral("Number of detected objects"));
  for (QWidget* w : std::initializer_list<QWidget*>{ComboBox_Host, ComboBox_Port, CheckBox_ServerEnabled,
                                                    CheckBox_ServerConnected, Label_Status, Label_CaptureNumFrames,
                                                    Label_Capture_NumInputs})
    serverRow->addWidget(w);
  layout->addWidget(server);

  ListBox_CapturedObjects = new QListWidget(this);
  // Sorts by text. The info lines built by TCapturedObjectList pad the ID to four places, so ID 2
  // comes before ID 10.
  ListBox_CapturedObjects->setSortingEnabled(true);
  layout->addWidget(ListBox_CapturedObjects);

  auto* texture = new QGroupBox(QStringLiteral("Capture texture"), this);
  auto* textureForm = new QFormLayout(texture);
  SpinEdit_CaptureTexture_Address = new QSpinBox(texture);
  SpinEdit_CaptureTexture_Address->setRange(0, 299);
  SpinEdit_CaptureTexture_Level = new QSpinBox(texture);
  SpinEdit_CaptureTexture_Level->setRange(0, 2);
  textureForm->addRow(QStringLiteral("Address:"), SpinEdit_CaptureTexture_Address);
  textureForm->addRow(QStringLiteral("Level:"), SpinEdit_CaptureTexture_Level);
  layout->addWidget(texture);
  connect(SpinEdit_CaptureTexture_Address, &QSpinBox::valueChanged, this, [this](int v) { FPeer.SetProcessingAddress(v); });
  connect(SpinEdit_CaptureTexture_Level, &QSpinBox::valueChanged, this, [this](int v) { FPeer.SetProcessingTexLevel(v); });

  auto* config = new QGroupBox(QStringLiteral("Capture configuration"), this);
  auto* configForm = new QFormLayout(config);
  // Makes one threshold row, bound to its field by a member pointer. The handlers capture self,
  // field and def by value because these locals are gone when a signal arrives.
  const auto edit = [&](QLineEdit*& e, const QString& label, const QString& hint,
                        float lan::TCaptureThresholds::*field, float def) {
    e = new QLineEdit(config);
    e->setToolTip(hint);
    configForm->addRow(label, e);
    QLineEdit* self = e;
    connect(e, &QLineEdit::editingFinished, this, [this, self, field] { ApplyThreshold(self, field); });
    // textEdited fires for typing but not for setText, so values shown by code do not come back as
    // edits. Text that parses on the way is applied as well: typing 0.05 passes through 0.
    connect(e, &QLineEdit::textEdited, this, [this, self, field] { ApplyThreshold(self, field); });
    // The drag edits' double-click: a context action restores the default.
    self->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* reset = new QAction(QStringLiteral("Default"), self);
    self->addAction(reset);
    // Sets the peer itself, since the setText below does not trigger ApplyThreshold.
    connect(reset, &QAction::triggered, this, [this, self, field, def] {
      lan::TCaptureThresholds t = FPeer.Thresholds();
      t.*field = def;
      FPeer.SetThresholds(t);
      self->setText(Fixed4(def));
    });
  };
  edit(MouseUpDownEdit_MaxObjectDelta, QStringLiteral("Object delta:"),
       QStringLiteral("Search radius for already existing objects around the current pixel (Double-click sets "
                      "default-value)"),
       &lan::TCaptureThresholds::MaxDelta_Object, kDefaultMaxDeltaObject);
  edit(MouseUpDownEdit_MaxObjectDistance, QStringLiteral("Max distance:"),
       QStringLiteral("Movement distance for object recognition between two frames (if another object is found its "
                      "ID is reused) (Double-click sets default-value)"),
       &lan::TCaptureThresholds::MaxDelta_Distance, kDefaultMaxDeltaDistance);
  edit(MouseUpDownEdit_ObjectSize_Min, QStringLiteral("Min size:"),
       QStringLiteral("Minimum input size (filter out smaller objects) (Double-click sets default-value)"),
       &lan::TCaptureThresholds::ObjectSize_Min, kDefaultSizeMin);
  edit(MouseUpDownEdit_ObjectSize_Max, QStringLiteral("Max size:"),
       QStringLiteral("Maximum input size (filter out greater objects) (Double-click sets default-value)"),
       &lan::TCaptureThresholds::ObjectSize_Max, kDefaultSizeMax);
  CheckBox_ReAssignIDs = new QCheckBox(QStringLiteral("Re-assign ID\u00B4s"), config);
  CheckBox_ReAssignIDs->setToolTip(QStringLiteral("If input with ID-0 disappears, set input ID-1 to ID-0..."));
  // toggled also fires for setChecked, so ShowSettings writes the loaded value back once when it
  // checks the box.
  connect(CheckBox_ReAssignIDs, &QCheckBox::toggled, this, [this](bool on) {
    lan::TCaptureThresholds t = FPeer.Thresholds();
    t.ReAssignIDs = on;
    FPeer.SetThresholds(t);
  });
  Label_Info_OutfilteredInputs = new QLabel(QStringLiteral("[0,0]"), config);
  Label_Info_OutfilteredInputs->setToolTip(QStringLiteral("Number of ignored inputs [too small, too big]"));
  configForm->addRow(CheckBox_ReAssignIDs, Label_Info_OutfilteredInputs);
  layout->addWidget(config);

  // Each control's change goes to the peer; the view shows the peer's state in the idle step.
  connect(ComboBox_Host, &QComboBox::editTextChanged, this, [this](const QString& Text) { FPeer.SetHost(Text); });
  // clicked, unlike toggled, is not emitted by setChecked. Showing a stored "enabled" state
  // therefore does not run the click handler.
  connect(CheckBox_ServerEnabled, &QCheckBox::clicked, this, [this] { CheckBox_ServerEnabledClick(); });
  // The port is taken when the edit is finished, so a half-typed number does not reach the peer;
  // the host above follows each change.
  connect(ComboBox_Port->lineEdit(), &QLineEdit::editingFinished, this,
          [this] { FPeer.SetPortText(ComboBox_Port->currentText()); });
  connect(&FPeer, &TLANCapturePeer::StatusChanged, this, [this](const QString& Line) {
    Label_Status->setText(Line);
    // Paints at once instead of on the next pass of the event loop, so the line is visible even if
    // the main thread is busy right after it.
    Label_Status->repaint();
  });
}

void TFormCaptureServer::ApplyThreshold(QLineEdit* Edit, float lan::TCaptureThresholds::*Field) {
  double value = 0;
  if (!StrToFloatFixedSettings(Edit->text().trimmed(), value)) return;  // unparsed text keeps the value
  // Takes the whole set, changes one field and puts the set back, which keeps the other four
  // thresholds.
  lan::TCaptureThresholds t = FPeer.Thresholds();
  t.*Field = static_cast<float>(value);
  FPeer.SetThresholds(t);
}

void TFormCaptureServer::ShowThresholds() {
  const lan::TCaptureThresholds t = FPeer.Thresholds();
  MouseUpDownEdit_MaxObjectDelta->setText(Fixed4(t.MaxDelta_Object));
  MouseUpDownEdit_MaxObjectDistance->setText(Fixed4(t.MaxDelta_Distance));
  MouseUpDownEdit_ObjectSize_Min->setText(Fixed4(t.ObjectSize_Min));
  MouseUpDownEdit_ObjectSize_Max->setText(Fixed4(t.ObjectSize_Max));
}

// Goes from peer to controls. The address and level setters run in both directions, so a stored
// value outside a spin box's range is corrected in the peer too.
void TFormCaptureServer::ShowSettings() {
  SetProcessingAddress(FPeer.ProcessingAddress());
  SetProcessingTexLevel(FPeer.ProcessingTexLevel());
  ShowThresholds();
  ComboBox_Host->setEditText(FPeer.Host());
  ComboBox_Port->setEditText(FPeer.PortText());
  CheckBox_ReAssignIDs->setChecked(FPeer.Thresholds().ReAssignIDs);
  CheckBox_ServerEnabled->setChecked(FPeer.Enabled());
}

void TFormCaptureServer::FormWillBeClosed() {
  // The destructor calls this again after a normal close; the flag keeps the settings from being
  // written and the peer from being closed twice.
  if (FClosed) return;
  TFormORVToolsWindow::FormWillBeClosed();
  FClosed = true;
  // Stopped before the peer closes, so no timer tick steps a closed peer.
  FIdleTimer->stop();
  FPeer.WriteSettings();
  FPeer.Close();
}

// The spin box limits the value to 0..299 and the peer gets what the box then holds: 500 arrives
// as 299. The last call is needed when the value is unchanged, because valueChanged stays quiet
// then.
void TFormCaptureServer::SetProcessingAddress(int32_t Value) {
  if (Value != SpinEdit_CaptureTexture_Address->value()) SpinEdit_CaptureTexture_Address->setValue(Value);
  FPeer.SetProcessingAddress(SpinEdit_CaptureTexture_Address->value());
}

// Works like SetProcessingAddress with the range 0..2, so a level of 5 becomes 2.
void TFormCaptureServer::SetProcessingTexLevel(int32_t Value) {
  if (Value != SpinEdit_CaptureTexture_Level->value()) SpinEdit_CaptureTexture_Level->setValue(Value);
  FPeer.SetProcessingTexLevel(SpinEdit_CaptureTexture_Level->value());
}

void TFormCaptureServer::CheckBox_ServerEnabledClick() {
  // Goes first, so that enabling works with the port now shown even if that edit was not reported
  // as finished.
  FPeer.SetPortText(ComboBox_Port->currentText());
  FPeer.SetEnabled(CheckBox_ServerEnabled->isChecked());
}

void TFormCaptureServer::IdleAction(QObject* Sender, int64_t IdleTime) {
  TFormORVToolsWindow::IdleAction(Sender, IdleTime);
  try {
    FPeer.Step(IdleTime);
    const bool connected = FPeer.Connected();
    CheckBox_ServerConnected->setChecked(connected);
    const int32_t ping = FPeer.PingTime();
    // Below 2000 the ping itself is shown. From there on the caption counts down what is left of
    // the timeout: a ping of 2500 shows kPingTimeoutMS minus 2500.
    const QString caption = !connected    ? QStringLiteral("Connected")
                            : ping < 2000 ? QStringLiteral("Connected (Ping: ") + QString::number(ping) + QStringLiteral("ms)")
                                          : QStringLiteral("Connected (Timeout: ") +
                                                QString::number(TLANCapturePeer::kPingTimeoutMS - ping) +
                                                QStringLiteral("ms)");
    // The text is set only when it differs from the last one shown, which spares a repaint on each
    // tick.
    if (caption != FShownConnectedCaption) CheckBox_ServerConnected->setText(FShownConnectedCaption = caption);
    const bool enabled = FPeer.Enabled();
    // Connected counts 2 and enabled 1. State 3 shows "(ON)", 1 shows "(connecting...)", 0 and 2
    // show the plain caption.
    const int state = (connected ? 2 : 0) + (enabled ? 1 : 0);
    if (state != FShownCaptionState) {
      FShownCaptionState = state;
      setWindowTitle(state == 3 ? kCaption + QStringLiteral(" (ON)")
                     : enabled  ? kCaption + QStringLiteral(" (connecting...)")
                                : kCaption);
    }
    const int32_t frames = FPeer.CapturedFrameNr();
    // Labels and list change only with a new frame number, so an idle capture costs no redrawing.
    if (frames != FCapturedFrameNr_Merker) {
      FCapturedFrameNr_Merker = frames;
      const auto counts = FPeer.Counts();
      Label_CaptureNumFrames->setText(QStringLiteral("Nr=") + QString::number(frames));
      Label_Capture_NumInputs->setText(QStringLiteral("In=") + QString::number(counts.NumObjects));
      Label_Info_OutfilteredInputs->setText(QStringLiteral("Filtered[S=") + QString::number(counts.FilteredOut_ToSmall) +
                                            QStringLiteral(", B=") + QString::number(counts.FilteredOut_ToBig) + u']');
      // The list is rebuilt at most once per 100 ms, and not while it has the focus, since
      // clearing it would drop the user's selection. A skipped rebuild waits for a later frame.
      if (!ListBox_CapturedObjects->hasFocus() && IdleTime >= ListBox_CapturedObjects_NextUpdateTime) {
        ListBox_CapturedObjects_NextUpdateTime = IdleTime + 100;
        ListBox_CapturedObjects->clear();
        ListBox_CapturedObjects->addItems(FPeer.InfoLines());
      }
    }
  } catch (const std::exception& e) {
    // The exception ends here because it must not pass through Qt's event loop. The rest of this
    // step is lost, and the timer tries again on its next tick.
    LogEntry(QStringLiteral("TFormCaptureServer.IdleAction exception: ") + QString::fromUtf8(e.what()), true, false,
             kLogTag);
  }
}

// Null before the tool window is created and again after it is destroyed.
TFormCaptureServer* FormCaptureServer() { return g_Capture.data(); }

// The feed object exists without a window too; it then wants no picture and ignores any it is
// given.
IVisualCaptureFeed& CaptureServerPictureFeed() { return g_PictureFeed; }

QWidget* CreateCaptureServerToolWindow(QWidget* Owner) {
  auto* w = new TFormCaptureServer(Owner);
  g_Capture = w;
  // Registered only after the constructor has finished, so the render thread does not meet a
  // half-built window. A second call replaces the earlier window in both pointers, and a window
  // constructed directly gets no pictures from the feed.
  std::scoped_lock lock(g_FeedLock);
  g_FeedWindow = w;
  return w;
}
