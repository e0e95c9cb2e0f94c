/*
 * Lets the user pick a filter by category and name, and hands the choice back in a configuration
 * object. One shared dialog holds the working choice: Execute copies the caller's configuration
 * in, fills the lists, runs modally and copies the choice out on OK. A pick in a combo box raises
 * a flag and goes through SetCategoryIndex or SetFilterIndex, which record it and end in
 * UpdateFilterList, where list, selection and button are brought into line. FFilling is set while
 * code changes the boxes, so that their signals are not taken for picks.
 */
#include "media/QMT_DirectShowFilterConfigurator_Dialog.h"

#include "media/QMT_ElementSettings_Dialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <map>

namespace {
TForm_DododizeDLG_DSFilterConfigurator* g_Shared = nullptr;
}  // namespace

TForm_DododizeDLG_DSFilterConfigurator::TForm_DododizeDLG_DSFilterConfigurator(QWidget* AOwner)
    : TForm_DododizeDLG(AOwner), FDevEnum(TSysDevEnum::CategoryGUID(0), false) {
  setWindowTitle(QStringLiteral("Select and configurate filter"));
  auto* v = new QVBoxLayout(Panel_All_Settings);
  auto* category = new QGroupBox(QStringLiteral("Category"));
  ComboBox_Category = new QComboBox;
  ComboBox_Category->setPlaceholderText(QStringLiteral("1. Select Category"));
  (new QVBoxLayout(category))->addWidget(ComboBox_Category);
  auto* filter = new QGroupBox(QStringLiteral("Filter"));
  ComboBox_Filter = new QComboBox;
  ComboBox_Filter->setPlaceholderText(QStringLiteral("2. Select Filter"));
  (new QVBoxLayout(filter))->addWidget(ComboBox_Filter);
  auto* current = new QGroupBox(QStringLiteral("Filter configuration"));
  auto* cv = new QVBoxLayout(current);
  Button_Configurate_Filter = new QPushButton(QStringLiteral("Configurate filter"));
  Button_Configurate_Pins = new QPushButton(QStringLiteral("Configurate filter"));
  Button_Configurate_Filter->setEnabled(false);  // until a filter with settings is chosen
  cv->addWidget(Button_Configurate_Filter);
  cv->addWidget(Button_Configurate_Pins);
  v->addWidget(category);
  v->addWidget(filter);
  v->addWidget(current);
  connect(ComboBox_Category, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int I) {
    if (FFilling || I == FFilterConfigurator.CategoryIndex()) return;
    Needs_RebuildFilterList = true;
    SetCategoryIndex(I);
  });
  connect(ComboBox_Filter, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int I) {
    if (FFilling || I == FFilterConfigurator.FilterIndex()) return;
    Needs_UpdateCurrentFilter = true;
    SetFilterIndex(I);
  });
  // The factory is worked out again at the click. What the page accepts goes to the stored element
  // settings, not into this dialog's configuration, so cancelling this dialog afterwards does not
  // undo it.
  connect(Button_Configurate_Filter, &QPushButton::clicked, this, [this] {
    const QString factory = SettingsFactory();
    if (factory.isEmpty()) return;
    // The list entry carries its number; the page is the filter's own.
    ExecuteCatalogueElementSettings(factory, FFilterConfigurator.FilterName(), this);
  });
  // Pads have no settings of their own here.
  connect(Button_Configurate_Pins, &QPushButton::clicked, this, [] {});
}

TForm_DododizeDLG_DSFilterConfigurator::~TForm_DododizeDLG_DSFilterConfigurator() {
  // Whoever deletes the dialog, FreeShared or a Qt parent, the shared pointer is cleared here, so
  // the next Shared() makes a new one. The test keeps a separately built dialog from clearing it.
  if (g_Shared == this) g_Shared = nullptr;
}

TForm_DododizeDLG_DSFilterConfigurator* TForm_DododizeDLG_DSFilterConfigurator::Shared() {
  if (!g_Shared) g_Shared = new TForm_DododizeDLG_DSFilterConfigurator();
  return g_Shared;
}

void TForm_DododizeDLG_DSFilterConfigurator::CreateShared(QWidget* Owner) {
  FreeShared();
  g_Shared = new TForm_DododizeDLG_DSFilterConfigurator(Owner);
}

void TForm_DododizeDLG_DSFilterConfigurator::FreeShared() { delete g_Shared; }

