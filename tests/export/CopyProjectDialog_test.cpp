// "Export: Copy project..." on a temp tree. Faults it guards against: a copy with missing or
// failed files ending in "Files were copied succesfully!", an existing destination project
// replaced when nobody answers, and unticked files counted or copied.

#include "common/TestEnv.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "export/Export_CopyProject_DLG.h"
#include "ui/ORVDialogMessage.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>

namespace {

// Runs the copy page's frame without a user, on a small show built in a fresh temp folder. SetUp
// points the global folders and settings into that folder and answers each timed box by letting
// its count-down run out, keeping the box's texts in Boxes. A test fills the frame, sets a
// destination and calls CopyFiles, then judges the result by the collected texts and the files on
// disk. The table-driven cases share this setup and differ in what they arrange beforehand and
// check afterwards.
class CopyProjectDialog : public testing::Test {
 protected:
  void SetUp() override {
    Dir = lvtest::NewTempDir(QStringLiteral("copydlg"));
    BuildAllFileTypes();
    ASSERT_FALSE(EditionProjectFileType.Ending.isEmpty());
    CloseGlobalSettings();
    SetGlobalSettingsFolder(Dir + QLatin1Char('/'), QStringLiteral("lumaVISO_test"));
    FProjectsBefore = ProjectsFolder;
    FExportBefore = ExportFolder;
    ProjectsFolder = Dir + QStringLiteral("/Projects/");
    ExportFolder = Dir + QStringLiteral("/Export");
    QDir().mkpath(ProjectsFolder);
    QDir().mkpath(ExportFolder);
    QDir().mkpath(Dir + QStringLiteral("/show/media"));
    Show = Dir + QStringLiteral("/show/Show") + EditionProjectFileType.Ending;
    A = Dir + QStringLiteral("/show/media/a.png");
    B = Dir + QStringLiteral("/show/media/b.wav");
    // The sizes feed the totals checked below: 4, 2048 and 4096 bytes.
    lvtest::WriteFile(Show, "show");
    lvtest::WriteFile(A, QByteArray(2048, 'a'));
    lvtest::WriteFile(B, QByteArray(4096, 'b'));
    // The closing messages and questions may stand in a label instead of the title, so both are
    // kept, joined by '|'. Advancing by the whole remaining time gives the answer of a box that
    // nobody touches.
    TORVDialogWithTimeOut::SetShownHook([this](TORVDialogWithTimeOut* Box) {
      QString text = Box->windowTitle();
      for (const QLabel* l : Box->findChildren<QLabel*>()) text += QLatin1Char('|') + l->text();
      Boxes << text;
      Box->AdvanceCountDown(Box->RemainingMS());
    });
  }
  // The hook holds this fixture's pointer and the folders are globals, so both must be reset
  // before the next test runs.
  void TearDown() override {
    TORVDialogWithTimeOut::SetShownHook(nullptr);
    CloseGlobalSettings();
    SetGlobalSettingsFolder(QString(), QString());
    ProjectsFolder = FProjectsBefore;
    ExportFolder = FExportBefore;
  }
  // The order fixes the tree rows the tests use: 0 is the project, 1 is a.png, 2 is b.wav.
  void Fill(TFrame_Export_CopyProject& F) { F.Initialize(Show, {Show, A, B}); }

 public:  // the case table's steps reach the tree

