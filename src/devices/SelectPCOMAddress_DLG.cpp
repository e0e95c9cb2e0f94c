/*
 * Lets the user pick an address from a small list that pops up at the mouse pointer and writes the
 * choice back to the button it was opened from. Execute reads the current address from the
 * button's text, fills and places the list, runs it modally and turns the clicked row's text back
 * into a number.
 */
#include "devices/SelectPCOMAddress_DLG.h"

#include "devices/PCom_Manager.h"

#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

bool ShowModal(QDialog& Form, QListWidget& List) {
  // One click on a row closes the form as accepted; closing it any other way leaves the address
  // unchanged.
  QObject::connect(&List, &QListWidget::itemClicked, &Form, &QDialog::accept);
  return Form.exec() == QDialog::Accepted;
}

// Under the pointer, centred on it with the lower edge 20 pixels below it, inside the work area.
void PlaceAtMouse(QDialog& Form, int ContentHeight) {
  const QPoint m = QCursor::pos();
  QScreen* screen = QGuiApplication::screenAt(m);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  const QRect work = screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  // At most a third of the work area, but not limited below 60 pixels: with 1040 pixels of height,
  // 400 of content are cut to 346 and the list scrolls.
  const int h = std::min(ContentHeight, std::max(60, work.height() / 3));
  const int w = std::min(Form.sizeHint().width(), work.width());
  QRect r(m.x() - w / 2, m.y() + 20 - h, w, h);
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow: right() is left + width - 1, so a form as wide as the area would give left - 1.
  r.moveLeft(std::clamp(r.left(), work.left(), std::max(work.left(), work.right() - w)));
  r.moveTop(std::clamp(r.top(), work.top(), std::max(work.top(), work.bottom() - h)));
  Form.setGeometry(r);
}

}  // namespace

// Returns 0 for a missing button or a text that is no address, and the old address when the user
// cancels.
int TSelectPCOMAddressDLG::Execute(QToolButton* Button) {
  int32_t address = 0;
  if (Button == nullptr || !TPComManager::vPComAddressFromString(Button->text(), address)) return 0;
  QDialog form(Button->window(), Qt::Tool | Qt::WindowStaysOnTopHint);
  form.setWindowTitle(QStringLiteral("Select D-AVE address"));
  auto* list = new QListWidget(&form);
  list->setObjectName(QStringLiteral("ListBox_AvailableAddresses"));
  auto* layout = new QVBoxLayout(&form);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(list);
  for (int32_t a = 0; a < 32; ++a)
    if (a % 32 < 16) list->addItem(TPComManager::StringFromVPComAddress(a));
  const QList<QListWidgetItem*> own = list->findItems(TPComManager::StringFromVPComAddress(address), Qt::MatchExactly);
  // An address that is not in the list preselects the first row.
  list->setCurrentRow(own.isEmpty() ? 0 : list->row(own.front()));
  const int rowHeight = std::max(1, list->sizeHintForRow(0));
  PlaceAtMouse(form, rowHeight * list->count() + 4);
  // RunModal, when set, replaces the real modal loop and decides whether the current row is taken.
  const bool ok = RunModal ? RunModal(form, *list) : ShowModal(form, *list);
  int32_t chosen = 0;
  if (ok && list->currentItem() != nullptr &&
      TPComManager::vPComAddressFromString(list->currentItem()->text(), chosen)) {
    Button->setText(list->currentItem()->text());
    return chosen;
  }
  return address;
}

TSelectPCOMAddressDLG& SelectPCOMAddressDLG() {
  static TSelectPCOMAddressDLG dlg;
  return dlg;
}
