/*
 * Builds the parameter pages for D-AVE device commands and moves their values between a command
 * and its form. Each kind has a form, which holds the widgets, and an editor, which loads the form
 * from a command and saves it back. An edit in a form ends in UpdateToProject of the form base;
 * SaveToCommand then writes a value only where IsCommandAffected agrees and the value differs, and
 * reports it through SomeParameterChanged_Check before setting it. The flash classes build on the
 * fade classes and rely on their work being done first. One shared set of editors lives from
 * CreateDeviceCommandEditors to FreeDeviceCommandEditors, and registering or looking up an editor
 * works only in between.
 */
#include "devices/PCOM_CommandEditors.h"

#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Text.h"
#include "devices/PCOM_Commands.h"
#include "devices/PCOM_Device.h"
#include "devices/PCom_Manager.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace {

// The state of this box is not acted on here; SaveToCommand reads it and passes it to
// IsCommandAffected for each parameter.
QCheckBox* AllSelectedBox(QWidget* Parent) {
  auto* c = new QCheckBox(Parent);
  c->setToolTip(QStringLiteral("Change this parameter for all selected commands"));
  return c;
}

// Adding the widgets to the layout makes w their parent, whatever parent they were created with.
// The stretch of 1 gives the field the spare width, so the box stays at the right edge.
QWidget* Row(QWidget* Parent, QWidget* Field, QCheckBox* All) {
  auto* w = new QWidget(Parent);
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(Field, 1);
  l->addWidget(All);
  return w;
}

// The page is created without a parent because insertTab takes it over. Layout is an output: the
// caller's pointer is set here, so it may be null on entry. The page becomes the first tab and is
// the one shown when the form opens.
QWidget* ParametersPage(TForm_CustomCommandEditor* Form, QFormLayout*& Layout) {
  auto* page = new QWidget;
  Layout = new QFormLayout(page);
  Form->PageControl_Editor->insertTab(0, page, QStringLiteral("Parameters"));
  Form->PageControl_Editor->setCurrentIndex(0);
  return page;
}

}  // namespace

// ---- fade -----------------------------------------------------------------------------------------------

TForm_PCOMFadeCommandEditor::TForm_PCOMFadeCommandEditor(QWidget* AOwner) : TForm_CustomCommandEditor(AOwner) {
  setWindowTitle(QStringLiteral("Edit D-AVE fade-command"));
  QFormLayout* f = nullptr;
  TabSheet_Parameters = ParametersPage(this, f);
  Edit_Brightness = new QLineEdit(TabSheet_Parameters);
  Edit_Curve = new QLineEdit(TabSheet_Parameters);
  CheckBox_Selected_Brightness = AllSelectedBox(TabSheet_Parameters);
  CheckBox_Selected_CurveName = AllSelectedBox(TabSheet_Parameters);
  f->addRow(QStringLiteral("Brightness"), Row(TabSheet_Parameters, Edit_Brightness, CheckBox_Selected_Brightness));
  f->addRow(QStringLiteral("Curve"), Row(TabSheet_Parameters, Edit_Curve, CheckBox_Selected_CurveName));
  // editingFinished comes on Enter or when the field loses focus, so half-typed text is not parsed
  // or sent to the project.
  connect(Edit_Brightness, &QLineEdit::editingFinished, this, [this] { Edit_BrightnessExit(); });
  connect(Edit_Curve, &QLineEdit::editingFinished, this, [this] { Edit_CurveExit(Edit_Curve, CurveName); });
}

// The field itself is limited, not just its display: a typed 150 becomes 100 in EndHelligkeit and
// shows as "100%". A later save therefore takes the limited value.
void TForm_PCOMFadeCommandEditor::Alles_Anzeigen(QObject* Sender) {
  TForm_CustomCommandEditor::Alles_Anzeigen(Sender);
  EndHelligkeit = std::clamp(EndHelligkeit, 0, 100);
  Edit_Brightness->setText(QString::number(EndHelligkeit) + QStringLiteral("%"));
  Edit_Curve->setText(CurveName);
}

// The refresh has to come first, because it brings the fields into range; UpdateToProject would
// otherwise run while they still hold the raw input.
void TForm_PCOMFadeCommandEditor::Changed() {
  Alles_Anzeigen(this);
  UpdateToProject();
}

void TForm_PCOMFadeCommandEditor::Edit_BrightnessExit() {
  QString t = Edit_Brightness->text();
  const int i = t.indexOf(QLatin1Char('%'));
  // Only the first percent sign is removed and blanks are trimmed afterwards, so "50 %" gives 50.
  // Text that is still no whole number leaves EndHelligkeit alone, and Changed then puts the old
  // value back into the edit.
  if (i >= 0) t.remove(i, 1);
  bool ok = false;
  const int32_t v = t.trimmed().toInt(&ok);
  if (ok) EndHelligkeit = v;
  Changed();
}

