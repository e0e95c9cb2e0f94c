/*
 * Shows one adapter device and lets the operator change it: the controls write straight into the
 * device, and the device's callbacks feed the status list, the incoming list and the last-sent
 * label. Received lines are rate-limited and queued first, and the idle step then moves them into
 * the box in batches and refreshes the time code readouts. The device can disappear while the
 * window stays open, so the code reaches it through a pointer guarded by a life token. A driver
 * update runs here as well, as a sequence of requests and awaited answers that keeps events
 * flowing while it waits, with the device's own idle work suspended.
 */
#include "remote/QMT_LAN_Adapter_Device_Frame.h"

#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Formats.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_System.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "core/ScopeExit.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "remote/Form_ORV_HTTP_Server.h"
#include "remote/QMT_LAN_Adapter_InputsPreset_Frame.h"
#include "remote/QMT_LAN_Adapter_Manager.h"
#include "remote/QMT_RemoteCommands_Manager.h"
#include "ui/ORVDialogMessage.h"
#include "ui/QMT_Components.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// The adapter's usual address on its own network, and the link-local one it falls back to.
const QStringList kHostPresets = {QStringLiteral("192.168.0.250"), QStringLiteral("169.254.0.250")};

QString LocalTime() { return TimeToStrProgram(QTime::currentTime()); }

// Strips every trailing '\r' and '\n', so "AB\r\n" gives "AB"; line breaks inside the text stay.
QString Chopped(const QString& Line) {
  QString s = Line;
  while (s.endsWith(QLatin1Char('\n')) || s.endsWith(QLatin1Char('\r'))) s.chop(1);
  return s;
}

// Returns the first tool window of this type, or null when there is none, which callers have to
// check.
TFormORV_HTTP_Server* WebServerWindow() {
  for (TFormORVBaseClass* w : RemoteToolWindows())
    if (auto* web = qobject_cast<TFormORV_HTTP_Server*>(w)) return web;
  return nullptr;
}

QLineEdit* MsEdit(QWidget* Owner, const QString& Hint) {
  auto* e = new QLineEdit(Owner);
  e->setToolTip(Hint);
  e->setMaximumWidth(60);
  return e;
}

}  // namespace

