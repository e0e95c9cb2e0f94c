/*
 * Builds a settings page for a GStreamer element at run time, one row per editable property, and
 * links such pages to the stored settings and to names from the filter catalogue. Edits are tried
 * on a private copy of the element, which judges each value; on OK the copy's non-default values
 * become the result and are applied to the caller's element. The Execute functions are layered: a
 * catalogue filter name leads to a factory, the factory to its stored settings and a temporary
 * element, and that to the page.
 */
#include "media/QMT_ElementSettings_Dialog.h"

#include "core/Globale_Definitionen_Log.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include <climits>
#include <cmath>
#include <cstring>

namespace {
const char* const kRefused = "refused";

// Decides between the two spin boxes. An unsigned 32-bit property running from 0 to 4294967295
// exceeds INT_MAX (2147483647), so it gets a double spin box without decimals.
bool FitsInt(const TElementProperty& P) { return P.Minimum >= INT_MIN && P.Maximum <= INT_MAX; }

// Doubles hold every integer up to 2^53; wider ranges are shown to that precision.
QString IntegerText(double V) { return QString::number(V, 'f', 0); }

// Picks the editor from the property's kind. The constructor, EditorText and ShowText tell editors
// apart by widget class, so a new kind of editor here needs a branch in all three.
QWidget* MakeEditor(const TElementProperty& P) {
  switch (P.Kind) {
    case TElementPropertyKind::Integer:
      if (FitsInt(P)) {
        auto* s = new QSpinBox;
        s->setRange(int(P.Minimum), int(P.Maximum));
        return s;
      } else {
        auto* s = new QDoubleSpinBox;
        s->setDecimals(0);
        s->setRange(P.Minimum, P.Maximum);
        return s;
      }
    case TElementPropertyKind::Real: {
      auto* s = new QDoubleSpinBox;
      s->setDecimals(4);
      s->setRange(P.Minimum, P.Maximum);
      return s;
    }
    case TElementPropertyKind::Boolean:
      return new QCheckBox;
    case TElementPropertyKind::Enum: {
      auto* c = new QComboBox;
      for (const QString& n : P.Choices) c->addItem(n);
      return c;
    }
    case TElementPropertyKind::Flags: {
      auto* l = new QListWidget;
      for (const QString& n : P.Choices) {
        auto* i = new QListWidgetItem(n, l);
        i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        i->setCheckState(Qt::Unchecked);
      }
      // Shows at most five entries before scrolling, at one and a half text heights each plus 8
      // pixels. With a text height of 16, three choices give 3 * 16 * 3 / 2 + 8 = 80 and five or
      // more give 128.
      l->setMaximumHeight(std::min(int(P.Choices.size()), 5) * l->fontMetrics().height() * 3 / 2 + 8);
      return l;
    }
    case TElementPropertyKind::Text:
      return new QLineEdit;
  }
  return new QLineEdit;
}
}  // namespace