bool TForm_DododizeDLG_DSFilterConfigurator::Execute(TQMT_DShowFilterConfiguration* Config) {
  TForm_DododizeDLG_DSFilterConfigurator* d = Shared();
  // Without a Config the working copy stays as the last run left it, even if that run was
  // cancelled.
  if (Config) d->FFilterConfigurator.CopyDataFrom(Config);
  d->FFilling = true;
  d->ComboBox_Category->clear();
  for (int32_t i = 0; i < TSysDevEnum::CountCategories(); ++i) d->ComboBox_Category->addItem(TSysDevEnum::CategoryName(i));
  d->FFilling = false;
  // Forces the filters to be listed anew at each opening, even when the category is the same as
  // last time.
  d->Needs_RebuildFilterList = true;
  d->UpdateFilterList();
  const bool ok = d->ShowModal() == mrOk;
  if (ok && Config) Config->CopyDataFrom(&d->FFilterConfigurator);
  return ok;
}

void TForm_DododizeDLG_DSFilterConfigurator::SetCategoryIndex(int32_t Value) {
  if (Value == FFilterConfigurator.CategoryIndex() && !Needs_RebuildFilterList) return;
  FFilterConfigurator.SetCategoryIndex(Value);
  FFilterConfigurator.SetCategoryName(Value >= 0 && Value < TSysDevEnum::CountCategories() ? TSysDevEnum::CategoryName(Value)
                                                                                          : QString());
  UpdateFilterList();
}

// Value indexes both the enumerator and the combo box, which UpdateFilterList fills in the same
// order. The plain name comes from the enumerator, the description from the numbered list text, so
// the list must already belong to the current category.
void TForm_DododizeDLG_DSFilterConfigurator::SetFilterIndex(int32_t Value) {
  if (Value == FFilterConfigurator.FilterIndex() && !Needs_UpdateCurrentFilter) return;
  FFilterConfigurator.SetFilterIndex(Value);
  if (!FDevEnum.ValidIndex(Value)) {
    FFilterConfigurator.SetFilterName(QString());
    FFilterConfigurator.SetFilterNameDescr(QString());
  } else {
    FFilterConfigurator.SetFilterName(FDevEnum.FilterFriendlyName(Value));
    FFilterConfigurator.SetFilterNameDescr(ComboBox_Filter->itemText(Value));
  }
  UpdateFilterList();
}

void TForm_DododizeDLG_DSFilterConfigurator::UpdateFilterList() {
  const int32_t category = FFilterConfigurator.CategoryIndex();
  FFilling = true;
  if (category < 0) {
    ComboBox_Category->setCurrentIndex(-1);
    ComboBox_Filter->clear();
  } else if (ComboBox_Category->currentIndex() != category || Needs_RebuildFilterList) {
    Needs_RebuildFilterList = false;
    ComboBox_Category->setCurrentIndex(category);
    ComboBox_Filter->clear();
    FDevEnum.SelectGUIDCategory(TSysDevEnum::CategoryGUID(category));
    // Counts how often a name has come up, so equal names can be told apart: if filters 4 and 7
    // are both called X, the list shows "4.  X" and "7.  X (1)".
    std::map<QString, int> seen;
    for (int32_t i = 0; i < FDevEnum.CountFilters(); ++i) {
      const QString name = FDevEnum.FilterFriendlyName(i);
      const int before = seen[name]++;
      ComboBox_Filter->addItem(QString::number(i) + QStringLiteral(".  ") + name +
                               (before > 0 ? QStringLiteral(" (%1)").arg(before) : QString()));
    }
  }
  const int32_t filter = FFilterConfigurator.FilterIndex();
  // An index beyond the list is passed over unless the flag is set; setCurrentIndex then leaves
  // the box without a selection.
  if ((filter >= 0 && filter < ComboBox_Filter->count() && filter != ComboBox_Filter->currentIndex()) ||
      Needs_UpdateCurrentFilter) {
    Needs_UpdateCurrentFilter = false;
    ComboBox_Filter->setCurrentIndex(filter);
  }
  FFilling = false;
  Button_Configurate_Filter->setEnabled(!SettingsFactory().isEmpty());
}

QString TForm_DododizeDLG_DSFilterConfigurator::SettingsFactory() const {
  const int32_t filter = FFilterConfigurator.FilterIndex();
  if (FFilterConfigurator.CategoryIndex() < 0 || !FDevEnum.ValidIndex(filter)) return QString();
  // The filter returned by GetBaseFilter is a temporary that lives until the call ends, so the raw
  // pointer must not be kept; only the factory name leaves this method.
  return FactoryOfferingSettings(FDevEnum.GetBaseFilter(filter).get());
}
