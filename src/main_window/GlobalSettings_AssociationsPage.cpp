#include "main_window/GlobalSettings_AssociationsPage.h"

#include "core/GlobalRegistry_Manager.h"
#include "core/Globale_Definitionen_Log.h"

#include <QFileIconProvider>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QMimeDatabase>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>
#include <vector>

namespace {

constexpr int kRowRole = Qt::UserRole + 1;
enum TColumn { colDescription = 0, colEnding, colLinkedTo, colContent };

// The desktop's icon for a file of this ending, found by name alone: no file is touched.
QIcon FileTypeIcon(const QString& Ending, const QMimeDatabase& db, const QFileIconProvider& provider) {
  const QMimeType type = db.mimeTypeForFile(QStringLiteral("dummy") + Ending, QMimeDatabase::MatchExtension);
  QIcon icon = QIcon::fromTheme(type.iconName());
  if (icon.isNull()) icon = QIcon::fromTheme(type.genericIconName());
  return icon.isNull() ? provider.icon(QFileIconProvider::File) : icon;
}

void SetMark(QTreeWidgetItem* Node, bool Checked) {
  Node->setCheckState(colDescription, Checked ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

TGlobalSettingsAssociationsPage::TGlobalSettingsAssociationsPage(QWidget* Parent) : QWidget(Parent) {
  setObjectName(QStringLiteral("TabSheet_FileAssociations"));
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(QStringLiteral(" Select file-types to associate"), this);
  auto* inner = new QVBoxLayout(group);
  VirtualStringTree_LinkedFileTypes = new QTreeWidget(group);
  VirtualStringTree_LinkedFileTypes->setObjectName(QStringLiteral("VirtualStringTree_LinkedFileTypes"));
  VirtualStringTree_LinkedFileTypes->setHeaderLabels(
      {QStringLiteral("Description"), QStringLiteral("Ending"), QStringLiteral("Linked to"), QStringLiteral("Content")});
  VirtualStringTree_LinkedFileTypes->header()->resizeSection(colDescription, 200);
  VirtualStringTree_LinkedFileTypes->setSelectionMode(QAbstractItemView::ExtendedSelection);
  VirtualStringTree_LinkedFileTypes->setSelectionBehavior(QAbstractItemView::SelectRows);
  VirtualStringTree_LinkedFileTypes->setAllColumnsShowFocus(true);
  inner->addWidget(VirtualStringTree_LinkedFileTypes);
  Label_Status = new QLabel(group);
  Label_Status->setObjectName(QStringLiteral("Label_Status"));
  Label_Status->setWordWrap(true);
  inner->addWidget(Label_Status);
  layout->addWidget(group);
  connect(VirtualStringTree_LinkedFileTypes, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Node, int Column) {
    if (Column == colDescription) VirtualStringTree_LinkedFileTypesChecked(Node);
  });
}

TGlobalRegistryManager* TGlobalSettingsAssociationsPage::Registry() const { return GetGlobalRegistryManager(); }

TFileTypeDescr* TGlobalSettingsAssociationsPage::RowOf(const QTreeWidgetItem* Node) const {
  return Node ? static_cast<TFileTypeDescr*>(Node->data(colDescription, kRowRole).value<void*>()) : nullptr;
}

QTreeWidgetItem* TGlobalSettingsAssociationsPage::NodeOfEnding(const QString& Ending) const {
  for (QTreeWidgetItemIterator it(VirtualStringTree_LinkedFileTypes); *it; ++it)
    if (const TFileTypeDescr* row = RowOf(*it); row && row->Ending.compare(Ending, Qt::CaseInsensitive) == 0) return *it;
  return nullptr;
}

void TGlobalSettingsAssociationsPage::BuildTree(TFileTypeDescrArray& Table) {
  QTreeWidget* tree = VirtualStringTree_LinkedFileTypes;
  const QSignalBlocker quiet(tree);
  tree->clear();
  Label_Status->clear();
  TGlobalRegistryManager* registry = Registry();
  if (!registry) return;
  try {
    int32_t level = 0;
    QTreeWidgetItem* parent = nullptr;  // nullptr: the root
    QTreeWidgetItem* last = nullptr;
    const QMimeDatabase mimeTypes;
    const QFileIconProvider icons;
    for (TFileTypeDescr& row : Table) {
      if (row.Treelevel > level && last) {
        parent = last;
        level = row.Treelevel;
      } else if (row.Treelevel < level) {
        level = row.Treelevel;
        parent = parent ? parent->parent() : nullptr;
      }
      auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
      node->setData(colDescription, kRowRole, QVariant::fromValue<void*>(&row));
      node->setText(colDescription, row.Descr);
      node->setText(colEnding, row.Ending);
      node->setIcon(colDescription, FileTypeIcon(row.Ending, mimeTypes, icons));
      const bool container = row.Attributes.Contains(ftaIsContainer);
      if (container || row.Attributes.Contains(ftaIsLinkable)) {
        // A container has no state of its own: Qt derives it from the rows below it.
        node->setFlags(node->flags() | Qt::ItemIsUserCheckable | (container ? Qt::ItemIsAutoTristate : Qt::NoItemFlags));
      }
      const bool linked = ShowLinkTexts(node);
      if ((node->flags() & Qt::ItemIsUserCheckable) && !container) SetMark(node, linked);
      last = node;
    }
    // A container without checkable rows below it shows an empty box.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      if (((*it)->flags() & Qt::ItemIsAutoTristate) && !(*it)->data(colDescription, Qt::CheckStateRole).isValid())
        (*it)->setData(colDescription, Qt::CheckStateRole, Qt::Unchecked);
  } catch (const std::exception& E) {
    LogEntry(QStringLiteral("Associations: building the file-type tree failed: ") + QString::fromUtf8(E.what()), true,
             false, QStringLiteral("Global"));
  }
  tree->expandAll();
}

bool TGlobalSettingsAssociationsPage::ShowLinkTexts(QTreeWidgetItem* Node) {
  TFileTypeDescr* row = RowOf(Node);
  TGlobalRegistryManager* registry = Registry();
  if (!row || !registry) return false;
  if (!registry->IsLinkableFileType(*row)) {
    Node->setText(colLinkedTo, QString());
    Node->setText(colContent, QString());
    return false;
  }
  const bool linked = registry->IsLinkedToApplication(*row);
  Node->setText(colLinkedTo, registry->IsLinkedToApplication_ReadStringValue);
  Node->setText(colContent, linked ? registry->IsLinkedToApplication_ReadStringValue_OutReaded : QString());
  return linked;
}

void TGlobalSettingsAssociationsPage::ApplyNode(QTreeWidgetItem* Node, bool Always, TApplyCount& Count) {
  TFileTypeDescr* row = RowOf(Node);
  TGlobalRegistryManager* registry = Registry();
  if (!row || !registry) return;
  if (Node->childCount() > 0) {
    for (int i = 0; i < Node->childCount(); ++i) ApplyNode(Node->child(i), Always, Count);
    return;
  }
  if (!registry->IsLinkableFileType(*row) || !(Node->flags() & Qt::ItemIsUserCheckable)) return;
  const bool wanted = Node->checkState(colDescription) == Qt::Checked;
  // A group's check reaches rows that already are as marked: they need no write.
  if (!Always && registry->IsLinkedToApplication(*row) == wanted) return;
  row->LinkedToApplication = wanted;
  registry->LinkToApplication(*row);
  ++Count.Written;
  // The desktop's state after the write, not the wish, is what the tree shows.
  const bool linked = registry->IsLinkedToApplication(*row);
  if (linked != wanted) {
    ++Count.Failed;
    row->LinkedToApplication = linked;
    SetMark(Node, linked);
    Label_Status->setText((wanted ? QStringLiteral("Could not link \"%1\" (%2) to the program")
                                  : QStringLiteral("Could not remove the link of \"%1\" (%2)"))
                              .arg(row->Descr, row->Ending) +
                          QStringLiteral(": the desktop's file associations could not be written (see the log)."));
  }
  ShowLinkTexts(Node);
}

void TGlobalSettingsAssociationsPage::VirtualStringTree_LinkedFileTypesChecked(QTreeWidgetItem* Node) {
  if (FInChecked || !isVisible()) return;
  FInChecked = true;
  const QSignalBlocker quiet(VirtualStringTree_LinkedFileTypes);
  TApplyCount count;
  ApplyNode(Node, false, count);
  if (count.Written > 0 && count.Failed == 0) Label_Status->clear();
  FNeeds_Update_Associations = true;
  FInChecked = false;
}

void TGlobalSettingsAssociationsPage::ApplyAssociations() {
  if (!FNeeds_Update_Associations) return;
  FNeeds_Update_Associations = false;
  FInChecked = true;
  {
    const QSignalBlocker quiet(VirtualStringTree_LinkedFileTypes);
    TApplyCount count;
    for (int i = 0; i < VirtualStringTree_LinkedFileTypes->topLevelItemCount(); ++i)
      ApplyNode(VirtualStringTree_LinkedFileTypes->topLevelItem(i), true, count);
    if (count.Failed == 0) Label_Status->clear();
  }
  FInChecked = false;
  if (TGlobalRegistryManager* registry = Registry()) registry->LinkToApplication_Caldrix2_CompatibleFileTypes(false);
}