// Builds the controls first and connects their signals last, so the start values set on the way
// trigger no handler. The real values come with SetAssigned_LAN_AdapterDevice.
TFrame_ORV_LAN_Adapter_Device::TFrame_ORV_LAN_Adapter_Device(QWidget* AOwner) : QWidget(AOwner) {
  auto* outer = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  outer->addLayout(top);
  top->addWidget(new QLabel(QStringLiteral("Host:"), this));
  ComboBox_Host = new QComboBox(this);
  ComboBox_Host->setEditable(true);
  ComboBox_Host->addItems(kHostPresets);
  ComboBox_Host->setEditText(kHostPresets.value(0));
  ComboBox_Host->setToolTip(QStringLiteral("Enter the IP-address of the ORV LAN-Adapter"));
  top->addWidget(ComboBox_Host, 1);
  top->addWidget(new QLabel(QStringLiteral("Port:"), this));
  Edit_Port = new QLineEdit(QString::number(LANAdapterDefaultPort), this);
  // The port is shown but not editable here; the device takes it from its settings.
  Edit_Port->setEnabled(false);
  Edit_Port->setMaximumWidth(60);
  top->addWidget(Edit_Port);
  CheckBox_Connected = new QCheckBox(QStringLiteral("Connected"), this);
  // An indicator only: the idle step copies the device's connection state into it.
  CheckBox_Connected->setEnabled(false);
  CheckBox_Connected->setToolTip(QStringLiteral("If checked, this ORV LAN-Adapter is connected and working"));
  top->addWidget(CheckBox_Connected);
  CheckBox_Enabled = new QCheckBox(QStringLiteral("Enabled"), this);
  CheckBox_Enabled->setToolTip(QStringLiteral("Enabled/Disable usage of this ORV LAN-Adapter"));
  top->addWidget(CheckBox_Enabled);
  PopupMenu_Top = new QMenu(this);
  PopupMenu_Top->addAction(QStringLiteral("Update ORV LAN-Adapter driver..."), this,
                           &TFrame_ORV_LAN_Adapter_Device::MI_UpdateDriverClick);
  setContextMenuPolicy(Qt::CustomContextMenu);
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { PopupMenu_Top->popup(mapToGlobal(p)); });

  GroupBox_Incoming = new QGroupBox(QStringLiteral("Incoming data"), this);
  outer->addWidget(GroupBox_Incoming);
  auto* in = new QGridLayout(GroupBox_Incoming);
  ComboBox_Adapter_Incoming = new QComboBox(this);
  ComboBox_Adapter_Incoming->setEditable(true);
  // Enter in the edit line must not add typed text to the list of received lines.
  ComboBox_Adapter_Incoming->setInsertPolicy(QComboBox::NoInsert);
  ComboBox_Adapter_Status = new QComboBox(this);
  ComboBox_Adapter_Status->setMaxVisibleItems(20);
  in->addWidget(ComboBox_Adapter_Incoming, 0, 0, 1, 2);
  in->addWidget(new QLabel(QStringLiteral("Status:"), this), 1, 0);
  in->addWidget(ComboBox_Adapter_Status, 1, 1);
  in->setColumnStretch(1, 1);

  GroupBox_Send = new QGroupBox(QStringLiteral("Send data"), this);
  outer->addWidget(GroupBox_Send);
  auto* send = new QVBoxLayout(GroupBox_Send);
  ComboBox_DataToSend = new QComboBox(this);
  ComboBox_DataToSend->setEditable(true);
  ComboBox_DataToSend->setInsertPolicy(QComboBox::InsertAtTop);
  Label_LastSent = new QLabel(QStringLiteral("Lastly sended..."), this);
  send->addWidget(ComboBox_DataToSend);
  send->addWidget(Label_LastSent);

  // Creates one set of readout labels and hands the pointers back through the reference
  // parameters. MIDI and free time code get the same layout, which lets RefreshReadouts serve
  // both.
  auto makeReadouts = [this](QWidget*& Panel, QLabel*& Info, QLabel*& AccInfo, QLabel*& Acc, QLabel*& Event,
                             QLabel*& Diff, QLabel*& Interval) {
    Panel = new QWidget(this);
    auto* g = new QGridLayout(Panel);
    g->setContentsMargins(0, 0, 0, 0);
    Info = new QLabel(QStringLiteral("off..."), Panel);
    AccInfo = new QLabel(QStringLiteral("Accuracy:"), Panel);
    Acc = new QLabel(QStringLiteral("0ms"), Panel);
    Event = new QLabel(Panel);
    Diff = new QLabel(QStringLiteral("Diff: 100ms"), Panel);
    Interval = new QLabel(QStringLiteral("I: 0ms"), Panel);
    g->addWidget(Info, 0, 0, 1, 3);
    g->addWidget(AccInfo, 1, 0);
    g->addWidget(Acc, 1, 1);
    g->addWidget(Event, 2, 0, 1, 3);
    g->addWidget(Diff, 3, 0);
    g->addWidget(Interval, 3, 1);
  };

  GroupBox_MIDI = new QGroupBox(QStringLiteral("MIDI Timecode"), this);
  outer->addWidget(GroupBox_MIDI);
  auto* midi = new QGridLayout(GroupBox_MIDI);
  CheckBox_ReadTimecode = new QCheckBox(QStringLiteral("Read"), this);
  CheckBox_ReadTimecode->setToolTip(QStringLiteral("Enabled/Disable syncing to timecode"));
  CheckBox_SendTimecode = new QCheckBox(QStringLiteral("Send"), this);
  CheckBox_SendTimecode->setToolTip(QStringLiteral("Enabled/Disable sending timecode"));
  CheckBox_MMC = new QCheckBox(QStringLiteral("MMC"), this);
  CheckBox_MMC->setToolTip(
      QStringLiteral("Send MIDI machine control messages while the show is not playing and the play position changes"));
  Label_Preroll = new QLabel(QStringLiteral("Pre:"), this);
  Edit_Preroll = MsEdit(this, QStringLiteral("Preroll time: Add this time to the timecode when starting"));
  // The preroll controls are hidden but stay bound, filled and placed in the grid, so the rest of
  // the code need not treat them specially.
  Label_Preroll->hide();
  Edit_Preroll->hide();
  Edit_Tolerancy = MsEdit(
      this, QStringLiteral("Tolerancy: Stop playback after no timecode is received for longer than <tolerancy>"));
  Edit_Offset = MsEdit(this, QStringLiteral("Offset time - permanently added to incoming timecode"));
  Button_Default = new QPushButton(QStringLiteral("Default"), this);
  Button_Default->setToolTip(QStringLiteral("Reset all values to their default-values"));
  midi->addWidget(CheckBox_ReadTimecode, 0, 0);
  midi->addWidget(CheckBox_SendTimecode, 0, 1);
  midi->addWidget(CheckBox_MMC, 0, 2);
  midi->addWidget(Button_Default, 0, 3);
  // Each group takes three columns for label, edit and unit: preroll 0 to 2, tolerance 3 to 5,
  // offset 6 to 8. The readout panel below spans nine columns for that reason.
  int col = 0;
  for (auto [label, edit] : {std::pair{Label_Preroll, Edit_Preroll},
                             std::pair{new QLabel(QStringLiteral("Tol:"), this), Edit_Tolerancy},
                             std::pair{new QLabel(QStringLiteral("Off:"), this), Edit_Offset}}) {
    midi->addWidget(label, 1, col++);
    midi->addWidget(edit, 1, col++);
    midi->addWidget(new QLabel(QStringLiteral("ms"), this), 1, col++);
  }
  makeReadouts(Panel_MIDI_Readouts, Label_MIDI_Info, Label_MIDI_AccuracyInfo, Label_MIDI_Accuracy, Label_MIDI_EventTime,
               Label_MIDI_Diff, Label_MIDI_Interval);
  midi->addWidget(Panel_MIDI_Readouts, 2, 0, 1, 9);

  GroupBox_Free = new QGroupBox(QStringLiteral("Free Timecode"), this);
  outer->addWidget(GroupBox_Free);
  auto* free = new QGridLayout(GroupBox_Free);
  CheckBox_FreeRead = new QCheckBox(QStringLiteral("Read"), this);
  Edit_Offset1 = new QLineEdit(this);
  Edit_Offset1->setToolTip(QStringLiteral("PRE Offset time - subtracted from incoming timecode BEFORE factor is applied"));
  CheckBox_Hex = new QCheckBox(QStringLiteral("HEX"), this);
  CheckBox_Hex->setToolTip(QStringLiteral("HEX - display offset1 as hexadezimal value"));
  Edit_Factor = new QLineEdit(this);
  Edit_Factor->setToolTip(QStringLiteral("Factor to multiplicate with incoming timecode"));
  Edit_Offset2 = new QLineEdit(this);
  Edit_Offset2->setToolTip(QStringLiteral("Offset time - added to resulting timecode"));
  Edit_Base = new QLineEdit(this);
  Edit_Base->setToolTip(QStringLiteral("Base string for identifying incoming timecode"));
  Edit_Format = new QLineEdit(this);
  Edit_Format->setToolTip(QStringLiteral(
      "The format of the timecode-data itself (H = Hex, D = Decimal, all other chars = ignore input character)"));
  SpinEdit_Absorbability = new QSpinBox(this);
  SpinEdit_Absorbability->setRange(1, 100);
  free->addWidget(CheckBox_FreeRead, 0, 0);
  free->addWidget(new QLabel(QStringLiteral("Offset1:"), this), 1, 0);
  free->addWidget(Edit_Offset1, 1, 1);
  free->addWidget(CheckBox_Hex, 1, 2);
  free->addWidget(new QLabel(QStringLiteral("Factor:"), this), 2, 0);
  free->addWidget(Edit_Factor, 2, 1);
  free->addWidget(new QLabel(QStringLiteral("Offset2:"), this), 3, 0);
  free->addWidget(Edit_Offset2, 3, 1);
  free->addWidget(new QLabel(QStringLiteral("Base:"), this), 4, 0);
  free->addWidget(Edit_Base, 4, 1);
  free->addWidget(new QLabel(QStringLiteral("Format:"), this), 5, 0);
  free->addWidget(Edit_Format, 5, 1);
  free->addWidget(new QLabel(QStringLiteral("Absorbability:"), this), 6, 0);
  free->addWidget(SpinEdit_Absorbability, 6, 1);
  makeReadouts(Panel_Free_Readouts, Label_Free_Info, Label_Free_AccuracyInfo, Label_Free_Accuracy, Label_Free_EventTime,
               Label_Free_Diff, Label_Free_Interval);
  free->addWidget(Panel_Free_Readouts, 7, 0, 1, 3);

  Frame_LAN_Adapter_InputsPreset = new TFrame_LAN_Adapter_InputsPreset(this);
  outer->addWidget(Frame_LAN_Adapter_InputsPreset, 1);

  Timer_ProcessMessages = new QTimer(this);
  // Runs while the driver file dialog is open and keeps the program's messages flowing; it is
  // stopped outside of that.
  Timer_ProcessMessages->setInterval(100);
  connect(Timer_ProcessMessages, &QTimer::timeout, this, [] { ProcessMessagesThrottled(); });

  // textEdited and the clicks come from the user only, so the idle step's own updates never
  // write back into the device.
  connect(CheckBox_Enabled, &QCheckBox::clicked, this, &TFrame_ORV_LAN_Adapter_Device::CheckBox_EnabledClick);
  // Takes the host when editing ends and not at each keystroke, because every change closes the
  // connection and half-typed addresses would be tried.
  connect(ComboBox_Host->lineEdit(), &QLineEdit::editingFinished, this, &TFrame_ORV_LAN_Adapter_Device::ComboBox_HostExit);
  connect(ComboBox_DataToSend->lineEdit(), &QLineEdit::returnPressed, this,
          &TFrame_ORV_LAN_Adapter_Device::ComboBox_DataToSendEnter);
  // Both the box and its edit line are watched: focus may arrive at either, while painting and
  // double clicks concern the edit line.
  ComboBox_Adapter_Incoming->installEventFilter(this);
  ComboBox_Adapter_Incoming->lineEdit()->installEventFilter(this);
  connect(CheckBox_ReadTimecode, &QCheckBox::clicked, this, &TFrame_ORV_LAN_Adapter_Device::CheckBox_ReadTimecodeClick);
  connect(CheckBox_SendTimecode, &QCheckBox::clicked, this, &TFrame_ORV_LAN_Adapter_Device::CheckBox_SendTimecodeClick);
  connect(CheckBox_MMC, &QCheckBox::clicked, this, &TFrame_ORV_LAN_Adapter_Device::CheckBox_MMCClick);
  connect(Edit_Preroll, &QLineEdit::textEdited, this, &TFrame_ORV_LAN_Adapter_Device::Edit_PrerollChange);
  connect(Edit_Tolerancy, &QLineEdit::textEdited, this, &TFrame_ORV_LAN_Adapter_Device::Edit_TolerancyChange);
  connect(Edit_Offset, &QLineEdit::textEdited, this, &TFrame_ORV_LAN_Adapter_Device::Edit_OffsetChange);
  connect(Button_Default, &QPushButton::clicked, this, &TFrame_ORV_LAN_Adapter_Device::Button_DefaultClick);
  connect(CheckBox_FreeRead, &QCheckBox::clicked, this, &TFrame_ORV_LAN_Adapter_Device::CheckBox_FreeReadClick);
  connect(Edit_Factor, &QLineEdit::textEdited, this, &TFrame_ORV_LAN_Adapter_Device::Edit_FactorChange);
  connect(Edit_Offset2, &QLineEdit::textEdited, this, &TFrame_ORV_LAN_Adapter_Device::Edit_Offset2Change);
  // Waits for the end of editing because the handler may rewrite the text, which would disturb
  // someone still typing.
  connect(Edit_Offset1, &QLineEdit::editingFinished, this, &TFrame_ORV_LAN_Adapter_Device::Edit_Offset1Exit);
  connect(CheckBox_Hex, &QCheckBox::clicked, this, &TFrame_ORV_LAN_Adapter_Device::CheckBox_HexClick);
  connect(Edit_Base, &QLineEdit::textEdited, this, &TFrame_ORV_LAN_Adapter_Device::Edit_BaseChange);
  connect(Edit_Format, &QLineEdit::textEdited, this, &TFrame_ORV_LAN_Adapter_Device::Edit_FormatChange);
  // valueChanged also fires when the program sets the value. The focus test lets only changes made
  // in the box itself reach the device.
  connect(SpinEdit_Absorbability, &QSpinBox::valueChanged, this, [this] {
    if (SpinEdit_Absorbability->hasFocus()) Edit_AbsorbabilityChange();
  });
}