TForm_ElementSettingsPage::TForm_ElementSettingsPage(GstElement* E, const QString& Title, const TElementSettings& Values,
                                                     QWidget* Owner)
    : TForm_DododizeDLG(Owner) {
  setWindowTitle(Title);
  GstElementFactory* f = E ? gst_element_get_factory(E) : nullptr;
  // The copy takes what is tried; E itself changes only when its caller applies the result.
  if (f) FCopy = gstown::TElement(gstown::Sink, gst_element_factory_create(f, nullptr));
  if (f) FFactory = QString::fromUtf8(GST_OBJECT_NAME(f));
  // An element's defaults are what it starts with, which may differ from its class's.
  if (FCopy)
    for (TElementProperty& p : ListElementSettingsProperties(FCopy.get())) {
      // Must happen before Values are applied to the copy below, or the caller's settings would be
      // taken for the defaults.
      p.Default = ElementPropertyText(FCopy.get(), p);
      FRows.push_back(TRow{std::move(p)});
    }
  if (FCopy) ApplyElementSettings(FCopy.get(), Values, FFactory);
  auto* v = new QVBoxLayout(Panel_All_Settings);
  v->setContentsMargins(0, 0, 0, 0);
  ScrollBox = new QScrollArea;
  ScrollBox->setWidgetResizable(true);
  auto* inner = new QWidget;
  auto* grid = new QGridLayout(inner);
  ScrollBox->setWidget(inner);
  v->addWidget(ScrollBox, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button_Defaults = new QPushButton(QStringLiteral("Defaults")));
  v->addLayout(buttons);
  // Some editors signal changes made by code as well as by the user; the flag keeps the handlers
  // quiet while rows are filled.
  FFilling = true;
  for (int i = 0; i < int(FRows.size()); ++i) {
    TRow& r = FRows[size_t(i)];
    const TElementProperty& p = r.Property;
    const QString hint = p.Blurb + QStringLiteral("\nDefault: ") + p.Default;
    // The default stands beside the name: a label less per row keeps a long page quick to open.
    r.Label = new QLabel(p.Name + QStringLiteral("   Default: ") + p.Default);
    r.Editor = MakeEditor(p);
    for (QWidget* w : {static_cast<QWidget*>(r.Label), r.Editor}) w->setToolTip(hint);
    r.Editor->setObjectName(p.Name);
    grid->addWidget(r.Label, i, 0);
    grid->addWidget(r.Editor, i, 1);
    // Without values of its own the copy still holds the defaults just read.
    ShowText(r, Values.empty() ? p.Default : ElementPropertyText(FCopy.get(), p));
    // The handler captures the row's index, not the loop's references, and looks the row up when
    // it runs.
    const size_t index = size_t(i);
    auto tried = [this, index] {
      if (!FFilling) TryRow(FRows[index]);
    };
    if (auto* s = qobject_cast<QSpinBox*>(r.Editor)) connect(s, &QSpinBox::editingFinished, this, tried);
    else if (auto* d = qobject_cast<QDoubleSpinBox*>(r.Editor)) connect(d, &QDoubleSpinBox::editingFinished, this, tried);
    else if (auto* c = qobject_cast<QCheckBox*>(r.Editor)) connect(c, &QCheckBox::toggled, this, tried);
    else if (auto* b = qobject_cast<QComboBox*>(r.Editor)) connect(b, qOverload<int>(&QComboBox::activated), this, tried);
    else if (auto* l = qobject_cast<QListWidget*>(r.Editor)) connect(l, &QListWidget::itemChanged, this, tried);
    else if (auto* e = qobject_cast<QLineEdit*>(r.Editor)) connect(e, &QLineEdit::editingFinished, this, tried);
  }
  FFilling = false;
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(int(FRows.size()), 1);
  connect(Button_Defaults, &QPushButton::clicked, this, [this] { ResetToDefaults(); });
  // A value still in its editor counts as entered when OK is pressed.
  disconnect(Button_OK, &QPushButton::clicked, nullptr, nullptr);
  connect(Button_OK, &QPushButton::clicked, this, [this] {
    // Catches edits whose signal has not come yet. A refused row does not keep the page open: its
    // value is simply not in the copy and so not in the result.
    for (TRow& r : FRows) TryRow(r);
    SetModalResult(mrOk);
  });
  // Room for every row where the screen has it, else a scrolling list inside the screen.
  const QRect avail = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                       : QRect(0, 0, 1280, 800);
  // The buttons, margins and frames take what the running style gives them: the form's own
  // hint measures them, with the part of the rows the list's hint leaves out added.
  ensurePolished();
  const int frame = 2 * ScrollBox->frameWidth();
  const QSize rows = inner->sizeHint() + QSize(frame, frame);
  // Adds what the rows need beyond the scroll area's own hint, never less than zero. With a form
  // hint of 340x260, a scroll hint of 300x200 and rows of 400x1000, the form wants 440x1060. If
  // the room is 1880x980, that is too tall, so the width grows by the scroll bar and the height is
  // cut to 980.
  QSize want = sizeHint() + (rows - ScrollBox->sizeHint()).expandedTo(QSize(0, 0));
  const QSize room(avail.width() - 40, avail.height() - 60);
  if (want.height() > room.height()) want.rwidth() += ScrollBox->verticalScrollBar()->sizeHint().width();
  resize(want.boundedTo(room));
}

// Adds the factory name to the form's key, so pages for different elements do not share one key.
QString TForm_ElementSettingsPage::BoundsKey() const {
  return TForm_DododizeDLG::BoundsKey() + QLatin1Char('_') + FFactory;
}

// The pointer leads into FRows and stays valid only while that vector is not resized; null means
// the page has no such property.
TForm_ElementSettingsPage::TRow* TForm_ElementSettingsPage::Row(const QString& Property) {
  for (TRow& r : FRows)
    if (r.Property.Name == Property) return &r;
  return nullptr;
}