// Edit and Field must belong together, as Field is both the target and the source for restoring.
// The flash form uses this for its two curves as well. A rejected name only resets the text and
// does not reach UpdateToProject.
void TForm_PCOMFadeCommandEditor::Edit_CurveExit(QLineEdit* Edit, QString& Field) {
  const QString t = Edit->text().trimmed();
  if (t.isEmpty() || FileNameEmptyOrExists(t)) {
    Field = t;
    Changed();
  } else {
    Edit->setText(Field);
  }
}

TForm_CustomCommandEditor* TPCOMFadeCommandEditor::EditorFormClass(QWidget* AOwner) {
  return new TForm_PCOMFadeCommandEditor(AOwner);
}

// The form's command is read after the base load. When there is no form or the command is not a
// lamp command, the form's fields keep their former values.
void TPCOMFadeCommandEditor::LoadFromCommand() {
  TCustomCommandEditor::LoadFromCommand();
  auto* form = dynamic_cast<TForm_PCOMFadeCommandEditor*>(EditorForm);
  auto* c = form != nullptr ? dynamic_cast<TPCOMLampCommand*>(form->FCommand) : nullptr;
  if (c == nullptr) return;
  form->EndHelligkeit = c->EndHelligkeit();
  form->CurveName = c->CurveName();
  form->Force_Alles_Anzeigen();
}

// ACommand need not be the command the form was loaded from, so each parameter is compared with
// ACommand's own value and an equal one is neither reported nor set.
void TPCOMFadeCommandEditor::SaveToCommand(TCustomCommand* ACommand) {
  auto* form = dynamic_cast<TForm_PCOMFadeCommandEditor*>(EditorForm);
  auto* c = dynamic_cast<TPCOMLampCommand*>(ACommand);
  if (form != nullptr && c != nullptr) {
    const TCustomCommandClass cls = TPCOMLampCommand::StaticClass();
    if (IsCommandAffected(c, form->CheckBox_Selected_Brightness->isChecked(), cls) &&
        c->EndHelligkeit() != form->EndHelligkeit) {
      SomeParameterChanged_Check(c, QStringLiteral("Brightness[") + QString::number(form->EndHelligkeit) + QStringLiteral("]"));
      c->SetEndHelligkeit(form->EndHelligkeit);
    }
    // Curve names are compared without regard to case, so a name that differs only in upper and
    // lower case is not a change and the command keeps its spelling. The report holds the
    // shortened name, while the command gets the full one.
    if (IsCommandAffected(c, form->CheckBox_Selected_CurveName->isChecked(), cls) &&
        c->CurveName().compare(form->CurveName, Qt::CaseInsensitive) != 0) {
      SomeParameterChanged_Check(c, QStringLiteral("Curve[") + ExtractFileNameEx(form->CurveName) + QStringLiteral("]"));
      c->SetCurveName(form->CurveName);
    }
  }
  // The base save runs even when the casts above fail, so the parameters it handles do not depend
  // on the command being a lamp command.
  TCustomCommandEditor::SaveToCommand(ACommand);
}

// ---- flash ----------------------------------------------------------------------------------------------

TForm_PCOMFlashCommandEditor::TForm_PCOMFlashCommandEditor(QWidget* AOwner) : TForm_PCOMFadeCommandEditor(AOwner) {
  setWindowTitle(QStringLiteral("Edit D-AVE flash-command"));
  // The fade constructor has already run and made this page through ParametersPage with a
  // QFormLayout, which is what makes the static cast valid. The flash rows are appended below
  // brightness and curve.
  auto* f = static_cast<QFormLayout*>(TabSheet_Parameters->layout());
  // Edit, All and Field are references to members of the form. The connection keeps a copy of the
  // edit pointer and a reference to the time member, which lives as long as the form that is the
  // connection's context.
  const auto time = [&](const QString& Label, QLineEdit*& Edit, QCheckBox*& All, int64_t& Field) {
    Edit = new QLineEdit(TabSheet_Parameters);
    All = AllSelectedBox(TabSheet_Parameters);
    f->addRow(Label, Row(TabSheet_Parameters, Edit, All));
    QLineEdit* e = Edit;
    connect(Edit, &QLineEdit::editingFinished, this, [this, e, &Field] { TimeEditExit(e, Field); });
  };
  time(QStringLiteral("Period"), Edit_Period, CheckBox_Selected_Period, Period);
  time(QStringLiteral("Fade-in"), Edit_FadeIn, CheckBox_Selected_FadeIn, FadeIn);
  time(QStringLiteral("Fade-out"), Edit_FadeOut, CheckBox_Selected_FadeOut, FadeOut);
  Edit_FlashUpCurve = new QLineEdit(TabSheet_Parameters);
  Edit_FlashDownCurve = new QLineEdit(TabSheet_Parameters);
  CheckBox_Selected_FlashCurves = AllSelectedBox(TabSheet_Parameters);
  f->addRow(QStringLiteral("Flash-up curve"), Row(TabSheet_Parameters, Edit_FlashUpCurve, CheckBox_Selected_FlashCurves));
  // This row has no box of its own: the one beside the flash-up curve stands for both curves when
  // saving.
  f->addRow(QStringLiteral("Flash-down curve"), Edit_FlashDownCurve);
  connect(Edit_FlashUpCurve, &QLineEdit::editingFinished, this,
          [this] { Edit_CurveExit(Edit_FlashUpCurve, FlashUpCurveName); });
  connect(Edit_FlashDownCurve, &QLineEdit::editingFinished, this,
          [this] { Edit_CurveExit(Edit_FlashDownCurve, FlashDownCurveName); });
}