// The device's callbacks hold a plain pointer to this frame, so they have to be removed before the
// frame is gone.
TFrame_ORV_LAN_Adapter_Device::~TFrame_ORV_LAN_Adapter_Device() { Unbind(); }

bool TFrame_ORV_LAN_Adapter_Device::eventFilter(QObject* Watched, QEvent* Event) {
  // Before the operator sees or takes the box, its edit line shows the top line.
  if (Watched == ComboBox_Adapter_Incoming) {
    // The event itself is passed on; the filter only brings the edit line up to date beforehand.
    if (Event->type() == QEvent::FocusIn) ShowTopInEditLine();
    return false;
  }
  if (Watched != ComboBox_Adapter_Incoming->lineEdit()) return false;
  // Setting the text just before the paint means that many received lines cost one text layout,
  // and none while the edit line is not visible.
  if (Event->type() == QEvent::Paint || Event->type() == QEvent::FocusIn) ShowTopInEditLine();
  if (Event->type() == QEvent::MouseButtonDblClick) {
    ComboBox_Adapter_IncomingDblClick();
    // The double click is consumed, otherwise the edit line's own word selection would replace the
    // one just made.
    return true;
  }
  return false;
}

void TFrame_ORV_LAN_Adapter_Device::Log(const QString& Text) const {
  LogEntry(Text, true, false, QString::fromLatin1(LANAdapterLogTag));
}

// Gives the device only while its life token exists, and null afterwards. Use this instead of the
// stored pointer, and ask again after anything that lets events run.
TQMT_LAN_Adapter_Device* TFrame_ORV_LAN_Adapter_Device::Assigned_LAN_AdapterDevice() const {
  return FDeviceLife.expired() ? nullptr : FAssigned_LAN_AdapterDevice;
}

// Follows the device's clock so that its times and the frame's can be compared. Binding another
// device may therefore make the time jump, even backwards, which the rate and update checks allow
// for.
int64_t TFrame_ORV_LAN_Adapter_Device::Now() const {
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  return d ? d->Now() : GMM_Clock();
}

// Does nothing if the device is already gone. Hints are handed back to the manager's default
// output and not cut off, so they are still logged without a window.
void TFrame_ORV_LAN_Adapter_Device::Unbind() {
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  if (!d) return;
  d->OnAdapter_ClientConnected = nullptr;
  d->OnAdapter_ClientDisconnected = nullptr;
  d->OnAdapter_ClientRead = nullptr;
  d->OnAdapter_ClientSend = nullptr;
  d->OnAdapter_ClientError = nullptr;
  d->OnAdapter_ClientHintOutput =
      d->Assigned_LAN_Adapter_Manager() ? d->Assigned_LAN_Adapter_Manager()->DefaultHintOutput() : nullptr;
}

void TFrame_ORV_LAN_Adapter_Device::SetAssigned_LAN_AdapterDevice(TQMT_LAN_Adapter_Device* Value) {
  // Has to run before the pointer and token are replaced, as it reaches the old device through
  // them. Binding the same device again skips it and simply refreshes the controls.
  if (Value != Assigned_LAN_AdapterDevice()) Unbind();
  FAssigned_LAN_AdapterDevice = Value;
  FDeviceLife = Value ? Value->LifeToken() : std::weak_ptr<int>();
  // With a null device the controls keep their last contents; just the preset frame below is told
  // about the change.
  if (TQMT_LAN_Adapter_Device* d = Value) {
    d->OnAdapter_ClientConnected = [this](TQMT_LAN_Adapter_Device*) { Adapter_ClientConnected(); };
    d->OnAdapter_ClientDisconnected = [this](TQMT_LAN_Adapter_Device*) { Adapter_ClientDisconnected(); };
    d->OnAdapter_ClientRead = [this](TQMT_LAN_Adapter_Device*, const QByteArray& Data) { Adapter_ClientRead(Data); };
    d->OnAdapter_ClientSend = [this](TQMT_LAN_Adapter_Device*, const QByteArray& Data) { Adapter_ClientSend(Data); };
    d->OnAdapter_ClientError = [this](TQMT_LAN_Adapter_Device*, TSocketHandle, int32_t Code, const QString& Msg) {
      Adapter_ClientError(Code, Msg);
    };
    d->OnAdapter_ClientHintOutput = [this](TQMT_LAN_Adapter_Device*, const QString& Hint) {
      // The routine ping stays out of the log file, as without the window.
      LogEntry(Hint.left(MaxShownLineLength), !Hint.endsWith(QLatin1String(": Sended Ping OK")), false,
               QString::fromLatin1(LANAdapterLogTag));
    };
    CheckBox_Enabled->setChecked(d->Active());
    CheckBox_Connected->setChecked(d->Connected());
    ComboBox_Host->setEditText(d->AdapterHostIP());
    Edit_Port->setText(d->AdapterPort());
    CheckBox_ReadTimecode->setChecked(d->EnableTimeCodeReading());
    CheckBox_SendTimecode->setChecked(d->EnableTimeCodeSending());
    CheckBox_MMC->setChecked(d->EnableTimecodeSendingFullMessage());
    Edit_Preroll->setText(QString::number(d->TimeCodePrerollTime()));
    Edit_Tolerancy->setText(QString::number(d->TimeCodeTolerancyTime()));
    Edit_Offset->setText(QString::number(d->TimeCodeOffsetTime()));
    CheckBox_FreeRead->setChecked(d->EnableFreeTimeCodeReading());
    // The HEX box must be set before ShowOffset1, which reads it to choose the notation.
    CheckBox_Hex->setChecked(d->FreeTimecode_PreOffset_Hexadecimal());
    ShowOffset1(d->FreeTimeCodePreOffset());
    if (TGlobalMediaManager* gmm = GlobalMediaManager.load())
      Edit_Offset2->setText(gmm->PositionToTimeStr(d->FreeTimeCodeOffset(), false));
    Edit_Factor->setText(FloatToStrFixed(d->FreeTimeCodeMultiplicator(), false, 7, false));
    {
      // Blocked because this control has no signal reserved for user input; if it had the focus,
      // loading would write the value back.
      const QSignalBlocker block(SpinEdit_Absorbability);
      SpinEdit_Absorbability->setValue(d->FreeTimeCodeAbsorbabilityValue());
    }
    Edit_Base->setText(d->FreeTimeCodeBaseString());
    Edit_Format->setText(d->FreeTimeCodeFormatString());
  }
  Frame_LAN_Adapter_InputsPreset->SetAssigned_LAN_AdapterDevice(Value);
}

