/*
 * Lets the user type the text of one adapter input or fill it from what the device receives.
 * Execute borrows the device for this: it remembers the read handler, turns editing on, runs the
 * form modally, writes the memo back on OK and undoes the borrowing as it leaves. Inside the form
 * the Edit and Record boxes exclude each other, and their state decides whether the device's read
 * handler leads to RecordAdapterLine or is empty.
 */
#include "remote/QMT_LAN_Adapter_InputEditor_Dialog.h"

#include "remote/RemoteTextChannel.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TForm_LAN_Adapter_InputEditor_Dialog::TForm_LAN_Adapter_InputEditor_Dialog(QWidget* AOwner) : TForm_DododizeDLG(AOwner) {
  setObjectName(QStringLiteral("Form_LAN_Adapter_InputEditor_Dialog"));
  setWindowTitle(QStringLiteral("Form_LAN_Adapter_InputEditor_Dialog"));
  auto* all = new QVBoxLayout(Panel_All_Settings);
  all->setContentsMargins(0, 0, 0, 0);
  Panel_TopButtons = new QWidget(Panel_All_Settings);
  Panel_TopButtons->setObjectName(QStringLiteral("Panel_TopButtons"));
  auto* top = new QHBoxLayout(Panel_TopButtons);
  CheckBox_Edit = new QCheckBox(QStringLiteral("Edit"), Panel_TopButtons);
  CheckBox_Edit->setObjectName(QStringLiteral("CheckBox_Edit"));
  // Matches the state Execute sets up, a writable memo and no read handler, because ApplyBoxes
  // does not run before the first click.
  CheckBox_Edit->setChecked(true);
  CheckBox_Record = new QCheckBox(QStringLiteral("Record"), Panel_TopButtons);
  CheckBox_Record->setObjectName(QStringLiteral("CheckBox_Record"));
  Button_Clear = new QPushButton(QStringLiteral("Clear"), Panel_TopButtons);
  Button_Clear->setObjectName(QStringLiteral("Button_Clear"));
  top->addWidget(CheckBox_Edit);
  top->addWidget(CheckBox_Record);
  top->addWidget(Button_Clear);
  top->addStretch(1);
  all->addWidget(Panel_TopButtons);
  Memo_InputString = new QPlainTextEdit(Panel_All_Settings);
  Memo_InputString->setObjectName(QStringLiteral("Memo_InputString"));
  Memo_InputString->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo_InputString->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo_InputString->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo_InputString->installEventFilter(this);
  all->addWidget(Memo_InputString, 1);
  connect(CheckBox_Edit, &QCheckBox::clicked, this, [this] { CheckBox_EditClick(); });
  connect(CheckBox_Record, &QCheckBox::clicked, this, [this] { CheckBox_RecordClick(); });
  connect(Button_Clear, &QPushButton::clicked, this, [this] { Button_ClearClick(); });
}

bool TForm_LAN_Adapter_InputEditor_Dialog::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Memo_InputString && Event->type() == QEvent::FocusOut) Memo_InputStringExit();
  return TForm_DododizeDLG::eventFilter(Watched, Event);
}

// Unticking a box ticks its partner, so a click cannot leave both off: unticking Edit turns Record
// on, makes the memo read-only and starts recording.
void TForm_LAN_Adapter_InputEditor_Dialog::BoxClicked(QCheckBox* Clicked, QCheckBox* Other) {
  // clicked comes only from the user: setting the other box here raises no click of its own.
  Other->setChecked(!Clicked->isChecked());
  ApplyBoxes();
}

void TForm_LAN_Adapter_InputEditor_Dialog::CheckBox_EditClick() { BoxClicked(CheckBox_Edit, CheckBox_Record); }
void TForm_LAN_Adapter_InputEditor_Dialog::CheckBox_RecordClick() { BoxClicked(CheckBox_Record, CheckBox_Edit); }

// The installed handler holds a plain pointer to this form and must not outlive it; Execute's
// guard puts the remembered handler back right after deleting the form. Without a device just the
// memo's read-only state changes.
void TForm_LAN_Adapter_InputEditor_Dialog::ApplyBoxes() {
  Memo_InputString->setReadOnly(!CheckBox_Edit->isChecked());
  if (!FAssigned_LAN_Adapter_Device) return;
  if (CheckBox_Record->isChecked())
    FAssigned_LAN_Adapter_Device->OnAdapter_ClientRead = [this](TQMT_LAN_Adapter_Device* S, const QByteArray& D) {
      RecordAdapterLine(S, D);
    };
  else
    FAssigned_LAN_Adapter_Device->OnAdapter_ClientRead = nullptr;
}

