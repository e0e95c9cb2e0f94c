#pragma once
// "Export: Copy project...": every file the open project uses in a tree with check boxes and
// sizes, and the copy of the checked ones with the project file under the chosen name into its
// folder, keeping their folders below it, with progress and ESC. The copy itself is the
// project copy core; this dialog asks its questions and shows its progress.
//
// Main thread. Settings in section "Export_CopyProject".

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TMehrSpurProjekt;

class TFrame_Export_CopyProject : public QWidget {
  Q_OBJECT
 public:
  explicit TFrame_Export_CopyProject(QWidget* AOwner = nullptr);

  // Lists ProjectFile and Files (each checked) and reads the settings.
  void Initialize(const QString& ProjectFile, const QStringList& Files);
  // True when the copy ran to its end, also after a cancel or with errors.
  bool CopyFiles();
  // The destination's checks: wildcards, a missing folder, a foreign file ending.
  void Edit_DestinationExit();
  void UpdateBytesToCopyInfo();
  void SetAllChecked(bool On);

  int64_t BytesTotal = 0;
  int64_t BytesToCopy = 0;
  bool Canceled = false;
  bool EscapePressed = false;  // ESC was pressed while the copy ran
  QString ProjectFile;

  QGroupBox* GroupBox_SourceFiles = nullptr;
  QPushButton* Button_Source_SelectAll = nullptr;
  QPushButton* Button_Unselect_all = nullptr;
  QLabel* Panel_BytesToCopy = nullptr;
  QLabel* Panel_TotalBytes = nullptr;
  QTreeWidget* TVirtualStringTree_FilesToCopy = nullptr;
  QGroupBox* GroupBox_Destination = nullptr;
  QLineEdit* Edit_Destination = nullptr;
  QPushButton* Button_Destination_Browse = nullptr;
  QGroupBox* GroupBox_Options = nullptr;
  QCheckBox* CheckBox_OverwriteAll = nullptr;
  QCheckBox* CheckBox_IgnoreErrors = nullptr;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Browse();
};

class TForm_Export_CopyProject : public QDialog {
  Q_OBJECT
 public:
  explicit TForm_Export_CopyProject(QWidget* AOwner = nullptr);

  TFrame_Export_CopyProject* Frame_Export_CopyProject = nullptr;
  QPushButton* Button_OK = nullptr;
  QPushButton* Button_CANCEL = nullptr;
};

class TExport_CopyProjectDialog {
 public:
  ~TExport_CopyProjectDialog();
  // Modal; false when Projekt is nullptr.
  bool Execute(TMehrSpurProjekt* Projekt);
  TForm_Export_CopyProject* Form() const { return Form_Export_CopyProject.get(); }

 private:
  std::unique_ptr<TForm_Export_CopyProject> Form_Export_CopyProject;
};