void TForm_PCOMFlashCommandEditor::Alles_Anzeigen(QObject* Sender) {
  TForm_PCOMFadeCommandEditor::Alles_Anzeigen(Sender);
  Edit_FlashUpCurve->setText(FlashUpCurveName);
  Edit_FlashDownCurve->setText(FlashDownCurveName);
  // The times cannot be longer than the command's duration: with a Dauer of 1000, a Period of 1500
  // becomes 1000. A negative duration is raised to 0 first because std::clamp requires its lower
  // bound not to exceed the upper one.
  const int64_t d = std::max<int64_t>(0, Dauer);
  Period = std::clamp<int64_t>(Period, 0, d);
  FadeIn = std::clamp<int64_t>(FadeIn, 0, d);
  FadeOut = std::clamp<int64_t>(FadeOut, 0, d);
  Edit_Period->setText(PositionToTimeStr(Period));
  Edit_FadeIn->setText(PositionToTimeStr(FadeIn));
  Edit_FadeOut->setText(PositionToTimeStr(FadeOut));
}

// Text that is no valid time leaves Field unchanged, since the parse works on the copy v. Changed
// follows in either case, so bad text is replaced by the stored time and a valid one is limited to
// the duration.
void TForm_PCOMFlashCommandEditor::TimeEditExit(QLineEdit* Edit, int64_t& Field) {
  int64_t v = Field;
  if (TimeStrToPosition(Edit->text(), v)) Field = v;
  Changed();
}

// The flash form derives from the fade form, so the casts in the inherited fade load and save
// succeed on it too.
TForm_CustomCommandEditor* TPCOMFlashCommandEditor::EditorFormClass(QWidget* AOwner) {
  return new TForm_PCOMFlashCommandEditor(AOwner);
}

// The fade part is loaded first and refreshes the form while the flash fields still hold their
// earlier contents. They are overwritten afterwards, which is why a second refresh is needed at
// the end.
void TPCOMFlashCommandEditor::LoadFromCommand() {
  TPCOMFadeCommandEditor::LoadFromCommand();
  auto* form = dynamic_cast<TForm_PCOMFlashCommandEditor*>(EditorForm);
  auto* c = form != nullptr ? dynamic_cast<TPCOMFlashCommand*>(form->FCommand) : nullptr;
  if (c == nullptr) return;
  form->Period = c->PossiblePeriod();
  form->FadeIn = c->PossibleFadeIn();
  form->FadeOut = c->PossibleFadeOut();
  form->FlashUpCurveName = c->FlashUpCurveName();
  form->FlashDownCurveName = c->FlashDownCurveName();
  form->Force_Alles_Anzeigen();
}

void TPCOMFlashCommandEditor::SaveToCommand(TCustomCommand* ACommand) {
  auto* form = dynamic_cast<TForm_PCOMFlashCommandEditor*>(EditorForm);
  auto* c = dynamic_cast<TPCOMFlashCommand*>(ACommand);
  if (form != nullptr && c != nullptr) {
    const TCustomCommandClass cls = TPCOMFlashCommand::StaticClass();
    // Reports and sets one time, in that order. Set is a pointer to the setter, so the three times
    // share the same test and the same report form, such as "Period[" with the time as text and
    // "]".
    const auto time = [&](QCheckBox* All, int64_t Have, int64_t Want, const char* Name, void (TPCOMFlashCommand::*Set)(int64_t)) {
      if (!IsCommandAffected(c, All->isChecked(), cls) || Have == Want) return;
      SomeParameterChanged_Check(c, QString::fromLatin1(Name) + QStringLiteral("[") + form->PositionToTimeStr(Want) + QStringLiteral("]"));
      (c->*Set)(Want);
    };
    // The Possible getters are the ones LoadFromCommand used, so like is compared with like. Each
    // is evaluated at its own call, hence FadeIn and FadeOut are compared after a new period has
    // been set.
    time(form->CheckBox_Selected_Period, c->PossiblePeriod(), form->Period, "Period", &TPCOMFlashCommand::SetPeriod);
    time(form->CheckBox_Selected_FadeIn, c->PossibleFadeIn(), form->FadeIn, "FadeIn", &TPCOMFlashCommand::SetFadeIn);
    time(form->CheckBox_Selected_FadeOut, c->PossibleFadeOut(), form->FadeOut, "FadeOut", &TPCOMFlashCommand::SetFadeOut);
    // One decision covers both curves, but each name is still compared on its own, so changing one
    // does not report or rewrite the other.
    const bool curves = IsCommandAffected(c, form->CheckBox_Selected_FlashCurves->isChecked(), cls);
    if (curves && c->FlashUpCurveName().compare(form->FlashUpCurveName, Qt::CaseInsensitive) != 0) {
      SomeParameterChanged_Check(c, QStringLiteral("FlashUpCurve[") + ExtractFileNameEx(form->FlashUpCurveName) + QStringLiteral("]"));
      c->SetFlashUpCurveName(form->FlashUpCurveName);
    }
    if (curves && c->FlashDownCurveName().compare(form->FlashDownCurveName, Qt::CaseInsensitive) != 0) {
      SomeParameterChanged_Check(c, QStringLiteral("FlashDownCurve[") + ExtractFileNameEx(form->FlashDownCurveName) + QStringLiteral("]"));
      c->SetFlashDownCurveName(form->FlashDownCurveName);
    }
  }
  // Brightness and curve are saved by the fade editor, which then goes on to the base save;
  // calling the base here too would run it twice.
  TPCOMFadeCommandEditor::SaveToCommand(ACommand);
}