void TFrame_ORV_LAN_Adapter_Device::UpdateAllItems() { Frame_LAN_Adapter_InputsPreset->UpdateAll(); }

// Starts the wait for a received line that contains the given text and forgets any earlier result.
// Call it before sending the request, or a quick answer is missed.
void TFrame_ORV_LAN_Adapter_Device::SetScanForReadedDataIn(const QString& Value) {
  FScanForReadedDataIn = Value;
  FScanForReadedDataFound.clear();
  FScanForReadedDataSuccess = false;
}

// ---- the device's events ----

void TFrame_ORV_LAN_Adapter_Device::AddStatus(const QString& Text) { ComboBox_Adapter_Status->insertItem(0, Text); }

void TFrame_ORV_LAN_Adapter_Device::Adapter_ClientConnected() {
  // Forgetting the error lets later disconnects be listed again, and clearing the mark lets the
  // next timeout be reported.
  FMerkerLastSocketErrorCode = 0;
  FMerkerLastSocketErrorMsg.clear();
  FStatusTimeoutMark = false;
  AddStatus(LocalTime() + QStringLiteral("  Connected"));
}

void TFrame_ORV_LAN_Adapter_Device::Adapter_ClientDisconnected() {
  // After an error the list already says why the connection ended, so the disconnect that belongs
  // to it gets no entry of its own.
  if (ProgramNotRunning.load() || FMerkerLastSocketErrorCode != 0) return;
  AddStatus(LocalTime() + QStringLiteral("  Disconnected"));
}

void TFrame_ORV_LAN_Adapter_Device::Adapter_ClientError(int32_t ErrorCode, const QString& ErrorMsg) {
  const QString time = LocalTime();
  const QString text = ErrorMsg.left(MaxShownLineLength);
  AddStatus(time + QStringLiteral("  ") + text);
  ComboBox_Adapter_Status->setToolTip(QStringLiteral("Last error (") + time + QStringLiteral("): ") + text);
  // A code of 0 would not suppress the following entries; any error counts.
  FMerkerLastSocketErrorCode = ErrorCode != 0 ? ErrorCode : -1;
  FMerkerLastSocketErrorMsg = text;
}

bool TFrame_ORV_LAN_Adapter_Device::LineAdmitted() {
  const int64_t now = Now();
  // Counts in windows of a second. A clock that has gone backwards opens a new window at once,
  // since otherwise the old start could block the display for a long time.
  if (now - FRateWindowStart >= 1000 || now < FRateWindowStart) {
    FRateWindowStart = now;
    FLinesInWindow = 0;
  }
  if (FLinesInWindow < MaxShownLinesPerSecond) {
    ++FLinesInWindow;
    return true;
  }
  ++FHeldBackLines;
  ++FHeldBackSinceLog;
  // The first line held back after a quiet spell is logged immediately; later ones are added up
  // and reported together once DroppedLinesLogMS has passed.
  if (now >= FNextHeldBackLog) {
    FNextHeldBackLog = now + DroppedLinesLogMS;
    // The address is given as -1 if the device no longer exists.
    Log(QStringLiteral("Adapter[") + QString::number(Assigned_LAN_AdapterDevice() ? Assigned_LAN_AdapterDevice()->Address() : -1) +
        QStringLiteral("]: ") + QString::number(FHeldBackSinceLog) +
        QStringLiteral(" received line(s) not shown (more than ") + QString::number(MaxShownLinesPerSecond) +
        QStringLiteral(" a second)"));
    FHeldBackSinceLog = 0;
  }
  return false;
}

void TFrame_ORV_LAN_Adapter_Device::Adapter_ClientRead(const QByteArray& Data) {
  // Every line counts for the repeat, the awaited text and the read event; only the shown part
  // is bounded, so a chatty adapter cannot stall the window.
  const QString line = QString::fromLatin1(Data);
  const bool same = QString::compare(line, FLastReadedData, Qt::CaseInsensitive) == 0;
  // Counts repetitions, not occurrences: a new line has 0, the same line once more has 1. Case is
  // ignored in the comparison.
  FSameReadedDataCount = same ? FSameReadedDataCount + 1 : 0;
  FLastReadedData = line;
  // The search text is cleared on the first hit, so the line found is kept and later matches do
  // not overwrite it.
  if (!FScanForReadedDataIn.isEmpty() && line.contains(FScanForReadedDataIn)) {
    FScanForReadedDataIn.clear();
    FScanForReadedDataFound = line;
    FScanForReadedDataSuccess = true;
  }
  // Releases WaitForReadEvent, whether or not the line is going to be shown.
  FReadedDataEvent = true;
  if (!LineAdmitted()) {
    // A different line was left out, so the top entry no longer shows the last line. The next
    // repeat must then get an entry of its own instead of overwriting an unrelated one.
    if (!same) FTopShowsLastLine = false;
    return;
  }
  ++FShownLines;
  const QString shown = line.left(MaxShownLineLength);
  if (TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice()) {
    QString web = shown;
    // Line breaks become blanks so that an entry stays on one line in the web channel.
    web.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (WebChannel)
      WebChannel(d->AdapterAddress(), web);
    else if (TFormORV_HTTP_Server* w = WebServerWindow())
      w->AddDataToChannel_ORV_NET_Adapter(d->AdapterAddress(), web);
  }
  // The box follows at the next idle step: widget work per line would make a chatty adapter
  // the window's bottleneck. A repeat replaces the pending entry of its line.
  const bool replace = same && FSameReadedDataCount > 0 && FTopShowsLastLine;
  // Several repeats between two box updates collapse into one entry: A, A, A leaves a single A
  // with count 2. Its ReplaceTop flag is carried over because the entry being replaced may itself
  // have been meant to overwrite the top item.
  if (replace && !FPendingShown.empty()) {
    FPendingShown.back() = {shown, FSameReadedDataCount, Now(), FPendingShown.back().ReplaceTop};
  } else {
    // Here replace is true only while the queue is empty, meaning that the line being repeated is
    // already the top item of the box.
    FPendingShown.push_back({shown, FSameReadedDataCount, Now(), replace});
    // The oldest entry goes first. It would have fallen off the end of the box anyway, so the
    // queue needs no more room than the box.
    if (FPendingShown.size() > size_t(MaxIncomingItems) + 1) FPendingShown.pop_front();
  }
  FTopShowsLastLine = true;
}

