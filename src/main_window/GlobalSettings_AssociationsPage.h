#pragma once
// The settings dialog's "Associations" page: a tree of the program's file-type table whose check
// boxes link each type to the program on the desktop. A check writes the link at once; after
// every write the tree shows what the desktop really holds, so a failed write never leaves a
// type looking linked. Main thread only.

#include "core/Globale_Definitionen_FileTypes.h"

#include <QWidget>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class TGlobalRegistryManager;

class TGlobalSettingsAssociationsPage : public QWidget {
  Q_OBJECT
 public:
  explicit TGlobalSettingsAssociationsPage(QWidget* Parent = nullptr);

  // Rebuilds the tree; the nodes refer to Table's rows, so Table must outlive the tree.
  void BuildTree(TFileTypeDescrArray& Table);
  // The dialog's apply: writes every node's state, then the links of every row marked linked.
  void ApplyAssociations();
  // A check box was touched since the last apply.
  bool NeedsUpdate() const { return FNeeds_Update_Associations; }

  TFileTypeDescr* RowOf(const QTreeWidgetItem* Node) const;
  QTreeWidgetItem* NodeOfEnding(const QString& Ending) const;

  QTreeWidget* VirtualStringTree_LinkedFileTypes = nullptr;
  QLabel* Label_Status = nullptr;

 private:
  void VirtualStringTree_LinkedFileTypesChecked(QTreeWidgetItem* Node);
  struct TApplyCount {
    int Written = 0;
    int Failed = 0;  // writes the desktop did not keep
  };
  // Writes the node's (for a group, its rows') mark; without Always only where it differs.
  void ApplyNode(QTreeWidgetItem* Node, bool Always, TApplyCount& Count);
  // Shows what the desktop holds for the node's type; true when it is linked to the program.
  bool ShowLinkTexts(QTreeWidgetItem* Node);
  TGlobalRegistryManager* Registry() const;

  bool FNeeds_Update_Associations = false;
  bool FInChecked = false;  // our own resets of a mark raise no further writes
};