  QString Dir, Show, A, B, FProjectsBefore, FExportBefore;
  QStringList Boxes;
};

TEST_F(CopyProjectDialog, DefaultsWildcardsAndTheThreeKeys) {
  TFrame_Export_CopyProject f;
  Fill(f);
  EXPECT_EQ(f.Edit_Destination->text(), QDir::cleanPath(ProjectsFolder) + QStringLiteral("/Copy of Show") + EditionProjectFileType.Ending);
  EXPECT_TRUE(f.CheckBox_OverwriteAll->isChecked());
  EXPECT_TRUE(f.CheckBox_IgnoreErrors->isChecked());
  // 4 + 2048 + 4096 = 6148 bytes, shown as 6 KB. Without b.wav 2052 bytes remain, shown as 2 KB.
  EXPECT_EQ(f.Panel_TotalBytes->text(), QStringLiteral("Total: 3 = 6 KB"));
  f.TVirtualStringTree_FilesToCopy->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
  EXPECT_EQ(f.Panel_BytesToCopy->text(), QStringLiteral("To copy: 2 = 2 KB"));

  // The folder does not exist and the name holds a wildcard, so leaving the field replaces both:
  // the export folder and the default name come back. The handler is called directly because
  // setText moves no focus.
  f.Edit_Destination->setText(Dir + QStringLiteral("/nowhere/*.x"));
  f.Edit_DestinationExit();
  EXPECT_EQ(f.Edit_Destination->text(), QDir::cleanPath(ExportFolder) + QStringLiteral("/Copy of Show") + EditionProjectFileType.Ending);

  const QString dest = Dir + QStringLiteral("/out/Copy") + EditionProjectFileType.Ending;
  QDir().mkpath(Dir + QStringLiteral("/out"));
  f.Edit_Destination->setText(dest);
  // Both boxes start ticked, so finding them clear in a second frame proves that the choices were
  // stored and not just defaulted.
  f.CheckBox_OverwriteAll->setChecked(false);
  f.CheckBox_IgnoreErrors->setChecked(false);
  EXPECT_TRUE(f.CopyFiles());
  TFrame_Export_CopyProject again;
  Fill(again);
  EXPECT_EQ(again.Edit_Destination->text(), dest);
  EXPECT_FALSE(again.CheckBox_OverwriteAll->isChecked());
  EXPECT_FALSE(again.CheckBox_IgnoreErrors->isChecked());
}

struct TCopyCase {
  const char* Name;
  // Runs after the destination is set and before Boxes is cleared, so boxes shown while arranging
  // do not count.
  std::function<void(CopyProjectDialog&, TFrame_Export_CopyProject&, const QString& Root)> Arrange;
  const char* WantText;  // the closing message; nullptr: none
  std::function<void(CopyProjectDialog&, const QString& Root)> Check;
};

class CopyProjectDialogCopies : public CopyProjectDialog, public testing::WithParamInterface<TCopyCase> {};

TEST_P(CopyProjectDialogCopies, CopiesAndReportsTheOutcome) {
  TFrame_Export_CopyProject f;
  Fill(f);
  const QString root = Dir + QStringLiteral("/out/");
  QDir().mkpath(root);
  f.Edit_Destination->setText(root + QStringLiteral("Copy") + EditionProjectFileType.Ending);
  GetParam().Arrange(*this, f, root);
  Boxes.clear();
  f.CopyFiles();
  const QString all = Boxes.join(QLatin1Char('\n'));
  // Both texts are checked in each case: the wanted one must appear and the other must not. With
  // nullptr neither may appear.
  for (const char* text : {"Files were copied succesfully!", "There was an error copying files!"})
    EXPECT_EQ(all.contains(QString::fromLatin1(text)), GetParam().WantText != nullptr && qstrcmp(text, GetParam().WantText) == 0)
        << text << "\n" << all.toStdString();
  GetParam().Check(*this, root);
}

const TCopyCase kCopyCases[] = {
    {"ProjectToItsNameMediaBelowAndUntickedLeft",
     [](CopyProjectDialog&, TFrame_Export_CopyProject& f, const QString&) {
       f.TVirtualStringTree_FilesToCopy->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
     },
     "Files were copied succesfully!",
     [](CopyProjectDialog& t, const QString& root) {
       EXPECT_EQ(lvtest::ReadFile(root + QStringLiteral("Copy") + EditionProjectFileType.Ending), QByteArray("show"));
       // Media keep their full source path below the destination. mid(1) drops the leading slash,
       // so /tmp/d/show/media/a.png is expected at root + tmp/d/show/media/a.png.
       EXPECT_TRUE(QFileInfo::exists(root + t.A.mid(1)));
       EXPECT_FALSE(QFileInfo::exists(root + t.B.mid(1)));
     }},
    {"AMissingSourceEndsInTheErrorText",
     [](CopyProjectDialog& t, TFrame_Export_CopyProject&, const QString&) { QFile::remove(t.A); },
     "There was an error copying files!",
     [](CopyProjectDialog& t, const QString& root) {
       // Errors are ignored by default, so the copy goes on to b.wav after a.png fails, yet still
       // ends in the error text.
       EXPECT_TRUE(QFileInfo::exists(root + t.B.mid(1)));
     }},
    {"EscDuringALargeFileAsksAndStops",
     [](CopyProjectDialog& t, TFrame_Export_CopyProject& f, const QString&) {
       lvtest::WriteFile(t.A, QByteArray(64 << 20, 'a'));
       // Filling again takes in the new size of a.png, but also sets the destination anew, so the
       // path has to be entered after it.
       f.Initialize(t.Show, {t.Show, t.A, t.B});
       f.Edit_Destination->setText(t.Dir + QStringLiteral("/out/Copy") + EditionProjectFileType.Ending);
       // Delivered between the first blocks, while the progress window shows.
       QCoreApplication::postEvent(&f, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
     },
     "There was an error copying files!",
     [](CopyProjectDialog& t, const QString& root) {
       EXPECT_TRUE(t.Boxes.join(QLatin1Char('\n')).contains(QStringLiteral("Copy interrupted")));
       EXPECT_TRUE(t.Boxes.join(QLatin1Char('\n')).contains(QStringLiteral("Canceled copying files")));
       EXPECT_FALSE(QFileInfo::exists(root + t.A.mid(1))) << "no fallback copy after ESC";
       EXPECT_FALSE(QFileInfo::exists(root + t.B.mid(1))) << "the copy stopped";
     }},
    {"AnExistingDestinationProjectIsKeptWhenNobodyAnswers",
     [](CopyProjectDialog&, TFrame_Export_CopyProject&, const QString& root) {
       lvtest::WriteFile(root + QStringLiteral("Copy") + EditionProjectFileType.Ending, "older");
     },
     nullptr,
     [](CopyProjectDialog& t, const QString& root) {
       // The question comes although "overwrite all" is ticked by default. Left unanswered, it
       // ends the run before any media is copied and without a closing message.
       EXPECT_EQ(lvtest::ReadFile(root + QStringLiteral("Copy") + EditionProjectFileType.Ending), QByteArray("older"));
       EXPECT_FALSE(QFileInfo::exists(root + t.B.mid(1)));
       EXPECT_TRUE(t.Boxes.join(QLatin1Char('\n')).contains(QStringLiteral("Overwrite and proceed?")));
     }},
};

INSTANTIATE_TEST_SUITE_P(Tree, CopyProjectDialogCopies, testing::ValuesIn(kCopyCases),
                         [](const testing::TestParamInfo<TCopyCase>& I) { return std::string(I.param.Name); });

}  // namespace
