/*
 * Builds the page for a control-state command and carries its values between the form and the
 * command. LoadFromCommand fills the controls from the form's command; SaveToCommand compares each
 * group with the command it is given and writes just the groups that differ and apply to that
 * command. Line breaks are LF in the memo and CR LF in the command, and both directions convert,
 * so that an untouched text compares equal. Each change is announced with a short text before it
 * is written.
 */
#include "editors/ControlStateCommandsCommandEditor_DLG.h"

#include "editors/LumaVISO_SetModeCommandEditors.h"
#include "timeline/Control_Manager.h"
#include "ui/QMT_Components.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

// Makes a temporary colour box to read its entries, so it needs the running Qt application and the
// GUI thread. A colour the box does not list, say 0x12AB, becomes "$000012AB"; the unsigned cast
// gives a negative value its eight hex digits instead of a minus sign.
QString ControlStateColorText(int32_t Color) {
  // The names are the colour box's own, so the undo text reads as the box shows the colour.
  TFrame_ORV_ColorBox names;
  for (int i = 0; i < names.ColorBox_Color->count(); ++i) {
    const QVariant v = names.ColorBox_Color->itemData(i);
    // Entries without data must be skipped: an invalid QVariant reads as 0 and would pass for the
    // colour 0.
    if (v.isValid() && v.toInt() == Color) return names.ColorBox_Color->itemText(i);
  }
  return QStringLiteral("$") + QStringLiteral("%1").arg(uint32_t(Color), 8, 16, QLatin1Char('0')).toUpper();
}

// Adds one page to the inherited tab control, with three groups that each have their own box for
// the selected commands. The object names are set by hand to match the members.
TForm_ControlStateCommandsCommandEditor_DLG::TForm_ControlStateCommandsCommandEditor_DLG(QWidget* AOwner)
    : TForm_CustomCommandEditor(AOwner) {
  setObjectName(QStringLiteral("Form_ControlStateCommandsCommandEditor_DLG"));
  setWindowTitle(QStringLiteral("Edit control-state command"));
  TabSheet_ORVWevCommands = new QWidget();
  TabSheet_ORVWevCommands->setObjectName(QStringLiteral("TabSheet_ORVWevCommands"));
  auto* page = new QVBoxLayout(TabSheet_ORVWevCommands);
  // The page was made without a parent; the tab widget becomes its owner here. Index 1 places it
  // behind the first page.
  PageControl_Editor->insertTab(1, TabSheet_ORVWevCommands, QStringLiteral("Control-state"));
  auto box = [](QWidget* Parent, const char* Name) {
    QCheckBox* b = NewAllSelectedBox(Parent, Name, QStringLiteral(" "));
    return b;
  };

  GroupBox_Channel = new QGroupBox(QStringLiteral("Channel"), TabSheet_ORVWevCommands);
  GroupBox_Channel->setObjectName(QStringLiteral("GroupBox_Channel"));
  auto* cl = new QHBoxLayout(GroupBox_Channel);
  SpinEdit_ChannelNr = new QSpinBox(GroupBox_Channel);
  SpinEdit_ChannelNr->setObjectName(QStringLiteral("SpinEdit_ChannelNr"));
  // The spin box holds its value within these bounds, so a channel of 150 would be shown as 100
  // when loaded.
  SpinEdit_ChannelNr->setRange(0, 100);
  CheckBox_Selected_ControlState_Channel = box(GroupBox_Channel, "CheckBox_Selected_ControlState_Channel");
  cl->addWidget(SpinEdit_ChannelNr, 1);
  cl->addWidget(CheckBox_Selected_ControlState_Channel);
  page->addWidget(GroupBox_Channel);

  GroupBox_ControlState_ID_Color = new QGroupBox(QStringLiteral("Identification"), TabSheet_ORVWevCommands);
  GroupBox_ControlState_ID_Color->setObjectName(QStringLiteral("GroupBox_ControlState_ID_Color"));
  auto* il = new QHBoxLayout(GroupBox_ControlState_ID_Color);
  il->addWidget(new QLabel(QStringLiteral("ID"), GroupBox_ControlState_ID_Color));
  Edit_ControlState_ID = new QLineEdit(GroupBox_ControlState_ID_Color);
  Edit_ControlState_ID->setObjectName(QStringLiteral("Edit_ControlState_ID"));
  il->addWidget(Edit_ControlState_ID, 1);
  il->addWidget(new QLabel(QStringLiteral("Color"), GroupBox_ControlState_ID_Color));
  Frame_ORV_ColorBox_ControlState_Color = new TFrame_ORV_ColorBox(GroupBox_ControlState_ID_Color);
  Frame_ORV_ColorBox_ControlState_Color->setObjectName(QStringLiteral("Frame_ORV_ColorBox_ControlState_Color"));
  il->addWidget(Frame_ORV_ColorBox_ControlState_Color);
  CheckBox_Selected_ControlState_Identification =
      box(GroupBox_ControlState_ID_Color, "CheckBox_Selected_ControlState_Identification");
  il->addWidget(CheckBox_Selected_ControlState_Identification);

  GroupBox_ControlState_Command = new QGroupBox(QStringLiteral("Command"));
  GroupBox_ControlState_Command->setObjectName(QStringLiteral("GroupBox_ControlState_Command"));
  auto* ml = new QHBoxLayout(GroupBox_ControlState_Command);
  Memo_ControlState_Command = new QPlainTextEdit(GroupBox_ControlState_Command);
  Memo_ControlState_Command->setObjectName(QStringLiteral("Memo_ControlState_Command"));
  // Without wrapping, a line in the memo is a line of the command.
  Memo_ControlState_Command->setLineWrapMode(QPlainTextEdit::NoWrap);
  CheckBox_Selected_ControlState_Command = box(GroupBox_ControlState_Command, "CheckBox_Selected_ControlState_Command");
  ml->addWidget(Memo_ControlState_Command, 1);
  ml->addWidget(CheckBox_Selected_ControlState_Command, 0, Qt::AlignTop);

  auto* splitter = new QSplitter(Qt::Vertical, TabSheet_ORVWevCommands);
  splitter->setObjectName(QStringLiteral("QMT_TransparentSplitter1"));
  // The splitter takes both groups over as its children, also the identification group that was
  // made as a child of the page.
  splitter->addWidget(GroupBox_ControlState_ID_Color);
  splitter->addWidget(GroupBox_ControlState_Command);
  page->addWidget(splitter, 1);
  // Comes last, when all controls of the page exist.
  UpdateDragDropRegistrationForAllComponents();
}