// Shortens a run of trailing breaks to one, so "A" with three breaks keeps a single one. The size
// test stops at two characters, so a text of three breaks and nothing else keeps two.
void TForm_LAN_Adapter_InputEditor_Dialog::Memo_InputStringExit() {
  QString text = Memo_InputString->toPlainText();
  auto isBreak = [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); };
  const QString before = text;
  // The memo breaks lines with a lone LF, so two trailing breaks are one empty line too many.
  while (text.count(QLatin1Char('\n')) >= 1 && text.size() > 2 && isBreak(text[text.size() - 1]) &&
         isBreak(text[text.size() - 2]))
    text.chop(1);
  // setPlainText resets the cursor and the undo history, so it is called just for a real change.
  if (text != before) Memo_InputString->setPlainText(text);
}

void TForm_LAN_Adapter_InputEditor_Dialog::Button_ClearClick() { Memo_InputString->clear(); }

// Runs as the device's read handler while Record is ticked. System input is dropped, and so is a
// line with none of the four prefixes below, which are compared case-sensitively.
void TForm_LAN_Adapter_InputEditor_Dialog::RecordAdapterLine(TQMT_LAN_Adapter_Device*, const QByteArray& Data) {
  if (!FAssigned_LAN_Adapter_Device || TQMT_LAN_Adapter_Device::IsSystemInput(Data)) return;
  QString line = RemoteAnsiToText(Data);
  if (!line.endsWith(QLatin1Char('\n'))) line += QLatin1Char('\n');
  if (line.startsWith(QLatin1String("Digital_Input_Port")) || line.startsWith(QLatin1String("RS232_Dev"))) {
    QString text = Memo_InputString->toPlainText();
    // Without this break a new line would run on from hand-typed text: "A" plus a port line must
    // give two lines.
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
    Memo_InputString->setPlainText(text + line);
  } else if (line.startsWith(QLatin1String("IR_DevA:input=")) || line.startsWith(QLatin1String("MIDI:note="))) {
    Memo_InputString->setPlainText(line);
  }
}

bool TLAN_Adapter_InputEditor_Dialog::Execute(TQMT_LAN_Adapter_Device* Assigned_LAN_Adapter_Device,
                                              TQMT_LAN_Adapter_Input* AssignedInput) {
  if (Execute_Rekursion || !Assigned_LAN_Adapter_Device || !AssignedInput) return false;
  Execute_Rekursion = true;
  TQMT_LAN_Adapter_Device* device = Assigned_LAN_Adapter_Device;
  const TQMT_LAN_Adapter_ReadStringEvent remembered = device->OnAdapter_ClientRead;
  auto* form = new TForm_LAN_Adapter_InputEditor_Dialog(QApplication::activeWindow());
  // The destructor runs on a normal return and on an exception alike. The handler is held by
  // reference, which works because remembered is declared before the guard and is therefore
  // destroyed after it.
  struct TRestore {
    TForm_LAN_Adapter_InputEditor_Dialog* Form;
    TQMT_LAN_Adapter_Device* Device;
    const TQMT_LAN_Adapter_ReadStringEvent& Remembered;
    bool& Rekursion;
    ~TRestore() {
      delete Form;
      Device->OnAdapter_ClientRead = Remembered;
      Device->SetEditing(false);
      Rekursion = false;
    }
  } restore{form, device, remembered, Execute_Rekursion};
  device->SetEditing(true);
  device->OnAdapter_ClientRead = nullptr;
  form->FAssigned_LAN_Adapter_Device = device;
  form->Memo_InputString->setPlainText(AssignedInput->InputString());
  // On Cancel the input keeps its old text, as nothing has been written to it yet.
  if (form->ShowModal() != mrOk) return false;
  QString text = form->Memo_InputString->toPlainText();
  // The stored text has no carriage returns and ends with a line feed, as recorded lines do: "AB"
  // gains one, while an empty text stays empty.
  text.remove(QLatin1Char('\r'));
  if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n'))) text += QLatin1Char('\n');
  AssignedInput->SetInputString(text);
  return true;
}