void TFrame_ORV_LAN_Adapter_Device::ShowPendingLines() {
  if (FPendingShown.empty()) return;
  const int64_t now = Now();
  // Too early after the last update, the lines just stay queued for a later idle step. The middle
  // test keeps a clock that has jumped back from blocking the box.
  if (FBoxUpdated && now >= FLastBoxUpdate && now - FLastBoxUpdate < BoxUpdateIntervalMS) return;
  FBoxUpdated = true;
  FLastBoxUpdate = now;
  // The wall clock is read once a second (each read loads the time zone); within that second
  // the device clock places the stamps.
  if (!FStampBaseSet || now < FStampBaseAt || now - FStampBaseAt >= 1000) {
    FStampBase = QTime::currentTime();
    FStampBaseAt = now;
    FStampBaseSet = true;
  }
  // With a base of 12:00:00.000 read at 5000 and now at 5400, this gives 12:00:00.400 without
  // asking the system again.
  const QTime clock = FStampBase.addMSecs(int(now - FStampBaseAt));
  // One change of the box for the whole batch.
  QStringList added;  // newest first, as the box shows them
  bool replaceTop = false;
  for (const TShownLine& l : FPendingShown) {
    // Goes back from now by the age of the line, so each stamp shows the time of arrival and not
    // that of the batch. In the same example a line received at 5150 is stamped 12:00:00.150.
    QString stamp = TimeToStrProgram(clock.addMSecs(-int(std::clamp<int64_t>(now - l.At, 0, 86'400'000)))) +
                    QStringLiteral("  ");
    // A line repeated three times begins with " (3) " and then the time. The two blanks after the
    // time mark where the text starts, which the double click relies on.
    if (l.Repeat > 0) stamp = QStringLiteral(" (") + QString::number(l.Repeat) + QStringLiteral(") ") + stamp;
    QString text = stamp + Chopped(l.Text);
    if (l.ReplaceTop && !added.isEmpty())
      added.front() = std::move(text);
    else {
      // The entry to be overwritten is in the box and not in this batch, so the change is noted
      // here and carried out below.
      if (l.ReplaceTop && added.isEmpty()) replaceTop = true;
      added.prepend(std::move(text));
    }
  }
  FPendingShown.clear();
  // Each change of the edit line's text lays it out again, which costs more than the line's
  // whole road to its command; parked on no item, the edit line lays out once, when painted.
  const bool park = !ComboBox_Adapter_Incoming->hasFocus();
  if (park) ParkEditLine();
  if (replaceTop && ComboBox_Adapter_Incoming->count() > 0) {
    // The batch is sorted newest first, so the entry that continues the box's top line is the last
    // one. It has to be applied before the others are inserted above it.
    ComboBox_Adapter_Incoming->setItemText(0, added.takeLast());
  }
  if (!added.isEmpty()) {
    // Entries that would be cut off again right away are not inserted at all.
    if (added.size() > MaxIncomingItems + 1) added.erase(added.begin() + MaxIncomingItems + 1, added.end());
    ComboBox_Adapter_Incoming->insertItems(0, added);
  }
  if (const int excess = ComboBox_Adapter_Incoming->count() - (MaxIncomingItems + 1); excess > 0)
    ComboBox_Adapter_Incoming->model()->removeRows(MaxIncomingItems + 1, excess);
  // Set after trimming and inserting, so it names the line that is now on top.
  ComboBox_Adapter_Incoming->setToolTip(QStringLiteral("Last incoming data: ") + ComboBox_Adapter_Incoming->itemText(0));
  if (park) ParkEditLine();  // the first items made the box current on its own
}

// Takes the edit line off any item so that changes to the list do not alter its text. The flag
// tells the event filter to put the top line back as soon as it is needed.
void TFrame_ORV_LAN_Adapter_Device::ParkEditLine() {
  FEditLineParked = true;
  if (ComboBox_Adapter_Incoming->currentIndex() < 0) return;
  // Signals are held back because this change of index is internal and not a choice by the
  // operator.
  const QSignalBlocker quiet(ComboBox_Adapter_Incoming);
  ComboBox_Adapter_Incoming->setCurrentIndex(-1);
  // Asks for the paint that leads to ShowTopInEditLine through the event filter; without it the
  // edit line could stay empty.
  ComboBox_Adapter_Incoming->lineEdit()->update();
}

void TFrame_ORV_LAN_Adapter_Device::ShowTopInEditLine() {
  if (!FEditLineParked) return;
  // Cleared before the index changes, so that repaints caused by the change find nothing left to
  // do.
  FEditLineParked = false;
  if (ComboBox_Adapter_Incoming->count() > 0) ComboBox_Adapter_Incoming->setCurrentIndex(0);
}

void TFrame_ORV_LAN_Adapter_Device::Adapter_ClientSend(const QByteArray& Data) {
  const QString time = LocalTime();
  // Cut to the display length first, then freed of its line end.
  const QString line = Chopped(QString::fromLatin1(Data).left(MaxShownLineLength));
  Label_LastSent->setText(time + QStringLiteral("  ") + line);
  Label_LastSent->setToolTip(QStringLiteral("Lastly sended (") + time + QStringLiteral("): ") + line);
}

// ---- controls ----

void TFrame_ORV_LAN_Adapter_Device::CheckBox_EnabledClick() {
  if (TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice()) d->SetActive(CheckBox_Enabled->isChecked());
}

void TFrame_ORV_LAN_Adapter_Device::ComboBox_HostExit() {
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  const QString host = ComboBox_Host->currentText().trimmed();
  // Empty text and an unchanged address are ignored, so just passing through the field does not
  // drop the connection.
  if (d && !host.isEmpty() && host != d->AdapterHostIP()) d->SetAdapterHostIP(host);
}

void TFrame_ORV_LAN_Adapter_Device::ComboBox_DataToSendEnter() {
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  // The newline is added here because the operator types a single line without one. When the
  // device is not connected the text is not sent and not queued either.
  if (d && d->Connected()) d->SendStr(ComboBox_DataToSend->currentText().toLocal8Bit() + '\n');
}

void TFrame_ORV_LAN_Adapter_Device::ComboBox_Adapter_IncomingDblClick() {
  // The edit line may be parked and empty, so the top line has to be put in before its text is
  // read.
  ShowTopInEditLine();
  QLineEdit* edit = ComboBox_Adapter_Incoming->lineEdit();
  const QString text = edit->text();
  // Selects what follows the time stamp: in "12:00:00  MIDI:x" the two blanks are found at 8 and
  // the selection starts at 10. The single blanks around a repeat count do not match.
  const int at = text.indexOf(QStringLiteral("  "));
  if (at < 0) edit->selectAll();
  else edit->setSelection(at + 2, int(text.size()) - at - 2);
}

void TFrame_ORV_LAN_Adapter_Device::CheckBox_ReadTimecodeClick() {
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  if (!d) return;
  d->SetEnableTimeCodeReading(CheckBox_ReadTimecode->isChecked());
  // Mirrors the device, which switches sending off when reading is switched on. setChecked does
  // not emit clicked, so the other handler is not called in turn.
  if (CheckBox_ReadTimecode->isChecked()) CheckBox_SendTimecode->setChecked(false);
}

void TFrame_ORV_LAN_Adapter_Device::CheckBox_SendTimecodeClick() {
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  if (!d) return;
  d->SetEnableTimeCodeSending(CheckBox_SendTimecode->isChecked());
  // The same in the other direction: the device has already ended reading, and this brings its box
  // into line.
  if (CheckBox_SendTimecode->isChecked()) CheckBox_ReadTimecode->setChecked(false);
}

void TFrame_ORV_LAN_Adapter_Device::CheckBox_MMCClick() {
  if (TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice()) d->SetEnableTimecodeSendingFullMessage(CheckBox_MMC->isChecked());
}

void TFrame_ORV_LAN_Adapter_Device::Edit_PrerollChange() {
  bool ok = false;
  const int v = Edit_Preroll->text().trimmed().toInt(&ok);
  // Text that is not a whole number leaves the last value in force. The device limits the value,
  // but the text is not corrected: typing 700 stores 500.
  if (TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice(); d && ok) d->SetTimeCodePrerollTime(v);
}

