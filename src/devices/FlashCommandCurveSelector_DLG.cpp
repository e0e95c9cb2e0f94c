#include "devices/FlashCommandCurveSelector_DLG.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// The form lives on the stack and owns its widgets, so they go with it on return. An empty Title
// gives the default caption; the result is 1 for OK and 2 otherwise.
int TFlashCommandCurveSelectorDLG::Execute(const QString& Title) {
  QDialog form(QApplication::activeWindow());
  form.setWindowTitle(Title.isEmpty() ? QStringLiteral("Select curves") : Title);
  auto* fade = new QCheckBox(QStringLiteral("Fade curve"), &form);
  auto* up = new QCheckBox(QStringLiteral("Flash-up curve"), &form);
  auto* down = new QCheckBox(QStringLiteral("Flash-down curve"), &form);
  fade->setObjectName(QStringLiteral("CheckBox_FadeCurve"));
  up->setObjectName(QStringLiteral("CheckBox_FlashUpCurve"));
  down->setObjectName(QStringLiteral("CheckBox_FlashDownCurve"));
  fade->setChecked(SelectFadeCurve);
  up->setChecked(SelectFlashUpCurve);
  down->setChecked(SelectFlashDownCurve);
  auto* invert = new QPushButton(QStringLiteral("Invert"), &form);
  invert->setObjectName(QStringLiteral("Button_Invert"));
  auto* next = new QPushButton(QStringLiteral("--->"), &form);
  next->setObjectName(QStringLiteral("Button_Next"));
  QObject::connect(invert, &QPushButton::clicked, &form, [=] {
    for (QCheckBox* b : {fade, up, down}) b->setChecked(!b->isChecked());
  });
  // The choices move round: fade takes flash-down's, flash-down flash-up's, flash-up fade's.
  QObject::connect(next, &QPushButton::clicked, &form, [=] {
    // Fade's old state must be saved because the next line overwrites it. With only fade ticked,
    // one click leaves only flash-up ticked, and three clicks restore the start.
    const bool f = fade->isChecked();
    fade->setChecked(down->isChecked());
    down->setChecked(up->isChecked());
    up->setChecked(f);
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &form);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &form, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &form, &QDialog::reject);
  auto* layout = new QVBoxLayout(&form);
  for (QCheckBox* b : {fade, up, down}) layout->addWidget(b);
  auto* row = new QHBoxLayout;
  row->addWidget(invert);
  row->addWidget(next);
  layout->addLayout(row);
  layout->addWidget(buttons);
  const bool ok = RunModal ? RunModal(form) : form.exec() == QDialog::Accepted;
  // Read back while the form still exists, after Cancel too; a caller must look at the result
  // before using the fields.
  SelectFadeCurve = fade->isChecked();
  SelectFlashUpCurve = up->isChecked();
  SelectFlashDownCurve = down->isChecked();
  return ok ? 1 : 2;
}

TFlashCommandCurveSelectorDLG& FlashCommandCurveSelectorDLG() {
  static TFlashCommandCurveSelectorDLG dlg;
  return dlg;
}
