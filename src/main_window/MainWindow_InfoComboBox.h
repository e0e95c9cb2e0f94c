#pragma once
// The information box of the main window's bottom bar. Its lines are long (every output
// device's state), so the dropped list reaches left to the window's left client edge and keeps
// the box's right edge. Main thread only.

#include <QAbstractItemView>
#include <QComboBox>

#include <algorithm>

class TMainWindowInfoComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;

  void showPopup() override {
    QComboBox::showPopup();
    QWidget* list = view()->window();
    const int left = window()->mapToGlobal(QPoint(0, 0)).x();
    const int right = mapToGlobal(QPoint(width() - 1, 0)).x();
    if (list && list != window() && right > left)
      list->setGeometry(left, list->y(), right - left + 1, list->height());
  }
  void hidePopup() override {
    QComboBox::hidePopup();
    clearFocus();
  }
};
