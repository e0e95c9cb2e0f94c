#include "export/Export_CopyProject_DLG.h"

#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "explorer/CachedFileInfos_Manager.h"
#include "explorer/ProjectInformation.h"
#include "platform/Win32_Types.h"
#include "project/MehrSpurProjekt.h"
#include "project/ProjectCopy.h"
#include "ui/ORVDialogMessage.h"
#include "ui/Progress_Dlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("Export_CopyProject");
const QString kLogTag = QStringLiteral("ORV Copy project dialog");
constexpr int32_t kTimeOut = 20000;
constexpr int kSizeRole = Qt::UserRole + 1;

void CopyLog(const QString& Text) { LogEntry(Text, true, false, kLogTag); }

QString KB(int64_t Bytes) { return QLocale(QLocale::English).toString(qlonglong(Bytes / 1024)) + QStringLiteral(" KB"); }

int32_t Ask(const QString& Text, const QString& Caption, int32_t Flags) {
  return TORVDialogWithTimeOut::MessageBox(Text, Caption, Flags, kTimeOut);
}

QString WithProjectEnding(const QString& FileName) {
  const QString ending = ExtractFileExtEx(FileName);
  return FileName.left(FileName.size() - ending.size()) + EditionProjectFileType.Ending;
}

// The dialog's answers to the copy's questions; ESC and the progress go through the frame.
class TDialogCopyHost final : public IProjectCopyHost {
 public:
  explicit TDialogCopyHost(TFrame_Export_CopyProject& Frame) : FFrame(Frame) {}
  bool OverwriteFile(const QString& Destination, const QString& Source) override {
    return Ask(QStringLiteral("Overwrite\r\n\r\n") + Destination + QStringLiteral("\r\n\r\nwith\r\n\r\n") + Source +
                   QStringLiteral("\r\n\r\n? (YES overwrites existing file, NO keeps it)"),
               QStringLiteral("File already exists"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
  }
  bool ContinueAfterError(const QString& Destination) override {
    return Ask(QStringLiteral("Destination may be write-protected:\r\n\r\n") + Destination +
                   QStringLiteral("\r\n\r\nYES = continue, NO = cancel copy"),
               QStringLiteral("Unable to copy file, continue?"), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
  }
  bool EscapePressed() override {
    QApplication::processEvents();
    return FFrame.EscapePressed;
  }
  bool StopAfterEscape() override {
    FFrame.EscapePressed = false;
    // An unanswered question stops: the operator pressed ESC.
    return Ask(QStringLiteral("Stop copying the project?"), QStringLiteral("Copy interrupted"),
               MB_YESNO | MB_ICONQUESTION) != IDNO;
  }
  void Progress(int64_t BytesCopied, int64_t BytesToCopy, int32_t Nr, int32_t Total, const QString& Source,
                const QString& Destination) override {
    TProgressDialog::SetMaxProgress(BytesToCopy);
    TProgressDialog::SetTitel(QStringLiteral("(%1 / %2) Copying to: ").arg(Nr).arg(Total) + FRoot);
    TProgressDialog::SetText1(QStringLiteral("Source: ") + QFileInfo(Source).fileName());
    TProgressDialog::SetText2(QStringLiteral("Dest.:") + Destination);
    TProgressDialog::SetProgress(BytesCopied);
  }
  void Log(const QString& Line) override { CopyLog(Line); }
  QString FRoot;

 private:
  TFrame_Export_CopyProject& FFrame;
};

// ESC is watched program-wide for the scope of one copy.
struct TEscapeWatch {
  explicit TEscapeWatch(QObject* Filter) : FFilter(Filter) { qApp->installEventFilter(FFilter); }
  ~TEscapeWatch() { qApp->removeEventFilter(FFilter); }
  TEscapeWatch(const TEscapeWatch&) = delete;
  TEscapeWatch& operator=(const TEscapeWatch&) = delete;
  QObject* FFilter;
};

}  // namespace

// ---- frame ------------------------------------------------------------------------------------

TFrame_Export_CopyProject::TFrame_Export_CopyProject(QWidget* AOwner) : QWidget(AOwner) {
  setObjectName(QStringLiteral("Frame_Export_CopyProject"));
  auto* v = new QVBoxLayout(this);
  GroupBox_SourceFiles = new QGroupBox(QStringLiteral("Files to copy"), this);
  auto* sv = new QVBoxLayout(GroupBox_SourceFiles);
  auto* bar = new QHBoxLayout();
  Button_Source_SelectAll = new QPushButton(QStringLiteral("Select all"), GroupBox_SourceFiles);
  Button_Source_SelectAll->setObjectName(QStringLiteral("Button_Source_SelectAll"));
  Button_Unselect_all = new QPushButton(QStringLiteral("Unselect all"), GroupBox_SourceFiles);
  Button_Unselect_all->setObjectName(QStringLiteral("Button_Unselect_all"));
  Panel_BytesToCopy = new QLabel(QStringLiteral("To copy: 0 KB"), GroupBox_SourceFiles);
  Panel_BytesToCopy->setObjectName(QStringLiteral("Panel_BytesToCopy"));
  Panel_TotalBytes = new QLabel(QStringLiteral("Total: 0 KB"), GroupBox_SourceFiles);
  Panel_TotalBytes->setObjectName(QStringLiteral("Panel_TotalBytes"));
  bar->addWidget(Button_Source_SelectAll);
  bar->addWidget(Button_Unselect_all);
  bar->addStretch(1);
  bar->addWidget(Panel_BytesToCopy);
  bar->addWidget(Panel_TotalBytes);
  sv->addLayout(bar);
  TVirtualStringTree_FilesToCopy = new QTreeWidget(GroupBox_SourceFiles);
  TVirtualStringTree_FilesToCopy->setObjectName(QStringLiteral("TVirtualStringTree_FilesToCopy"));
  TVirtualStringTree_FilesToCopy->setHeaderLabels({QStringLiteral("Filename"), QStringLiteral("Size"), QStringLiteral("Location"),
                                                   QStringLiteral("Cache-file"), QStringLiteral("Thumbnail-file")});
  TVirtualStringTree_FilesToCopy->setIconSize(QSize(32, 32));
  TVirtualStringTree_FilesToCopy->setRootIsDecorated(false);
  sv->addWidget(TVirtualStringTree_FilesToCopy, 1);
  v->addWidget(GroupBox_SourceFiles, 1);

  GroupBox_Destination = new QGroupBox(QStringLiteral("Destination"), this);
  auto* dl = new QHBoxLayout(GroupBox_Destination);
  Edit_Destination = new QLineEdit(GroupBox_Destination);
  Edit_Destination->setObjectName(QStringLiteral("Edit_Destination"));
  Button_Destination_Browse = new QPushButton(QStringLiteral("browse..."), GroupBox_Destination);
  Button_Destination_Browse->setObjectName(QStringLiteral("Button_Destination_Browse"));
  dl->addWidget(Edit_Destination, 1);
  dl->addWidget(Button_Destination_Browse);
  v->addWidget(GroupBox_Destination);

  GroupBox_Options = new QGroupBox(QStringLiteral("Options"), this);
  auto* ol = new QVBoxLayout(GroupBox_Options);
  CheckBox_OverwriteAll = new QCheckBox(QStringLiteral("Overwrite all existing files without asking."), GroupBox_Options);
  CheckBox_OverwriteAll->setObjectName(QStringLiteral("CheckBox_OverwriteAll"));
  CheckBox_IgnoreErrors = new QCheckBox(QStringLiteral("Ignore errors and continue"), GroupBox_Options);
  CheckBox_IgnoreErrors->setObjectName(QStringLiteral("CheckBox_IgnoreErrors"));
  ol->addWidget(CheckBox_OverwriteAll);
  ol->addWidget(CheckBox_IgnoreErrors);
  v->addWidget(GroupBox_Options);

  connect(Button_Source_SelectAll, &QPushButton::clicked, this, [this] { SetAllChecked(true); });
  connect(Button_Unselect_all, &QPushButton::clicked, this, [this] { SetAllChecked(false); });
  connect(TVirtualStringTree_FilesToCopy, &QTreeWidget::itemChanged, this, [this] { UpdateBytesToCopyInfo(); });
  connect(Edit_Destination, &QLineEdit::editingFinished, this, [this] { Edit_DestinationExit(); });
  connect(Button_Destination_Browse, &QPushButton::clicked, this, [this] { Browse(); });
}

void TFrame_Export_CopyProject::Initialize(const QString& AProjectFile, const QStringList& Files) {
  CopyLog(QStringLiteral("Initializing [Export: Copy project] dialog..."));
  ProjectFile = AProjectFile;
  const QString stored = GlobalSettings_ReadString(kSection, QStringLiteral("Destination"), ProjectsFolder);
  if (!ExtractFileExtEx(stored).isEmpty() && !QFileInfo(stored).path().isEmpty() && stored.contains(QLatin1Char('/')))
    Edit_Destination->setText(stored);
  else
    Edit_Destination->setText(QDir::cleanPath(ProjectsFolder) + QStringLiteral("/Copy of ") +
                              WithProjectEnding(QFileInfo(ProjectFile).fileName()));
  CheckBox_OverwriteAll->setChecked(GlobalSettings_ReadBool(kSection, QStringLiteral("OverwriteAll"), true));
  CheckBox_IgnoreErrors->setChecked(GlobalSettings_ReadBool(kSection, QStringLiteral("IgnoreErrors"), true));
  const QSignalBlocker block(TVirtualStringTree_FilesToCopy);
  TVirtualStringTree_FilesToCopy->clear();
  BytesTotal = 0;
  for (const QString& f : Files) {
    if (f.isEmpty()) continue;
    const QFileInfo info(f);
    auto* item = new QTreeWidgetItem(TVirtualStringTree_FilesToCopy);
    item->setData(0, Qt::UserRole, f);
    item->setText(0, info.fileName());
    item->setText(1, info.isFile() ? KB(info.size()) : QStringLiteral("not found!"));
    item->setText(2, info.path());
    // The thumbnail and names of the program's file cache, when it runs.
    if (TCachedFileInfosWithThumbsManager* cache = CachedFileInfosWithThumbsManager)
      if (TCachedFileInfosWithThumb* entry = cache->GetFileInfosWithThumb(f, true)) {
        item->setText(3, entry->SourceFileName());
        item->setText(4, entry->ThumbnailName());
        QPixmap thumb(32, 32);
        thumb.fill(Qt::transparent);
        QPainter painter(&thumb);
        if (cache->DrawThumb(*entry, painter, thumb.rect(), TQMT_FileInfosWithThumbsExtensionsList::kNoColor))
          item->setIcon(0, QIcon(thumb));
      }
    item->setData(0, kSizeRole, qlonglong(info.isFile() ? info.size() : 0));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Checked);
    BytesTotal += info.isFile() ? info.size() : 0;
  }
  Panel_TotalBytes->setText(QStringLiteral("Total: %1 = ").arg(TVirtualStringTree_FilesToCopy->topLevelItemCount()) + KB(BytesTotal));
  UpdateBytesToCopyInfo();
}

void TFrame_Export_CopyProject::UpdateBytesToCopyInfo() {
  BytesToCopy = 0;
  int checked = 0;
  for (int i = 0; i < TVirtualStringTree_FilesToCopy->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = TVirtualStringTree_FilesToCopy->topLevelItem(i);
    if (item->checkState(0) != Qt::Checked) continue;
    ++checked;
    BytesToCopy += item->data(0, kSizeRole).toLongLong();
  }
  Panel_BytesToCopy->setText(QStringLiteral("To copy: %1 = ").arg(checked) + KB(BytesToCopy));
}

void TFrame_Export_CopyProject::SetAllChecked(bool On) {
  {
    const QSignalBlocker block(TVirtualStringTree_FilesToCopy);
    for (int i = 0; i < TVirtualStringTree_FilesToCopy->topLevelItemCount(); ++i)
      TVirtualStringTree_FilesToCopy->topLevelItem(i)->setCheckState(0, On ? Qt::Checked : Qt::Unchecked);
  }
  UpdateBytesToCopyInfo();
}

void TFrame_Export_CopyProject::Browse() {
  const QString name = QFileDialog::getSaveFileName(
      this, QStringLiteral("Select a destination directory"), Edit_Destination->text(),
      EditionProjectFileType.Descr + QStringLiteral(" (*") + EditionProjectFileType.Ending + QLatin1Char(')'), nullptr,
      QFileDialog::DontConfirmOverwrite | QFileDialog::DontUseNativeDialog);
  if (name.isEmpty()) return;
  Edit_Destination->setText(name);
  Edit_DestinationExit();
}

void TFrame_Export_CopyProject::Edit_DestinationExit() {
  QString text = QDir::fromNativeSeparators(Edit_Destination->text().trimmed());
  if (text.contains(QLatin1Char('*')) || text.contains(QLatin1Char('?'))) {
    QString folder = QFileInfo(text).path();
    if (!QFileInfo(folder).isDir()) folder = QDir::cleanPath(ExportFolder);
    text = folder + QStringLiteral("/Copy of ") + WithProjectEnding(QFileInfo(ProjectFile).fileName());
  }
  Edit_Destination->setText(text);
  const QString folder = QFileInfo(text).path();
  if (!QFileInfo(folder).isDir()) {
    if (Ask(QStringLiteral("Directory [") + folder + QStringLiteral("] doesn\u00B4t exist. Create it?"),
            QStringLiteral("Create new directory?"), MB_YESNO | MB_ICONQUESTION) != IDYES ||
        !QDir().mkpath(folder))
      return;
  }
  if (ExtractFileExtEx(text).compare(EditionProjectFileType.Ending, Qt::CaseInsensitive) != 0 &&
      Ask(QStringLiteral("Change to default project file-ending?"), QStringLiteral("Destination has no compatible file-ending"),
          MB_YESNO | MB_ICONQUESTION) == IDYES)
    Edit_Destination->setText(WithProjectEnding(text));
}

bool TFrame_Export_CopyProject::CopyFiles() {
  if (Edit_Destination->text().trimmed().isEmpty()) {
    CopyLog(QStringLiteral("Copy project failed: Destination path and filename empty"));
    return false;
  }
  Edit_DestinationExit();
  const QString after = QFileInfo(Edit_Destination->text()).path();
  if (!QFileInfo(after).isDir()) {
    CopyLog(QStringLiteral("Copy project canceled: User didn\u00B4t allow to create directory: ") + after);
    return false;
  }
  GlobalSettings_WriteString(kSection, QStringLiteral("Destination"), Edit_Destination->text());
  GlobalSettings_WriteBool(kSection, QStringLiteral("OverwriteAll"), CheckBox_OverwriteAll->isChecked());
  GlobalSettings_WriteBool(kSection, QStringLiteral("IgnoreErrors"), CheckBox_IgnoreErrors->isChecked());
  // Cancel when nobody answers: the destination project would be replaced.
  if (QFileInfo::exists(Edit_Destination->text()) &&
      TORVDialogWithTimeOut::MessageBox(QStringLiteral("Destination project already exists"), QStringLiteral("Overwrite and proceed?"),
                                        MB_OKCANCEL | MB_ICONQUESTION, kTimeOut, true) != IDOK) {
    CopyLog(QStringLiteral("Copy project canceled: Destination project already exists!"));
    return false;
  }
  std::vector<TProjectCopyFile> files;
  for (int i = 0; i < TVirtualStringTree_FilesToCopy->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = TVirtualStringTree_FilesToCopy->topLevelItem(i);
    files.push_back({item->data(0, Qt::UserRole).toString(), item->checkState(0) == Qt::Checked});
  }
  TProjectCopyOptions options;
  options.DestinationProject = Edit_Destination->text();
  options.OverwriteAll = CheckBox_OverwriteAll->isChecked();
  options.IgnoreErrors = CheckBox_IgnoreErrors->isChecked();
  TDialogCopyHost host(*this);
  host.FRoot = after + QLatin1Char('/');
  Canceled = false;
  EscapePressed = false;
  TProgressDialog::SetTitel(QStringLiteral("Copying to: ") + host.FRoot);
  TProgressDialog::SetText1(QString());
  TProgressDialog::SetText2(QString());
  TProgressDialog::SetMaxProgress(BytesToCopy);
  TProgressDialog::SetProgress(0);
  TProgressDialog::Show();
  TProjectCopyResult r;
  {
    TEscapeWatch watch(this);
    r = CopyProjectWithFiles(files, ProjectFile, options, host);
  }
  TProgressDialog::Hide(true);
  Canceled = r.Canceled;
  if (r.Succeeded()) {
    Ask(QStringLiteral("Files were copied succesfully!"), QStringLiteral("Copying files"), MB_OK | MB_ICONASTERISK);
  } else {
    QStringList lines = r.Failed;
    if (r.Stopped) lines << QStringLiteral("Could not create directory: ") + r.StoppedAt;
    Ask(QStringLiteral("There was an error copying files!\r\n\r\n") + lines.join(QStringLiteral("\r\n")),
        r.Canceled ? QStringLiteral("Canceled copying files") : QStringLiteral("Copying files"), MB_OK | MB_ICONASTERISK);
  }
  return true;
}

// ---- form -------------------------------------------------------------------------------------

TForm_Export_CopyProject::TForm_Export_CopyProject(QWidget* AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("Form_Export_CopyProject"));
  setWindowTitle(QStringLiteral("Export: Copy project..."));
  auto* v = new QVBoxLayout(this);
  Frame_Export_CopyProject = new TFrame_Export_CopyProject(this);
  v->addWidget(Frame_Export_CopyProject, 1);
  auto* buttons = new QHBoxLayout();
  Button_OK = new QPushButton(QStringLiteral("Copy files..."), this);
  Button_OK->setObjectName(QStringLiteral("Button_OK"));
  Button_CANCEL = new QPushButton(QStringLiteral("EXIT"), this);
  Button_CANCEL->setObjectName(QStringLiteral("Button_CANCEL"));
  buttons->addStretch(1);
  buttons->addWidget(Button_OK);
  buttons->addWidget(Button_CANCEL);
  v->addLayout(buttons);
  // The dialog stays open after a copy.
  connect(Button_OK, &QPushButton::clicked, this, [this] {
    // The copy lets events through between blocks (for ESC): no second copy, no close meanwhile.
    Button_OK->setEnabled(false);
    Button_CANCEL->setEnabled(false);
    Frame_Export_CopyProject->CopyFiles();
    Button_OK->setEnabled(true);
    Button_CANCEL->setEnabled(true);
  });
  connect(Button_CANCEL, &QPushButton::clicked, this, &QDialog::reject);
  resize(760, 560);
}

bool TFrame_Export_CopyProject::eventFilter(QObject* Watched, QEvent* Event) {
  // Installed only while a copy runs: ESC reaches the copy, not the dialog's close.
  if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
    EscapePressed = true;
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}

// ---- dialog object ----------------------------------------------------------------------------

TExport_CopyProjectDialog::~TExport_CopyProjectDialog() = default;

bool TExport_CopyProjectDialog::Execute(TMehrSpurProjekt* Projekt) {
  if (Projekt == nullptr) return false;
  // No owner window: the dialog object frees its form, whatever goes first at the close.
  if (!Form_Export_CopyProject) Form_Export_CopyProject = std::make_unique<TForm_Export_CopyProject>(nullptr);
  TForm_Export_CopyProject* form = Form_Export_CopyProject.get();
  if (form->isVisible()) {
    form->hide();
    return false;
  }
  form->Frame_Export_CopyProject->Initialize(Projekt->GetProjektDateiName(), ProjectFileList(Projekt));
  const int result = form->exec();
  form->hide();
  return result == QDialog::Accepted;
}