// ---- slide transport -----------------------------------------------------------------------------------

TForm_PCOMTransportCommandEditor::TForm_PCOMTransportCommandEditor(QWidget* AOwner)
    : TForm_CustomCommandEditor(AOwner) {
  setWindowTitle(QStringLiteral("Edit D-AVE transport-command"));
  QFormLayout* f = nullptr;
  QWidget* page = ParametersPage(this, f);
  const auto button = [&](const QString& Text) {
    auto* b = new QToolButton(page);
    b->setText(Text);
    b->setCheckable(true);
    return b;
  };
  SpeedButton_Absolute = button(QStringLiteral("absolute position"));
  SpeedButton_Relative = button(QStringLiteral("relative transport"));
  SpeedButton_NewTray = button(QStringLiteral("NT (New tray)"));
  SpinEdit_SlideNr = new QSpinBox(page);
  // The upper end has to include the new tray marker, since a spin box would cut a larger value
  // down to its maximum when the form shows it.
  SpinEdit_SlideNr->setRange(0, PCOMNewTraySlide);
  SpinEdit_SlideSteps = new QSpinBox(page);
  // The box accepts more than the form keeps: 500 steps can be typed, and the refresh brings them
  // to 100.
  SpinEdit_SlideSteps->setRange(-1000, 1000);
  CheckBox_Selected_SlideTransport = AllSelectedBox(page);
  auto* kinds = new QWidget(page);
  auto* kl = new QHBoxLayout(kinds);
  kl->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : {static_cast<QWidget*>(SpeedButton_Absolute), static_cast<QWidget*>(SpeedButton_Relative),
                     static_cast<QWidget*>(SpeedButton_NewTray), static_cast<QWidget*>(CheckBox_Selected_SlideTransport)})
    kl->addWidget(w);
  f->addRow(QStringLiteral("Transport"), kinds);
  f->addRow(QStringLiteral("Slide no."), SpinEdit_SlideNr);
  f->addRow(QStringLiteral("Steps"), SpinEdit_SlideSteps);
  // clicked is sent for the operator's clicks and not for setChecked, so the refresh can set the
  // three buttons without starting these handlers again.
  connect(SpeedButton_Absolute, &QToolButton::clicked, this, [this] { SetAbsolute(); });
  connect(SpeedButton_Relative, &QToolButton::clicked, this, [this] { SetRelative(); });
  connect(SpeedButton_NewTray, &QToolButton::clicked, this, [this] { SetNewTray(); });
  // The new number is stored, then limited by the refresh, and only then passed on; the steps
  // below follow the same order.
  connect(SpinEdit_SlideNr, &QSpinBox::editingFinished, this, [this] {
    SlideNr = SpinEdit_SlideNr->value();
    Alles_Anzeigen(this);
    UpdateToProject();
  });
  connect(SpinEdit_SlideSteps, &QSpinBox::editingFinished, this, [this] {
    SlideSteps = SpinEdit_SlideSteps->value();
    Alles_Anzeigen(this);
    UpdateToProject();
  });
}

void TForm_PCOMTransportCommandEditor::Alles_Anzeigen(QObject* Sender) {
  TForm_CustomCommandEditor::Alles_Anzeigen(Sender);
  if (Edit_Dauer != nullptr) Edit_Dauer->setEnabled(false);  // the device works a transport's duration out
  // Taken before the limits are applied, so the marker passes through unchanged while other
  // numbers are held to 0 to 250. The same flag locks both number fields, as a new tray needs
  // neither.
  const bool newTray = SlideNr == PCOMNewTraySlide;
  if (SlideNr < 0) SlideNr = 0;
  if (SlideNr > 250 && !newTray) SlideNr = 250;
  SlideSteps = std::clamp(SlideSteps, -100, 100);
  const QSignalBlocker b1(SpinEdit_SlideNr), b2(SpinEdit_SlideSteps);
  SpinEdit_SlideNr->setValue(SlideNr);
  SpinEdit_SlideNr->setEnabled(!IsRelativeTransport && !newTray);
  SpinEdit_SlideSteps->setValue(SlideSteps);
  SpinEdit_SlideSteps->setEnabled(IsRelativeTransport && !newTray);
  SpeedButton_Relative->setChecked(IsRelativeTransport);
  SpeedButton_Absolute->setChecked(!IsRelativeTransport);
  SpeedButton_NewTray->setChecked(newTray);
}

