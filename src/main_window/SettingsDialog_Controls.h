#pragma once
// Small control makers the settings dialogs' pages share.

#include <QSpinBox>

namespace settingsdialog {

inline QSpinBox* Spin(QWidget* Parent, int Lo, int Hi, int Step = 1) {
  auto* s = new QSpinBox(Parent);
  s->setRange(Lo, Hi);
  s->setSingleStep(Step);
  return s;
}

}  // namespace settingsdialog