// Writes the editor's state in the form the element's values are serialized in: "true" or "false",
// nicks joined by '+', "0" for no flags. TryRow compares the two as strings, so a change of format
// here would make untouched rows look edited. Real numbers use 17 significant digits, enough to
// bring a double back unchanged.
QString TForm_ElementSettingsPage::EditorText(const TRow& R) const {
  if (auto* s = qobject_cast<QSpinBox*>(R.Editor)) return QString::number(s->value());
  if (auto* d = qobject_cast<QDoubleSpinBox*>(R.Editor))
    return R.Property.Kind == TElementPropertyKind::Integer ? IntegerText(d->value()) : QString::number(d->value(), 'g', 17);
  if (auto* c = qobject_cast<QCheckBox*>(R.Editor)) return c->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
  if (auto* b = qobject_cast<QComboBox*>(R.Editor)) return b->currentText();
  if (auto* l = qobject_cast<QListWidget*>(R.Editor)) {
    QStringList on;
    for (int i = 0; i < l->count(); ++i)
      if (l->item(i)->checkState() == Qt::Checked) on << l->item(i)->text();
    return on.isEmpty() ? QStringLiteral("0") : on.join(QLatin1Char('+'));
  }
  if (auto* e = qobject_cast<QLineEdit*>(R.Editor)) return e->text();
  return QString();
}