// Leaving a new tray needs a real slide number. If the marker stayed, the refresh would still see
// a new tray and keep the number field locked, so it is replaced by 250, the highest slide the
// form allows.
void TForm_PCOMTransportCommandEditor::SetAbsolute() {
  IsRelativeTransport = false;
  if (SlideNr == PCOMNewTraySlide) SlideNr = 250;
  Alles_Anzeigen(this);
  UpdateToProject();
}

void TForm_PCOMTransportCommandEditor::SetRelative() {
  IsRelativeTransport = true;
  Alles_Anzeigen(this);
  UpdateToProject();
}

// A new tray is stored as an absolute transport with a special slide number, not as a third kind;
// that is why the relative flag is cleared.
void TForm_PCOMTransportCommandEditor::SetNewTray() {
  IsRelativeTransport = false;
  SlideNr = PCOMNewTraySlide;
  Alles_Anzeigen(this);
  UpdateToProject();
}

TForm_CustomCommandEditor* TPCOMTransportCommandEditor::EditorFormClass(QWidget* AOwner) {
  return new TForm_PCOMTransportCommandEditor(AOwner);
}

void TPCOMTransportCommandEditor::LoadFromCommand() {
  TCustomCommandEditor::LoadFromCommand();
  auto* form = dynamic_cast<TForm_PCOMTransportCommandEditor*>(EditorForm);
  auto* c = form != nullptr ? dynamic_cast<TPCOMTransportCommand*>(form->FCommand) : nullptr;
  if (c == nullptr) return;
  form->SlideNr = c->SlideNr();
  form->SlideSteps = c->SlideSteps();
  form->IsRelativeTransport = c->IsRelativeTransport();
  form->Force_Alles_Anzeigen();
}

void TPCOMTransportCommandEditor::SaveToCommand(TCustomCommand* ACommand) {
  auto* form = dynamic_cast<TForm_PCOMTransportCommandEditor*>(EditorForm);
  auto* c = dynamic_cast<TPCOMTransportCommand*>(ACommand);
  if (form != nullptr && c != nullptr &&
      IsCommandAffected(c, form->CheckBox_Selected_SlideTransport->isChecked(), TPCOMTransportCommand::StaticClass())) {
    const bool relative = form->IsRelativeTransport && form->SlideNr != PCOMNewTraySlide;
    if (relative != c->IsRelativeTransport()) {
      SomeParameterChanged_Check(c, QStringLiteral("Relative[") + QString::number(relative ? 1 : 0) + QStringLiteral("]"));
      c->SetIsRelativeTransport(relative);
    }
    // Only the value belonging to the chosen kind is written. With absolute transport and slide
    // 12, the command keeps the steps it had.
    if (form->IsRelativeTransport && form->SlideSteps != c->SlideSteps()) {
      SomeParameterChanged_Check(c, QStringLiteral("SlideSteps[") + QString::number(form->SlideSteps) + QStringLiteral("]"));
      c->SetSlideSteps(form->SlideSteps);
    } else if (!form->IsRelativeTransport && form->SlideNr != c->SlideNr()) {
      SomeParameterChanged_Check(c, QStringLiteral("SlideNr[") + QString::number(form->SlideNr) + QStringLiteral("]"));
      c->SetSlideNr(form->SlideNr);
    }
  }
  TCustomCommandEditor::SaveToCommand(ACommand);
}

// ---- RS232 / MIDI ---------------------------------------------------------------------------------------

TForm_PCOMRS232CommandEditor::TForm_PCOMRS232CommandEditor(QWidget* AOwner) : TForm_CustomCommandEditor(AOwner) {
  setWindowTitle(QStringLiteral("Edit D-AVE RS232-command"));
  QFormLayout* f = nullptr;
  QWidget* page = ParametersPage(this, f);
  // The rows show the same byte as number, character, decimal and hex. Column 0 is the caption
  // column, so byte i of the data stands in column i + 1.
  StringGrid_RS2332Data = new QTableWidget(4, 2, page);
  StringGrid_RS2332Data->setVerticalHeaderLabels({QStringLiteral("No."), QStringLiteral("STR"), QStringLiteral("INT"), QStringLiteral("HEX")});
  StringGrid_RS2332Data->horizontalHeader()->hide();
  SpinEdit_RS232Delay = new QSpinBox(page);
  // The upper limit keeps the delay within the uint8_t it is stored in.
  SpinEdit_RS232Delay->setRange(3, 255);
  CheckBox_Selected_RS232Data = AllSelectedBox(page);
  f->addRow(QStringLiteral("Data"), Row(page, StringGrid_RS2332Data, CheckBox_Selected_RS232Data));
  f->addRow(QStringLiteral("Delay"), SpinEdit_RS232Delay);
  // cellChanged is also sent when code sets a cell, so FFillingGrid tells the operator's edits
  // from the form's own. The signal gives row before column, while the method takes the column
  // first.
  connect(StringGrid_RS2332Data, &QTableWidget::cellChanged, this, [this](int R, int C) {
    if (!FFillingGrid) StringGrid_RS2332DataSetEditText(C, R);
  });
  connect(SpinEdit_RS232Delay, &QSpinBox::editingFinished, this, [this] { UpdateToProject(); });
}

