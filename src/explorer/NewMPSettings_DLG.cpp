/*
 * Asks for the track counts of a new project in a modal window and hands them back as plain
 * numbers. Execute builds a fresh window for each run, lets ShowModal drive it and copies the spin
 * box values into the holder's fields only after OK. The upper limits come from the registered
 * command classes, looked up while the window is being built, so those classes have to be
 * registered before Execute is called.
 */
#include "explorer/NewMPSettings_DLG.h"

#include "project/CommandList_Manager_Registry.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

namespace {

// The new spin box is handed back through Edit. The parent chain owns all widgets, so the caller
// keeps plain pointers that live as long as the window.
QGroupBox* AddGroup(QWidget* Parent, QVBoxLayout* Layout, const QString& Caption, const QString& Name,
                    QStyle::StandardPixmap Icon, const QString& IconHint, int Max, int Default, QSpinBox*& Edit) {
  auto* g = new QGroupBox(Caption, Parent);
  g->setObjectName(Name);
  auto* h = new QHBoxLayout(g);
  auto* icon = new QLabel(g);
  icon->setPixmap(Parent->style()->standardIcon(Icon).pixmap(16, 16));
  icon->setToolTip(IconHint);
  h->addWidget(icon);
  Edit = new QSpinBox(g);
  // Cuts the nine characters of "GroupBox_" off, so "GroupBox_Wave" gives "SpinEdit_Wave". A Name
  // with another prefix length would yield a wrong object name.
  Edit->setObjectName(QStringLiteral("SpinEdit_") + Name.mid(9));
  // The range has to be set before the value, because the spin box clamps: with Max 0 a Default of
  // 2 ends up as 0.
  Edit->setRange(0, Max);
  Edit->setValue(Default);
  h->addWidget(Edit, 1);
  h->addWidget(new QLabel(QStringLiteral("(0..") + QString::number(Max) + QLatin1Char(')'), g));
  Layout->addWidget(g);
  return g;
}

}  // namespace

int32_t TrackCountLimit(const QString& CommandClassName, int32_t Fallback) {
  // Null entries and classes that can't be created are passed over, and the first name match
  // decides. A highest address of 7 gives a limit of 8, as addresses count from 0.
  for (TCustomCommandClass c : RegisteredCommandClasses())
    if (c && c->CanCreate() && c->ClassName() == CommandClassName) return c->MAXAddress() + 1;
  return Fallback;
}

TForm_NewMPSettingsDLG::TForm_NewMPSettingsDLG(QWidget* AOwner) : TFormORVDialog(AOwner) {
  setObjectName(QStringLiteral("Form_NewMPSettingsDLG"));
  setWindowTitle(QStringLiteral("Tracks"));
  SetStayOnTop(true);
  setMinimumWidth(200);
  auto* v = new QVBoxLayout(this);
  GroupBox_Control = AddGroup(this, v, QStringLiteral("Control-tracks"), QStringLiteral("GroupBox_Control"),
                              QStyle::SP_MessageBoxInformation,
                              QStringLiteral("Speaker-support-track (for comments and pauses..."),
                              TrackCountLimit(QStringLiteral("TControlCommand"), 1), 1, SpinEdit_Control);
  GroupBox_Wave = AddGroup(this, v, QStringLiteral("Audio / Wave-tracks"), QStringLiteral("GroupBox_Wave"),
                           QStyle::SP_MediaVolume, QStringLiteral("Wave-track to playback and mix audio"),
                           TrackCountLimit(QStringLiteral("TWaveCommand"), 8), 2, SpinEdit_Wave);
  GroupBox_LumaVISOObjects =
      AddGroup(this, v, QStringLiteral("lumaVISO-object-tracks"), QStringLiteral("GroupBox_LumaVISOObjects"),
               QStyle::SP_DesktopIcon, QString(), 300, 10, SpinEdit_LumaVISOObjects);
  GroupBox_PCOM = AddGroup(this, v, QStringLiteral("Projector / D-AVE-tracks"), QStringLiteral("GroupBox_PCOM"),
                           QStyle::SP_ComputerIcon, QString(), TrackCountLimit(QStringLiteral("TPCOMCommand"), 0), 2,
                           SpinEdit_PCOM);
  GroupBox_DMX = AddGroup(this, v, QStringLiteral("DMX-tracks"), QStringLiteral("GroupBox_DMX"),
                          QStyle::SP_DriveNetIcon, QString(), TrackCountLimit(QStringLiteral("TDMXCommand"), 0), 2,
                          SpinEdit_DMX);
  // Hidden before adjustSize, so the two groups take no room in the layout. Execute reports 0 for
  // both whatever their boxes hold.
  GroupBox_PCOM->hide();
  GroupBox_DMX->hide();
  auto* ok = new QHBoxLayout();
  ok->addStretch(1);
  Button_OK = new QPushButton(QStringLiteral("OK"), this);
  Button_OK->setObjectName(QStringLiteral("Button_OK"));
  Button_OK->setDefault(true);
  ok->addWidget(Button_OK);
  v->addLayout(ok);
  connect(Button_OK, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  adjustSize();
}

void TForm_NewMPSettingsDLG::showEvent(QShowEvent* Event) {
  TFormORVDialog::showEvent(Event);
  // Focus on OK at each show lets the user accept the preset counts from the keyboard at once.
  Button_OK->setFocus();
}

bool TNewMPSettingsDLG::Execute() {
  // Stay-on-top windows of the program would hide a modal dialog behind them; the tool windows
  // here are ordinary windows, so nothing is lowered and nothing needs restoring.
  auto form = std::make_unique<TForm_NewMPSettingsDLG>(nullptr);
  // Any result but mrOk leaves the counts of the previous run untouched.
  if (ShowModal(*form) != mrOk) return false;
  AnzNewWaveTracks = form->SpinEdit_Wave->value();
  AnzNewPCOMTracks = 0;
  AnzNewDMXTracks = 0;
  AnzNewLumaVISOObjectTracks = form->SpinEdit_LumaVISOObjects->value();
  AnzNewControlTracks = form->SpinEdit_Control->value();
  return true;
}