void TFrame_ORV_LAN_Adapter_Device::Edit_TolerancyChange() {
  bool ok = false;
  const int v = Edit_Tolerancy->text().trimmed().toInt(&ok);
  // Runs at each keystroke. While "250" is being typed, "2" and "25" are both raised to the
  // minimum of 100 and only the full number arrives as entered.
  if (TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice(); d && ok) d->SetTimeCodeTolerancyTime(v);
}

void TFrame_ORV_LAN_Adapter_Device::Edit_OffsetChange() {
  bool ok = false;
  const int v = Edit_Offset->text().trimmed().toInt(&ok);
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  if (!d || !ok) return;
  // One field serves two settings: the offset for reading or the one for sending, depending on the
  // mode. With both boxes off the input is not stored, and the idle step disables the field.
  if (CheckBox_ReadTimecode->isChecked()) d->SetTimeCodeOffsetTime(v);
  else if (CheckBox_SendTimecode->isChecked()) d->SetTimeCodeSendOffsetTime(v);
}

void TFrame_ORV_LAN_Adapter_Device::Button_DefaultClick() {
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  if (!d) return;
  // Resets the MIDI timing values only; the read, send and MMC boxes and the free time code
  // settings remain. The fields are then filled from the device, so they show what it accepted.
  d->SetTimeCodePrerollTime(0);
  d->SetTimeCodeTolerancyTime(500);
  d->SetTimeCodeOffsetTime(0);
  d->SetTimeCodeSendOffsetTime(0);
  Edit_Preroll->setText(QString::number(d->TimeCodePrerollTime()));
  Edit_Tolerancy->setText(QString::number(d->TimeCodeTolerancyTime()));
  Edit_Offset->setText(QString::number(d->TimeCodeOffsetTime()));
}

void TFrame_ORV_LAN_Adapter_Device::CheckBox_FreeReadClick() {
  if (TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice()) d->SetEnableFreeTimeCodeReading(CheckBox_FreeRead->isChecked());
}

void TFrame_ORV_LAN_Adapter_Device::Edit_FactorChange() {
  bool ok = false;
  const float v = Edit_Factor->text().trimmed().toFloat(&ok);  // QString's conversion always reads '.'
  // Input that does not parse, such as an empty field, keeps the previous factor.
  if (TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice(); d && ok) d->SetFreeTimeCodeMultiplicator(v);
}

void TFrame_ORV_LAN_Adapter_Device::Edit_Offset2Change() {
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  const QString text = Edit_Offset2->text().trimmed();
  // The media manager turns the time text into a position, so nothing can be stored without it. An
  // empty field leaves the offset as it was and does not set it to 0.
  if (!d || !gmm || text.isEmpty()) return;
  d->SetFreeTimeCodeOffset(gmm->TimeStrToPosition(text, false));
}

void TFrame_ORV_LAN_Adapter_Device::ShowOffset1(int64_t Value) {
  // The '$' marks hexadecimal, which Edit_Offset1Exit recognises again: 255 is shown as "$FF" with
  // HEX on and as "255" with it off.
  Edit_Offset1->setText(CheckBox_Hex->isChecked() ? QStringLiteral("$") + QString::number(Value, 16).toUpper()
                                                  : QString::number(Value));
}

void TFrame_ORV_LAN_Adapter_Device::Edit_Offset1Exit() {
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  QString text = Edit_Offset1->text().trimmed();
  if (!d || text.isEmpty()) return;
  bool hex = text.startsWith(QLatin1Char('$'));
  if (!hex) {
    // A digit from A to F also makes the number hexadecimal, and the missing '$' is added to the
    // field: "1F" becomes "$1F" and is read as 31. Digits alone, as in "12", are read as decimal.
    for (const QChar c : text)
      if ((c >= QLatin1Char('a') && c <= QLatin1Char('f')) || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))) {
        hex = true;
        text.prepend(QLatin1Char('$'));
        Edit_Offset1->setText(text);
        break;
      }
  }
  bool ok = false;
  const int64_t v = hex ? text.mid(1).toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
  // Text that still cannot be read, "$XY" for instance, changes nothing in the device and stays in
  // the field for correction.
  if (!ok) return;
  d->SetFreeTimeCodePreOffset(v);
  // With HEX off a hexadecimal entry is turned into the decimal notation: "$1F" is shown as 31.
  if (hex && !CheckBox_Hex->isChecked()) Edit_Offset1->setText(QString::number(v));
}

void TFrame_ORV_LAN_Adapter_Device::CheckBox_HexClick() {
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  if (!d) return;
  // Changes the notation only. The field is rewritten from the stored value, so input that was not
  // accepted disappears from it.
  d->SetFreeTimecode_PreOffset_Hexadecimal(CheckBox_Hex->isChecked());
  ShowOffset1(d->FreeTimeCodePreOffset());
}

void TFrame_ORV_LAN_Adapter_Device::Edit_BaseChange() {
  if (TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice()) d->SetFreeTimeCodeBaseString(Edit_Base->text());
}

void TFrame_ORV_LAN_Adapter_Device::Edit_FormatChange() {
  if (TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice()) d->SetFreeTimeCodeFormatString(Edit_Format->text());
}

void TFrame_ORV_LAN_Adapter_Device::Edit_AbsorbabilityChange() {
  // Reached only when the spin box has the focus; see the connection in the constructor.
  if (TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice())
    d->SetFreeTimeCodeAbsorbabilityValue(SpinEdit_Absorbability->value());
}

// ---- idle step ----

void TFrame_ORV_LAN_Adapter_Device::RefreshReadouts(bool Midi, const QString& Prefix) {
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  if (!d || !gmm) return;
  QWidget* panel = Midi ? Panel_MIDI_Readouts : Panel_Free_Readouts;
  // The mark remembers what the panel shows: the number of the last time code event, or -2 for "no
  // timecode". This way the labels are touched only when something has changed.
  int32_t& mark = Midi ? FMidiPanelMark : FFreePanelMark;
  QLabel* info = Midi ? Label_MIDI_Info : Label_Free_Info;
  if (!gmm->TimeCodeReadingActive()) {
    if (mark != -2) {
      mark = -2;
      panel->setEnabled(false);
      info->setText(Prefix + QStringLiteral("no timecode..."));
    }
    return;
  }
  // The idle step runs far more often than events need to arrive, so an event already on display
  // ends the work here.
  if (gmm->TimeCodeEventNr() == mark) return;
  mark = gmm->TimeCodeEventNr();
  panel->setEnabled(true);
  info->setText(Prefix + (Midi ? d->TimeCodeInfoStr() : d->FreeTimeCodeInfoStr()));
  (Midi ? Label_MIDI_Interval : Label_Free_Interval)
      ->setText(QStringLiteral("I: ") + QString::number(gmm->TimeCodeEventInterval()) + QStringLiteral("ms"));
  (Midi ? Label_MIDI_Diff : Label_Free_Diff)
      ->setText(QStringLiteral("Diff: ") + QString::number(gmm->TimeCodePlaypositionDiffMS()) + QStringLiteral("ms"));
  if (Midi)
    Label_MIDI_EventTime->setText(gmm->PositionToTimeStr(gmm->TimeCodePlayposition(), false));
  else
    Label_Free_EventTime->setText(QStringLiteral("TC in: ") + QString::number(d->FreeTimeCodeIncomingTimePosition()) +
                                  QStringLiteral("  out: ") + gmm->PositionToTimeStr(gmm->TimeCodePlayposition(), false) +
                                  QStringLiteral("  Speed: ") + FloatToStrFixed(float(gmm->GetPlaybackRate()), false, 5, false));
  (Midi ? Label_MIDI_AccuracyInfo : Label_Free_AccuracyInfo)->setText(gmm->TimeCodeEventAccuracyInfoStr());
  (Midi ? Label_MIDI_Accuracy : Label_Free_Accuracy)->setText(gmm->TimeCodeEventAccuracyValueStr());
}