void TForm_PCOMRS232CommandEditor::ShowData(const QByteArray& Data) {
  FFillingGrid = true;
  const int n = std::min<int>(int(Data.size()), 29);
  // Three bytes make five columns: the caption, data in 1 to 3, and a spare one numbered 4.
  StringGrid_RS2332Data->setColumnCount(n + 2);
  StringGrid_RS2332Data->setColumnWidth(0, 32);
  // A table has no item objects in new columns and item() returns null there, so they are created
  // before the texts below are set.
  for (int i = 0; i < n + 2; ++i)
    for (int r = 0; r < 4; ++r)
      if (StringGrid_RS2332Data->item(r, i) == nullptr) StringGrid_RS2332Data->setItem(r, i, new QTableWidgetItem);
  for (int i = 0; i < n; ++i) {
    const uint8_t b = uint8_t(Data[i]);
    StringGrid_RS2332Data->item(0, i + 1)->setText(QString::number(i + 1));
    StringGrid_RS2332Data->item(1, i + 1)->setText(QString(QChar(b)));
    StringGrid_RS2332Data->item(2, i + 1)->setText(QString::number(b));
    StringGrid_RS2332Data->item(3, i + 1)->setText(QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper());
  }
  StringGrid_RS2332Data->item(0, n + 1)->setText(QString::number(n + 1));
  FFillingGrid = false;
}

void TForm_PCOMRS232CommandEditor::StringGrid_RS2332DataSetEditText(int Column, int Row) {
  if (Column < 1 || Row < 1 || Row > 3) return;
  // Only the operator's edits count as changed data; the load fills the grid silently.
  StringGrid_RS2332Data_Changed = true;
  // Filling the other rows sends cellChanged again; without this flag the method would call itself
  // for each cell it sets.
  FFillingGrid = true;
  QTableWidget* g = StringGrid_RS2332Data;
  const auto cell = [g](int R, int C) {
    if (g->item(R, C) == nullptr) g->setItem(R, C, new QTableWidgetItem);
    return g->item(R, C);
  };
  const QString text = cell(Row, Column)->text().trimmed();
  // Clearing one of the three cells clears the byte in all of them, which makes the save skip the
  // column.
  if (text.isEmpty()) {
    for (int r = 1; r <= 3; ++r) cell(r, Column)->setText(QString());
  } else {
    // Whichever row was edited, the result is one byte from 0 to 255. "A" in STR gives 65 and 41
    // hex, 300 in INT is cut to 255, "1F" in HEX gives 31, and text that is no number gives 0. Of
    // a longer STR entry only the first character counts.
    int v = 0;
    bool ok = false;
    if (Row == 1) {
      v = std::min<int>(text.at(0).unicode(), 255);
    } else if (Row == 2) {
      v = text.toInt(&ok);
      v = ok ? std::clamp(v, 0, 255) : 0;
    } else {
      v = text.toInt(&ok, 16);
      v = ok ? std::clamp(v, 0, 255) : 0;
    }
    cell(1, Column)->setText(QString(QChar(v)));
    cell(2, Column)->setText(QString::number(v));
    cell(3, Column)->setText(QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper());
  }
  // With five columns, filling column 4 adds column 5 with its number, so there is a place for the
  // next byte; growth stops at 31 columns. Clearing column 4 again removes column 5 if that is
  // still empty in the edited row.
  const int last = g->columnCount() - 1;
  if (Column == last && !text.isEmpty() && g->columnCount() <= 30) {
    g->setColumnCount(last + 2);
    cell(0, last + 1)->setText(QString::number(last + 1));
  } else if (Column == last - 1 && text.isEmpty() && cell(Row, last)->text().isEmpty()) {
    g->setColumnCount(last);
  }
  cell(0, Column)->setText(QString::number(Column));
  FFillingGrid = false;
}

TForm_CustomCommandEditor* TPCOMRS232CommandEditor::EditorFormClass(QWidget* AOwner) {
  return new TForm_PCOMRS232CommandEditor(AOwner);
}

