#pragma once
// The missing-file dialog: every loader of a file named in a project asks it when the file is
// not where the name says. It tries the media search paths first and then, when allowed, lets
// the operator correct the name, pick another file, retry, accept a file still to be created,
// cancel it, or cancel every further file of that extension during one load. Main thread only.

#include "ui/Form_ORVDialog.h"

#include <QString>
#include <QStringList>

#include <functional>

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class TFileNotFoundDLG;
class TQMTOpenDialog;

constexpr int mrRetry = 4;

class TForm_FileNotFoundDLG : public TForm_DododizeDLG {
  Q_OBJECT
 public:
  TForm_FileNotFoundDLG(TFileNotFoundDLG& Holder, QWidget* AOwner = nullptr);

  // "&OK" only for an existing file; "... &All" only while the transport loads (otherwise the
  // cancelled extensions are forgotten).
  void UpdateButtons();
  void Button_SelectAnotherFileClick();
  void Button_CancelAllClick();
  void Button_CreateItClick();
  void Button_EditSearchPathClick();

  QLabel* Label_FileName = nullptr;
  QLineEdit* Edit_FileName = nullptr;
  QPushButton* Button_SelectAnotherFile = nullptr;
  QPushButton* Button_CancelAll = nullptr;
  QPushButton* Button_CreateIt = nullptr;
  QPushButton* Button_Retry = nullptr;
  QPushButton* Button_EditSearchPath = nullptr;
  QFileDialog* OpenDialog = nullptr;

 private:
  TFileNotFoundDLG& FHolder;
};

class TFileNotFoundDLG {
 public:
  // True: use AFileName (it exists, is a network path, or is to be created).
  // Open_DLG may be nullptr ("Select another file..." then does nothing). AllowCanceled_All is
  // accepted and has no effect.
  bool Execute(QString& AFileName, QFileDialog* Open_DLG, bool CanCreateFile, bool SearchTheFile,
               bool ShowSearchDialog, bool AllowCanceled_All, bool AllowNETSearch);
  // The same with the program's own file dialog: "Select another file..." opens a Qt dialog
  // with its title, filter and ending; a choice becomes its FileName.
  bool ExecuteWithOpenDialog(QString& AFileName, TQMTOpenDialog* Open_DLG, bool CanCreateFile,
                             bool SearchTheFile, bool ShowSearchDialog, bool AllowCanceled_All, bool AllowNETSearch);
  void ClearCanceledFilesList() { FCanceledFilesList.clear(); }

  bool Canceled_All() const;
  // True adds the current extension; false forgets every cancelled extension.
  void SetCanceled_All(bool Value);
  const QString& CurrentFileExt() const { return FCurrentFileExt; }
  TForm_FileNotFoundDLG* Form() const { return Form_FileNotFoundDLG; }

  // Runs the window's modal loop; tests put a scripted operator here.
  std::function<int(TForm_FileNotFoundDLG&)> ShowModal = [](TForm_FileNotFoundDLG& F) { return F.ShowModal(); };

 private:
  static bool ContainsText(const QStringList& List, const QString& Text);
  TForm_FileNotFoundDLG* Form_FileNotFoundDLG = nullptr;
  QString FCurrentFileExt;
  QStringList FCanceledFilesList;
  QStringList FCanceled_All_FileTypesList;
};

// The program-wide holder; nullptr outside the first instance and before the hooks are installed.
TFileNotFoundDLG* FileNotFoundDLG();
// Opens the global settings dialog on its search-path page; the main window installs it.
// nullptr (the default) leaves "Edit Search-path..." disabled.
using TEditSearchPathHook = void (*)();
void SetEditSearchPathHook(TEditSearchPathHook Hook);
// The name filters "Select another file..." offers for a missing streaming media file (the
// filter catalogue installs them); nullptr or an empty list keeps the caller's filters.
using TMediaFileDialogFiltersHook = QStringList (*)();
void SetMediaFileDialogFiltersHook(TMediaFileDialogFiltersHook Hook);