void TFrame_ORV_LAN_Adapter_Device::IdleAction(QObject* Sender, int64_t IdleTime) {
  // Comes before the checks below, so received lines appear even while the media manager is not
  // ready.
  ShowPendingLines();
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  if (!gmm || !gmm->HasFinished_Initialization() || ProgramNotRunning.load() || !d) return;
  try {
    QString prefix = TimeToStrProgram(QTime::currentTime());
    // A failed time conversion is made visible in the readouts instead of leaving them without a
    // stamp.
    prefix = prefix.isEmpty() ? QStringLiteral("TimeToStr-Error:  ") : prefix + QStringLiteral(":  ");

    // 1. free time code
    const bool freeRead = CheckBox_FreeRead->isChecked();
    // These fields matter for free time code only, so they follow its box at each step. The
    // preroll field is in both groups, and the MIDI part may enable it again.
    for (QWidget* w : {static_cast<QWidget*>(Edit_Offset1), static_cast<QWidget*>(CheckBox_Hex),
                       static_cast<QWidget*>(Edit_Factor), static_cast<QWidget*>(Edit_Offset2),
                       static_cast<QWidget*>(SpinEdit_Absorbability), static_cast<QWidget*>(Edit_Base),
                       static_cast<QWidget*>(Edit_Format), static_cast<QWidget*>(Edit_Preroll)})
      w->setEnabled(freeRead);
    if (freeRead) RefreshReadouts(false, prefix);

    // 2. MIDI time code, its controls switched once per mode change
    const int32_t mode = CheckBox_ReadTimecode->isChecked() ? 1 : CheckBox_SendTimecode->isChecked() ? 2 : 3;
    if (mode != FMidiMode) {
      FMidiMode = mode;
      CheckBox_MMC->setEnabled(mode == 2);
      Edit_Offset->setEnabled(mode != 3);
      Edit_Tolerancy->setEnabled(mode == 1);
      // With free reading on, the preroll field was already enabled above and must not be switched
      // off for lack of MIDI reading.
      if (!freeRead) Edit_Preroll->setEnabled(mode == 1);
    }
    // Shows the offset that belongs to the mode, matching the choice in Edit_OffsetChange. While
    // the operator is in the field it is left alone, or the typing would be overwritten.
    if (!Edit_Offset->hasFocus()) {
      const int32_t v = mode == 2 ? d->TimeCodeSendOffsetTime() : d->TimeCodeOffsetTime();
      if (Edit_Offset->text() != QString::number(v)) Edit_Offset->setText(QString::number(v));
    }
    if (mode == 1) {
      RefreshReadouts(true, prefix);
    } else if (FMidiPanelMark != -1) {
      // -1 stands for "off" and differs from the -2 of RefreshReadouts, so this text is written
      // once, and going back to reading refreshes the panel.
      FMidiPanelMark = -1;
      Panel_MIDI_Readouts->setEnabled(false);
      Label_MIDI_Info->setText(prefix + QStringLiteral("off..."));
    }

    // 3. status
    if (FMerkerLastSocketErrorCode == 0 && d->DisconnectedCausedByTimeout() && !FStatusTimeoutMark) {
      // The timeout flag of the device stays set until it reconnects. The mark keeps that to one
      // entry per timeout instead of one per idle step.
      FStatusTimeoutMark = true;
      AddStatus(prefix + QStringLiteral("Connection timed out!..."));
    }
    CheckBox_Connected->setChecked(d->Connected());
    // 4.
    while (ComboBox_Adapter_Status->count() > MaxStatusItems)
      ComboBox_Adapter_Status->removeItem(ComboBox_Adapter_Status->count() - 1);
    // Keeps the newest status visible, except while the operator is looking through the list.
    if (!ComboBox_Adapter_Status->hasFocus() && ComboBox_Adapter_Status->count() > 0)
      ComboBox_Adapter_Status->setCurrentIndex(0);
    // 5.
    Frame_LAN_Adapter_InputsPreset->IdleAction(Sender, IdleTime);
  } catch (const std::exception& e) {
    Log(QStringLiteral("TFrame_ORV_LAN_Adapter_Device.IdleAction exception: ") + QString::fromUtf8(e.what()));
  }
}

// ---- driver update ----

void TFrame_ORV_LAN_Adapter_Device::DoPause(int32_t MS) {
  // The waiting can be replaced from outside through Pause, in which case no event loop is started
  // here.
  if (Pause) {
    Pause(MS);
    return;
  }
  // A local event loop and not a sleep: answers from the adapter arrive on this same thread and
  // would otherwise not be read. The price is that anything may happen meanwhile, even the removal
  // of the device.
  QEventLoop loop;
  QTimer::singleShot(MS, &loop, &QEventLoop::quit);
  loop.exec();
}

bool TFrame_ORV_LAN_Adapter_Device::Escape() {
  // The key state is negative while the key is held down, because the highest bit carries that
  // information.
  return EscapePressed ? EscapePressed() : GetAsyncKeyStateIfActive(VK_ESCAPE) < 0;
}

void TFrame_ORV_LAN_Adapter_Device::WaitForReadEvent(int64_t TimeoutMS) {
  // Returns without saying whether data came or the time ran out, so callers look at the received
  // text. At least one pause is made unless an event is already recorded.
  const int64_t start = Now();
  while (!FReadedDataEvent && Now() - start < TimeoutMS) DoPause(10);
}

void TFrame_ORV_LAN_Adapter_Device::ResetReadState() {
  // To be called before each request, so that a line received earlier cannot pass for its answer.
  FReadedDataEvent = false;
  FLastReadedData.clear();
}

void TFrame_ORV_LAN_Adapter_Device::MI_UpdateDriverClick() {
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  // RunDriverUpdate checks the same again, because the connection can change while the file dialog
  // is open.
  if (!d || !d->Active() || !d->Connected() || FUpdatingDriver) return;
  QString file;
  if (ChooseDriverFile) {
    file = ChooseDriverFile();
  } else {
    TQMTOpenDialog dialog(this);
    dialog.Filter = QStringLiteral(
        "ORV LAN Adapter - Driver for controller 0|*.ORV_LAN_Adapter_Driver0|ORV LAN Adapter - Driver for controller "
        "1|*.ORV_LAN_Adapter_Driver1");
    dialog.InitialDir = ConfigurationFolder;
    // The timer keeps messages moving for as long as the modal dialog holds this function.
    Timer_ProcessMessages->start();
    const bool chosen = dialog.Execute();
    Timer_ProcessMessages->stop();
    if (chosen) file = dialog.FileName;
  }
  // Also covers a cancelled dialog, which leaves the name empty.
  if (file.isEmpty() || !QFileInfo::exists(file)) return;
  RunDriverUpdate(file);
}