void TPCOMRS232CommandEditor::LoadFromCommand() {
  TCustomCommandEditor::LoadFromCommand();
  auto* form = dynamic_cast<TForm_PCOMRS232CommandEditor*>(EditorForm);
  auto* c = form != nullptr ? dynamic_cast<TPCOMRS232Command*>(form->FCommand) : nullptr;
  if (c == nullptr) return;
  // Reset for the new command. ShowData works under FFillingGrid, so filling the grid does not set
  // the flag again.
  form->StringGrid_RS2332Data_Changed = false;
  form->ShowData(c->RS232Data);
  const QSignalBlocker block(form->SpinEdit_RS232Delay);
  form->SpinEdit_RS232Delay->setValue(c->RS232Delay);
  // Read back from the spin box, not from the command, because the range may have altered it: a
  // delay of 1 shows as 3, and 3 is then the value that counts as untouched.
  form->LoadedDelay = form->SpinEdit_RS232Delay->value();
}

void TPCOMRS232CommandEditor::SaveToCommand(TCustomCommand* ACommand) {
  auto* form = dynamic_cast<TForm_PCOMRS232CommandEditor*>(EditorForm);
  auto* c = dynamic_cast<TPCOMRS232Command*>(ACommand);
  if (form != nullptr && c != nullptr &&
      IsCommandAffected(c, form->CheckBox_Selected_RS232Data->isChecked(), TPCOMRS232Command::StaticClass())) {
    const int32_t delay = form->SpinEdit_RS232Delay->value();
    if (form->StringGrid_RS2332Data_Changed) {
      QByteArray data;
      for (int i = 1; i < form->StringGrid_RS2332Data->columnCount(); ++i) {
        // Row 2 holds the decimal form, which both the load and the edits keep as a plain number.
        // Empty columns are skipped and the bytes close up: 65, empty, 66 is saved as two bytes.
        QTableWidgetItem* item = form->StringGrid_RS2332Data->item(2, i);
        if (item == nullptr || item->text().isEmpty()) continue;
        data.append(char(item->text().toInt() & 0xFF));
      }
      SomeParameterChanged_Check(c, QStringLiteral("RS232-Data[") + QString::number(data.size()) + QStringLiteral("]"));
      c->RS232Data = data;
      c->RS232Delay = uint8_t(delay);
      // The duration is passed back through its own setter last, when data and delay already have
      // their new values.
      c->SetDauer(c->Dauer());
    } else if (delay != form->LoadedDelay && delay != c->RS232Delay) {
      // A changed delay alone is saved too; an untouched one stays as the command has it.
      SomeParameterChanged_Check(c, QStringLiteral("RS232-Delay[") + QString::number(delay) + QStringLiteral("]"));
      c->RS232Delay = uint8_t(delay);
      c->SetDauer(c->Dauer());
    }
  }
  TCustomCommandEditor::SaveToCommand(ACommand);
  // The edit counts as done only once the form's own command has been saved. Saving to another
  // command leaves both marks as they are.
  if (form != nullptr && ACommand == form->FCommand) {
    form->StringGrid_RS2332Data_Changed = false;
    form->LoadedDelay = form->SpinEdit_RS232Delay->value();
  }
}

// ---- IR -------------------------------------------------------------------------------------------------

TForm_PCOMIRCommandEditor::TForm_PCOMIRCommandEditor(QWidget* AOwner) : TForm_CustomCommandEditor(AOwner) {
  setWindowTitle(QStringLiteral("Edit D-AVE IR-command"));
  QFormLayout* f = nullptr;
  QWidget* page = ParametersPage(this, f);
  ListBox_IRCommands = new QListWidget(page);
  CheckBox_Selected_IR_Command_ID = AllSelectedBox(page);
  f->addRow(QStringLiteral("IR command"), Row(page, ListBox_IRCommands, CheckBox_Selected_IR_Command_ID));
  connect(ListBox_IRCommands, &QListWidget::currentRowChanged, this, [this] { UpdateToProject(); });
}

// A missing manager, an address out of range or an unknown device leaves d null, and the rows then
// read like "7  ( ? )". Existing rows get new text in place, so refilling the list does not lose
// the selection.
void TForm_PCOMIRCommandEditor::FillIRCommandList(int32_t Address) {
  TPComManager* m = PCOMCommandsManager();
  TPCOMDevice* d = m != nullptr && Address >= 0 && Address < PCOMDeviceCount ? m->GetPCOMDevive(Address) : nullptr;
  const QSignalBlocker block(ListBox_IRCommands);
  for (int32_t n = 0; n < PCOMIRCommandCount; ++n) {
    const QString desc = d != nullptr ? d->GetIRCommandDescription(n) : QString();
    const QString text = QString::number(n) + (desc.isEmpty() ? QStringLiteral("  ( ? )") : QStringLiteral("  ") + desc);
    if (n < ListBox_IRCommands->count())
      ListBox_IRCommands->item(n)->setText(text);
    else
      ListBox_IRCommands->addItem(text);
  }
}

TForm_CustomCommandEditor* TPCOMIRCommandEditor::EditorFormClass(QWidget* AOwner) {
  return new TForm_PCOMIRCommandEditor(AOwner);
}

