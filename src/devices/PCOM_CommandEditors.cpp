#include "devices/PCOM_CommandEditors.h"

#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Text.h"
#include "devices/PCOM_Commands.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

namespace {

QCheckBox* AllSelectedBox(QWidget* Parent) {
  auto* c = new QCheckBox(Parent);
  c->setToolTip(QStringLiteral("Change this parameter for all selected commands"));
  return c;
}

QWidget* Row(QWidget* Parent, QWidget* Field, QCheckBox* All) {
  auto* w = new QWidget(Parent);
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(Field, 1);
  l->addWidget(All);
  return w;
}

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
  connect(Edit_Brightness, &QLineEdit::editingFinished, this, [this] { Edit_BrightnessExit(); });
  connect(Edit_Curve, &QLineEdit::editingFinished, this, [this] { Edit_CurveExit(Edit_Curve, CurveName); });
}

void TForm_PCOMFadeCommandEditor::Alles_Anzeigen(QObject* Sender) {
  TForm_CustomCommandEditor::Alles_Anzeigen(Sender);
  EndHelligkeit = std::clamp(EndHelligkeit, 0, 100);
  Edit_Brightness->setText(QString::number(EndHelligkeit) + QStringLiteral("%"));
  Edit_Curve->setText(CurveName);
}

void TForm_PCOMFadeCommandEditor::Changed() {
  Alles_Anzeigen(this);
  UpdateToProject();
}

void TForm_PCOMFadeCommandEditor::Edit_BrightnessExit() {
  QString t = Edit_Brightness->text();
  const int i = t.indexOf(QLatin1Char('%'));
  if (i >= 0) t.remove(i, 1);
  bool ok = false;
  const int32_t v = t.trimmed().toInt(&ok);
  if (ok) EndHelligkeit = v;
  Changed();
}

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

void TPCOMFadeCommandEditor::LoadFromCommand() {
  TCustomCommandEditor::LoadFromCommand();
  auto* form = dynamic_cast<TForm_PCOMFadeCommandEditor*>(EditorForm);
  auto* c = form != nullptr ? dynamic_cast<TPCOMLampCommand*>(form->FCommand) : nullptr;
  if (c == nullptr) return;
  form->EndHelligkeit = c->EndHelligkeit();
  form->CurveName = c->CurveName();
  form->Force_Alles_Anzeigen();
}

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
    if (IsCommandAffected(c, form->CheckBox_Selected_CurveName->isChecked(), cls) &&
        c->CurveName().compare(form->CurveName, Qt::CaseInsensitive) != 0) {
      SomeParameterChanged_Check(c, QStringLiteral("Curve[") + ExtractFileNameEx(form->CurveName) + QStringLiteral("]"));
      c->SetCurveName(form->CurveName);
    }
  }
  TCustomCommandEditor::SaveToCommand(ACommand);
}

// ---- flash ----------------------------------------------------------------------------------------------

TForm_PCOMFlashCommandEditor::TForm_PCOMFlashCommandEditor(QWidget* AOwner) : TForm_PCOMFadeCommandEditor(AOwner) {
  setWindowTitle(QStringLiteral("Edit D-AVE flash-command"));
  auto* f = static_cast<QFormLayout*>(TabSheet_Parameters->layout());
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
  const int64_t d = std::max<int64_t>(0, Dauer);
  Period = std::clamp<int64_t>(Period, 0, d);
  FadeIn = std::clamp<int64_t>(FadeIn, 0, d);
  FadeOut = std::clamp<int64_t>(FadeOut, 0, d);
  Edit_Period->setText(PositionToTimeStr(Period));
  Edit_FadeIn->setText(PositionToTimeStr(FadeIn));
  Edit_FadeOut->setText(PositionToTimeStr(FadeOut));
}

void TForm_PCOMFlashCommandEditor::TimeEditExit(QLineEdit* Edit, int64_t& Field) {
  int64_t v = Field;
  if (TimeStrToPosition(Edit->text(), v)) Field = v;
  Changed();
}

TForm_CustomCommandEditor* TPCOMFlashCommandEditor::EditorFormClass(QWidget* AOwner) {
  return new TForm_PCOMFlashCommandEditor(AOwner);
}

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
    const auto time = [&](QCheckBox* All, int64_t Have, int64_t Want, const char* Name, void (TPCOMFlashCommand::*Set)(int64_t)) {
      if (!IsCommandAffected(c, All->isChecked(), cls) || Have == Want) return;
      SomeParameterChanged_Check(c, QString::fromLatin1(Name) + QStringLiteral("[") + form->PositionToTimeStr(Want) + QStringLiteral("]"));
      (c->*Set)(Want);
    };
    time(form->CheckBox_Selected_Period, c->PossiblePeriod(), form->Period, "Period", &TPCOMFlashCommand::SetPeriod);
    time(form->CheckBox_Selected_FadeIn, c->PossibleFadeIn(), form->FadeIn, "FadeIn", &TPCOMFlashCommand::SetFadeIn);
    time(form->CheckBox_Selected_FadeOut, c->PossibleFadeOut(), form->FadeOut, "FadeOut", &TPCOMFlashCommand::SetFadeOut);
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
  SpinEdit_SlideNr->setRange(0, PCOMNewTraySlide);
  SpinEdit_SlideSteps = new QSpinBox(page);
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
  connect(SpeedButton_Absolute, &QToolButton::clicked, this, [this] { SetAbsolute(); });
  connect(SpeedButton_Relative, &QToolButton::clicked, this, [this] { SetRelative(); });
  connect(SpeedButton_NewTray, &QToolButton::clicked, this, [this] { SetNewTray(); });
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

TCustomCommandEditor* DeviceCommandEditorFor(TCustomCommand* Command) {
  static TPCOMFlashCommandEditor flash;
  static TPCOMFadeCommandEditor fade;
  static TPCOMTransportCommandEditor transport;
  if (dynamic_cast<TPCOMFlashCommand*>(Command) != nullptr) return &flash;
  if (dynamic_cast<TPCOMLampCommand*>(Command) != nullptr) return &fade;
  if (dynamic_cast<TPCOMTransportCommand*>(Command) != nullptr) return &transport;
  return nullptr;
}