QString TFrame_ORV_LAN_Adapter_Device::RunDriverUpdate(const QString& FileName) {
  TQMT_LAN_Adapter_Device* d = Assigned_LAN_AdapterDevice();
  // FUpdatingDriver prevents a second start from the menu, which stays reachable because events
  // are handled during the update. An update that was not started returns an empty text and is not
  // logged.
  if (!d || !d->Active() || !d->Connected() || FUpdatingDriver) return {};
  FUpdatingDriver = true;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  Timer_ProcessMessages->stop();
  ProcessMessagesThrottled();
  SetSystemBusy(true);
  // Stops the device's pings, reconnects and time code; their text would otherwise land in the
  // middle of the driver bytes.
  d->SetIdleActionAllowed(false);
  // Taken now, since the device must not be touched after the steps unless this still holds.
  const std::weak_ptr<int> life = d->LifeToken();
  QString result;
  {
    // Undoes the preparations on every way out, an exception included. It sits in a block of its
    // own so that everything is restored before the result is logged.
    const TScopeExit restore([&] {
      // The device may have gone while events were pumped.
      if (!life.expired()) {
        // The check time is moved ahead before idle work is allowed again, so that the first idle
        // step does not judge the connection by an old time.
        d->SetConnectionCheckedTime(d->Now() + ConnectionCheckAfterUpdateMS);
        d->SetIdleActionAllowed(true);
      }
      SetSystemBusy(false);
      QApplication::restoreOverrideCursor();
      Timer_ProcessMessages->stop();
      FUpdatingDriver = false;
    });
    try {
      result = DriverUpdateSteps(FileName, d);
    } catch (const std::exception& e) {
      result = QStringLiteral("Driver update error: ") + QString::fromUtf8(e.what());
    }
  }
  if (!result.isEmpty()) Log(result);
  return result;
}

// Carries out the update in three exchanges: announce the bank and wait for "sendstream", send
// size and content and wait for "writebank:OK", then have the bank burned and wait for
// "burnbank:OK". Any other outcome ends it with an error text; a later exchange is not begun
// unless the one before succeeded.
QString TFrame_ORV_LAN_Adapter_Device::DriverUpdateSteps(const QString& FileName, TQMT_LAN_Adapter_Device* d) {
  const std::weak_ptr<int> life = d->LifeToken();
  // Shows the short text in a box and returns the prefixed one, which RunDriverUpdate logs.
  auto fail = [](const QString& Text, const QString& Box) {
    TORVDialogWithTimeOut::MessageBox(Box, QStringLiteral("Driver update error"), MB_OK, 0);
    return QStringLiteral("Driver update error: ") + Text;
  };
  DoPause(1000);
  ProcessMessagesThrottled();
  QString bank;
  // The bank number comes from the file name and goes into both bank requests, so a file of
  // unknown kind is refused before anything is sent.
  if (FileName.contains(QLatin1String("ORV_LAN_Adapter_Driver0"))) bank = QStringLiteral("0");
  else if (FileName.contains(QLatin1String("ORV_LAN_Adapter_Driver1"))) bank = QStringLiteral("1");
  else return fail(QStringLiteral("Wrong file extension"), QStringLiteral("Wrong file extension"));
  QFile file(FileName);
  const qint64 size = QFileInfo(FileName).size();
  // Empty files, files above MaxDriverFileSize and files that cannot be opened all end with the
  // same message.
  if (size <= 0 || size > MaxDriverFileSize || !file.open(QIODevice::ReadOnly))
    return fail(QStringLiteral("Wrong filesize"), QStringLiteral("Wrong filesize"));
  const QByteArray content = file.readAll();
  // The size is announced to the adapter ahead of the content, so both must agree; a short read or
  // a file changed in between is caught here.
  if (content.size() != size) return fail(QStringLiteral("Wrong filesize"), QStringLiteral("Wrong filesize"));

  // The upload limit further down counts from this point, so it includes the wait for the adapter
  // to get ready.
  const int64_t t0 = Now();
  ResetReadState();
  d->SendStr(QByteArrayLiteral("DataFlash:writebank=") + bank.toLatin1() + '\n');
  DoPause(100);
  ProcessMessagesThrottled();
  WaitForReadEvent(SendStreamWaitMS);
  // Events ran during the waits, so d may point to a device that no longer exists. This check has
  // to come before its next use.
  if (life.expired()) return QStringLiteral("Driver update error: adapter removed");
  // The expected text ends in '\n', which the line reader puts at the end of each line whatever
  // the adapter sent.
  if (!FLastReadedData.contains(QLatin1String("DataFlash:sendstream\n")))
    return fail(QStringLiteral("DataFlash:sendstream expected (") + FLastReadedData + QLatin1Char(')'),
                QStringLiteral("DataFlash:sendstream expected (") + FLastReadedData + QLatin1Char(')'));

  ResetReadState();
  const uint32_t n = uint32_t(size);
  // The size goes out lowest byte first: 70000 is 0x11170 and is sent as 70 11 01 00. Shifting
  // makes this independent of the byte order of the machine.
  const char sizeBytes[4] = {char(n & 0xFF), char((n >> 8) & 0xFF), char((n >> 16) & 0xFF), char((n >> 24) & 0xFF)};
  d->Send(sizeBytes, 4);
  // Set before the content is sent, because the answer could arrive as soon as the last byte is
  // through. The search text leaves out the "OK", so a failure message ends the wait too.
  SetScanForReadedDataIn(QStringLiteral("DataFlash:writebank:"));
  d->Send(content.constData(), int32_t(content.size()));
  while (!FScanForReadedDataSuccess && !Escape() && Now() - t0 < UploadWaitMS && !life.expired()) DoPause(100);
  if (life.expired()) return QStringLiteral("Driver update error: adapter removed");
  // The text found is empty after Escape or a timeout and holds another result if the adapter
  // refused; in each case the bank is not burned.
  if (!FScanForReadedDataFound.contains(QLatin1String("DataFlash:writebank:OK\n")))
    return fail(QStringLiteral("DataFlash:writebank:OK expected (") + FLastReadedData + QLatin1Char(')'),
                QStringLiteral("DataFlash:writebank:OK expected (") + FLastReadedData + QStringLiteral(") ") +
                    QString::number(size) + QStringLiteral("bytes"));

  // The flag and the text found still hold the upload's result. Without a new scan the loop below
  // would end at once.
  ResetReadState();
  SetScanForReadedDataIn(QStringLiteral("DataFlash:burnbank:"));
  d->SendStr(QByteArrayLiteral("DataFlash:burnbank=") + bank.toLatin1() + '\n');
  Log(QStringLiteral("WAITING for 'DataFlash:burnbank:OK', this may take 2 minutes (ESC = break)..."));
  DoPause(1000);
  // The burn time is measured from here, after the first pause, and separately from the upload.
  const int64_t t1 = Now();
  while (!FScanForReadedDataSuccess && !Escape() && Now() - t1 < BurnWaitMS && !life.expired()) {
    DoPause(100);
    WaitForReadEvent(1000);
    // Cleared so that the next round waits for new data. Otherwise one unrelated line would make
    // each further wait return immediately.
    FReadedDataEvent = false;
    ProcessMessagesThrottled();
  }
  // As before, the device may have been removed during the waits; the result is then reported
  // without a box.
  if (life.expired()) return QStringLiteral("Driver update error: adapter removed");
  if (!FScanForReadedDataFound.contains(QLatin1String("DataFlash:burnbank:OK\n")))
    return fail(QStringLiteral("DataFlash:burnbank:OK expected (") + FLastReadedData + QLatin1Char(')'),
                QStringLiteral("DataFlash:burnbank:OK expected (") + FLastReadedData + QLatin1Char(')'));
  TORVDialogWithTimeOut::MessageBox(FLastReadedData, QStringLiteral("Driver update OK"), MB_OK, 0);
  return QStringLiteral("Driver update OK (") + FLastReadedData + QLatin1Char(')');
}