void TPCOMIRCommandEditor::LoadFromCommand() {
  TCustomCommandEditor::LoadFromCommand();
  auto* form = dynamic_cast<TForm_PCOMIRCommandEditor*>(EditorForm);
  auto* c = form != nullptr ? dynamic_cast<TPCOMIRCommand*>(form->FCommand) : nullptr;
  if (c == nullptr) return;
  // Clearing the list and choosing a row both change the current row, which is connected to
  // UpdateToProject; unblocked, merely loading a command would trigger an update. The rows must
  // exist before the current one can be set.
  const QSignalBlocker block(form->ListBox_IRCommands);
  form->ListBox_IRCommands->clear();
  form->FillIRCommandList(c->Address());
  form->ListBox_IRCommands->setCurrentRow(c->IR_Command_ID);
}

void TPCOMIRCommandEditor::SaveToCommand(TCustomCommand* ACommand) {
  auto* form = dynamic_cast<TForm_PCOMIRCommandEditor*>(EditorForm);
  auto* c = dynamic_cast<TPCOMIRCommand*>(ACommand);
  if (form != nullptr && c != nullptr &&
      IsCommandAffected(c, form->CheckBox_Selected_IR_Command_ID->isChecked(), TPCOMIRCommand::StaticClass())) {
    // The row number is the command number itself. With nothing selected it is -1, and the command
    // keeps its ID.
    const int row = form->ListBox_IRCommands->currentRow();
    if (row >= 0 && row < PCOMIRCommandCount && row != c->IR_Command_ID) {
      SomeParameterChanged_Check(c, QStringLiteral("IR-Data[") + QString::number(row) + QStringLiteral("]"));
      c->IR_Command_ID = uint8_t(row);
    }
  }
  TCustomCommandEditor::SaveToCommand(ACommand);
}

namespace {
// The program's editors, made by the devices' install step and freed by its remove (their
// forms must go while the application still runs).
struct TDeviceEditors {
  TPCOMFlashCommandEditor Flash;
  TPCOMFadeCommandEditor Fade;
  TPCOMTransportCommandEditor Transport;
  TPCOMRS232CommandEditor RS232;
  TPCOMIRCommandEditor IR;
};
// Null before the create and after the free. The editor table and the callers of
// DeviceCommandEditorFor hold plain pointers into this object, so they must not be used past the
// free.
std::unique_ptr<TDeviceEditors> g_Editors;
}  // namespace

// A repeated call keeps the existing editors, so pointers already handed out stay valid.
void CreateDeviceCommandEditors() {
  if (!g_Editors) g_Editors = std::make_unique<TDeviceEditors>();
}
void FreeDeviceCommandEditors() {
  // The table's rows are cleared before the editors are destroyed, or they would point at freed
  // objects. Only rows that still hold one of these five editors are reset. The loop runs over a
  // copy of the rows because the calls inside change the table.
  if (g_Editors)
    for (const TCommandEditorRow& row : std::vector<TCommandEditorRow>(CommandEditorRows()))
      if (row.Editor == &g_Editors->RS232 || row.Editor == &g_Editors->IR || row.Editor == &g_Editors->Flash ||
          row.Editor == &g_Editors->Fade || row.Editor == &g_Editors->Transport)
        SetCommandEditorForClass(row.ClassName, nullptr);
  g_Editors.reset();
}

// Without a prior CreateDeviceCommandEditors this returns with the table untouched.
// FreeDeviceCommandEditors undoes these entries by editor address, so an editor added here has to
// be added to its test as well.
void RegisterDeviceCommandEditors() {
  if (!g_Editors) return;
  SetCommandEditorForClass(QStringLiteral("TPCOMRS232Command"), &g_Editors->RS232);
  SetCommandEditorForClass(QStringLiteral("TPCOMIRCommand"), &g_Editors->IR);
  SetCommandEditorForClass(QStringLiteral("TPCOMFlashCommand"), &g_Editors->Flash);
  SetCommandEditorForClass(QStringLiteral("TPCOMLampCommand"), &g_Editors->Fade);
  SetCommandEditorForClass(QStringLiteral("TPCOMTransportCommand"), &g_Editors->Transport);
}

// The caller does not own the result. A null Command matches none of the casts and gives nullptr.
TCustomCommandEditor* DeviceCommandEditorFor(TCustomCommand* Command) {
  if (!g_Editors) return nullptr;
  if (dynamic_cast<TPCOMRS232Command*>(Command) != nullptr) return &g_Editors->RS232;
  if (dynamic_cast<TPCOMIRCommand*>(Command) != nullptr) return &g_Editors->IR;
  // Must stay ahead of the lamp test: that cast also accepts classes derived from the lamp
  // command, and a flash command caught there would be edited without its times and flash curves.
  if (dynamic_cast<TPCOMFlashCommand*>(Command) != nullptr) return &g_Editors->Flash;
  if (dynamic_cast<TPCOMLampCommand*>(Command) != nullptr) return &g_Editors->Fade;
  if (dynamic_cast<TPCOMTransportCommand*>(Command) != nullptr) return &g_Editors->Transport;
  return nullptr;
}