void TForm_ElementSettingsPage::ShowText(TRow& R, const QString& Text) {
  // The former state is restored rather than cleared, because the constructor calls this while its
  // own filling is still going on.
  const bool was = FFilling;
  FFilling = true;
  if (auto* s = qobject_cast<QSpinBox*>(R.Editor)) s->setValue(Text.toInt());
  else if (auto* d = qobject_cast<QDoubleSpinBox*>(R.Editor)) d->setValue(Text.toDouble());
  else if (auto* c = qobject_cast<QCheckBox*>(R.Editor)) c->setChecked(Text == QLatin1String("true"));
  else if (auto* b = qobject_cast<QComboBox*>(R.Editor)) b->setCurrentIndex(b->findText(Text));
  else if (auto* l = qobject_cast<QListWidget*>(R.Editor)) {
    const QStringList on = Text.split(QLatin1Char('+'));
    for (int i = 0; i < l->count(); ++i) l->item(i)->setCheckState(on.contains(l->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
  } else if (auto* e = qobject_cast<QLineEdit*>(R.Editor)) e->setText(Text);
  FFilling = was;
  // Editors round some values (a 64-bit number in a spin box): only a change counts as entered.
  R.Shown = EditorText(R);
}

void TForm_ElementSettingsPage::TryRow(TRow& R) {
  if (!FCopy) return;
  const QString want = EditorText(R);
  // Text equal to what the editor last showed is no edit. If the copy holds 0.12345678, an editor
  // with four decimals shows 0.1235; without this test, pressing OK would write the rounded number
  // over the finer one. Returning to the shown value after a refusal also clears the mark.
  if (want == R.Shown || want == ElementPropertyText(FCopy.get(), R.Property)) {
    R.Refused = false;
    if (R.State) R.State->clear();
    return;
  }
  // Shown moves on only when the copy takes the value. After a refusal the editor keeps the
  // rejected text and the row is tried again at the next signal or on OK.
  R.Refused = !SetElementPropertyText(FCopy.get(), R.Property, want);
  if (!R.Refused) R.Shown = want;
  // Most rows are never refused: their mark is made the first time.
  if (R.Refused && !R.State) {
    R.State = new QLabel;
    R.State->setStyleSheet(QStringLiteral("color: #d04040"));
    auto* grid = static_cast<QGridLayout*>(ScrollBox->widget()->layout());
    // The grid row is worked out from R's position in FRows, so R must be a reference into that
    // vector and not a copy of a row.
    grid->addWidget(R.State, int(&R - FRows.data()), 2);
  }
  if (R.State) R.State->setText(R.Refused ? QString::fromLatin1(kRefused) : QString());
  if (R.Refused) LogEntry(windowTitle() + QStringLiteral(": ") + R.Property.Name + QStringLiteral(" = \"") + want +
                          QStringLiteral("\" refused by the element"));
}

// Reads the copy, not the editors, so refused texts never get in. Values equal to the default are
// left out: with a default of "5", a row at "5" is absent and one at "7" is returned as "7".
TElementSettings TForm_ElementSettingsPage::AcceptedValues() const {
  TElementSettings out;
  if (!FCopy) return out;
  for (const TRow& r : FRows) {
    const QString now = ElementPropertyText(FCopy.get(), r.Property);
    if (now != r.Property.Default) out[r.Property.Name] = now;
  }
  return out;
}

void TForm_ElementSettingsPage::ResetToDefaults() {
  if (!FCopy) return;
  for (TRow& r : FRows) {
    SetElementPropertyText(FCopy.get(), r.Property, r.Property.Default);
    r.Refused = false;
    if (r.State) r.State->clear();
    // Shows what the copy reports after the reset instead of assuming the default was taken. Only
    // the copy has changed so far; the caller sees nothing until OK.
    ShowText(r, ElementPropertyText(FCopy.get(), r.Property));
  }
}

// False when the element has nothing to offer or the page is not confirmed; Values is then
// untouched. On OK, Values is replaced as a whole, not merged with what it held.
bool ExecuteElementSettingsPage(GstElement* E, const QString& Title, TElementSettings& Values, QWidget* Owner) {
  if (!E || !ElementOffersSettings(E)) return false;
  auto* page = new TForm_ElementSettingsPage(E, Title, Values, Owner);
  const bool ok = page->ShowModal() == mrOk;
  if (ok) {
    Values = page->AcceptedValues();
    ApplyElementSettings(E, Values, Title);
  }
  // The page owns the copy, so its values are fetched before this. The deletion waits for the
  // event loop, which lets events still pending for the page finish.
  page->deleteLater();
  return ok;
}

bool ExecuteElementSettingsPage(const QString& Factory, const QString& Title, TElementSettings& Values, QWidget* Owner) {
  // This element only stands in for the factory and is released on return, so the outcome reaches
  // the caller through Values alone.
  const gstown::TElement e = gstown::MakeElement(Factory.toUtf8().constData());
  if (!e) {
    LogEntry(QStringLiteral("No settings page: the element \"") + Factory + QStringLiteral("\" cannot be made"));
    return false;
  }
  return ExecuteElementSettingsPage(e.get(), Title.isEmpty() ? Factory : Title, Values, Owner);
}

bool ExecuteCatalogueElementSettings(const QString& Factory, const QString& Title, QWidget* Owner) {
  TElementSettings values = StoredElementSettings(Factory);
  // The && keeps a cancelled page from writing anything. False can therefore mean cancelled, no
  // page, or a file that could not be written.
  return ExecuteElementSettingsPage(Factory, Title, values, Owner) && StoreElementSettings(Factory, values);
}

// Gets the bare name out of a displayed list line. A known prefix is cut off and the rest returned
// at once; otherwise a leading number goes: in "12.  Queue" the separator is at 2, "12" parses as
// a number and the name starts at 2 + 3 = 5. Text before the separator that is not a number leaves
// the line whole, and a suffix such as " (1)" is kept.
QString CatalogueFilterNameOfLine(const QString& Line) {
  QString name = Line;
  for (const char* prefix : {"- Used (=Pref): ", "- Used: ", "- Preferred: ", "- Wanted: "})
    if (name.startsWith(QLatin1String(prefix))) return name.mid(int(std::strlen(prefix)));
  const int dot = name.indexOf(QStringLiteral(".  "));
  bool number = false;
  if (dot > 0) name.left(dot).toInt(&number);
  return number ? name.mid(dot + 3) : name;
}

QString CatalogueFilterFactory(const QString& FilterName) {
  TGlobal_streamingMEDIAObjectsManager* cat = GlobalStreamingMediaObjectsManager();
  if (!cat || FilterName.isEmpty()) return QString();
  gstown::TElement filter;
  TGUID clsid{};
  int32_t index = -1;
  // The lookup also fills in a class id and an index, which are not needed here; only the element
  // counts, since it leads to its factory. No manager, an empty name or a failed search gives an
  // empty string.
  if (!cat->FindFilterGUIDAndIndexByName_DSFilters(FilterName, filter, clsid, index) || !filter) return QString();
  GstElementFactory* f = gst_element_get_factory(filter.get());
  return f ? QString::fromUtf8(GST_OBJECT_NAME(f)) : QString();
}

bool CatalogueFilterOffersSettings(const QString& FilterName) {
  // A name that cannot be resolved yields an empty factory, for which ReadPropertysFromFilter
  // answers false.
  return ReadPropertysFromFilter(CatalogueFilterFactory(FilterName));
}

bool ExecuteCatalogueFilterSettings(const QString& FilterName, const QString& Title, QWidget* Owner) {
  const QString factory = CatalogueFilterFactory(FilterName);
  if (factory.isEmpty()) {
    LogEntry(QStringLiteral("No settings page: the filter \"") + FilterName + QStringLiteral("\" cannot be made"));
    return false;
  }
  return ExecuteCatalogueElementSettings(factory, Title.isEmpty() ? FilterName : Title, Owner);
}