// The memo gives its lines separated by LF alone; "a" and "b" on two lines come back as "a", CR
// LF, "b", the form in which LoadFromCommand expects the command's text.
QString TForm_ControlStateCommandsCommandEditor_DLG::CommandText() const {
  return Memo_ControlState_Command->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// Form() casts EditorForm to this class without a check, so no other form class may be returned
// here.
TForm_CustomCommandEditor* TLumaVISOGlobalWebCommandsCommandEditor::EditorFormClass(QWidget* AOwner) {
  return new TForm_ControlStateCommandsCommandEditor_DLG(AOwner);
}

// The base part runs first. With no command, or one of another class, the cast gives null and the
// controls keep what they show.
void TLumaVISOGlobalWebCommandsCommandEditor::LoadFromCommand() {
  TCustomCommandEditor::LoadFromCommand();
  TForm_ControlStateCommandsCommandEditor_DLG* form = Form();
  auto* c = form != nullptr ? dynamic_cast<TORVWebControlStateCommand*>(form->FCommand) : nullptr;
  if (c != nullptr) {
    form->SpinEdit_ChannelNr->setValue(c->ChannelNr());
    form->Edit_ControlState_ID->setText(c->FControlStateID);
    form->Frame_ORV_ColorBox_ControlState_Color->SetSelectedColor(int32_t(c->FControlStateColor));
    // CR LF in the command, LF in the memo: the text reads back unchanged.
    form->Memo_ControlState_Command->setPlainText(QString(c->FControlStateCommand).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  }
  if (form != nullptr) form->Force_Alles_Anzeigen();
}

// The base part is saved first, then the three groups, each by the same steps: does it apply to
// this command, does it differ, announce, write. The comparison keeps commands that already have
// the value from being announced as changed.
void TLumaVISOGlobalWebCommandsCommandEditor::SaveToCommand(TCustomCommand* ACommand) {
  TCustomCommandEditor::SaveToCommand(ACommand);
  TForm_ControlStateCommandsCommandEditor_DLG* form = Form();
  auto* c = dynamic_cast<TORVWebControlStateCommand*>(ACommand);
  if (form == nullptr || c == nullptr) return;
  const TCustomCommandClass cls = TORVWebControlStateCommand::StaticClass();
  const QString text = form->CommandText();
  // Exact: a change of letter case alone is a change the operator made.
  if (IsCommandAffected(c, form->CheckBox_Selected_ControlState_Command->isChecked(), cls) &&
      c->FControlStateCommand != text) {
    // Shortens the announced text only; the command gets all of it. Ten characters are shown
    // whole, while "abcdefghijk" with eleven becomes "abcdefg...", again ten long.
    const QString shown = text.size() <= 10 ? text : text.left(7) + QStringLiteral("...");
    SomeParameterChanged_Check(c, QStringLiteral("Control-state Command[") + shown + QStringLiteral("]"));
    c->SetControlStateCommand(text);
  }
  const int32_t channel = form->SpinEdit_ChannelNr->value();
  if (IsCommandAffected(c, form->CheckBox_Selected_ControlState_Channel->isChecked(), cls) && c->ChannelNr() != channel) {
    SomeParameterChanged_Check(c, QStringLiteral("Control-state ChannelNr[") + QString::number(channel) + QStringLiteral("]"));
    c->SetChannelNr(channel);
  }
  const QString id = form->Edit_ControlState_ID->text();
  const int32_t colour = form->Frame_ORV_ColorBox_ControlState_Color->GetSelectedColor();
  // ID and colour share one box and are written together even if just one of them differs. The
  // colour box works with signed values and the command with unsigned ones; the cast keeps the 32
  // bits, so -1 equals 0xFFFFFFFF.
  if (IsCommandAffected(c, form->CheckBox_Selected_ControlState_Identification->isChecked(), cls) &&
      (c->FControlStateID != id || c->FControlStateColor != uint32_t(colour))) {
    SomeParameterChanged_Check(c, QStringLiteral("Control-state ID, Color[") + id + QStringLiteral(", ") +
                                      ControlStateColorText(colour) + QStringLiteral("]"));
    c->SetControlStateID(id);
    c->SetControlStateColor(uint32_t(colour));
  }
}
