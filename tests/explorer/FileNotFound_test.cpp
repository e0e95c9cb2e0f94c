// The missing-file dialog: which names are answered without asking, what a cancelled name or
// extension suppresses during one load and no longer after it, what "Create it", "Cancel" with
// a creatable name and "Retry" return, and that a nested call while it is open answers false.

#include "explorer/FileNotFound_DLG.h"

#include "ExplorerTestSupport.h"
#include "core/SearchPath_Manager.h"
#include "project/MehrSpurProjekt_Hooks.h"
#include "ui/QMT_Components.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <vector>

namespace {

// What the operator does with each shown dialog, in turn.
enum class TPress { Cancel, CancelAll, CreateIt, RetryAfterCopy, Retry, Ok };

struct TStep {
  const char* Name;  // below Root; "//..." stays as given
  bool Loading;
  bool CanCreate;
  std::vector<TPress> Presses;  // empty: the dialog must not show
  bool Want;
  const char* WantName;  // nullptr: unchanged
};

struct TCase {
  const char* Title;
  std::vector<TStep> Steps;
};

class MissingFile : public testing::TestWithParam<TCase> {
 protected:
  void TearDown() override {
    while (ProjectTransportHook().IsProjectLoading()) ProjectTransportHook().RaiseIsProjectLoading(false);
  }
  lvtest::TExplorerEnv Env;
  TFileNotFoundDLG Dlg;
};

TEST_P(MissingFile, AnswersAsTheOperatorChose) {
  for (const TStep& step : GetParam().Steps) {
    SCOPED_TRACE(step.Name);
    IProjectTransportHook& t = ProjectTransportHook();
    if (step.Loading != t.IsProjectLoading()) t.RaiseIsProjectLoading(step.Loading);
    QString name = QString::fromUtf8(step.Name);
    if (!name.isEmpty() && !name.startsWith(QLatin1String("//"))) name = Env.Root + name;
    const QString asked = name;
    size_t shown = 0;
    Dlg.ShowModal = [&](TForm_FileNotFoundDLG& F) {
      const TPress press = shown < step.Presses.size() ? step.Presses[shown] : TPress::Cancel;
      ++shown;
      QTimer::singleShot(0, &F, [&F, press, this, asked] {
        switch (press) {
          case TPress::Cancel: F.Button_CANCEL->click(); break;
          case TPress::CancelAll: F.Button_CancelAll->click(); break;
          case TPress::CreateIt: F.Button_CreateIt->click(); break;
          case TPress::Ok: F.Button_OK->click(); break;
          case TPress::Retry: F.Button_Retry->click(); break;
          case TPress::RetryAfterCopy:
            Env.Make(QStringLiteral("media/") + QFileInfo(asked).fileName());
            F.Button_Retry->click();
            break;
        }
      });
      return F.ShowModal();
    };
    EXPECT_EQ(Dlg.Execute(name, nullptr, step.CanCreate, true, true, true, false), step.Want);
    EXPECT_EQ(shown, step.Presses.size());
    const QString want = step.WantName ? QDir::cleanPath(Env.Root + QString::fromUtf8(step.WantName)) : asked;
    EXPECT_EQ(QDir::cleanPath(name), QDir::cleanPath(want));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingFile,
    testing::Values(
        TCase{"EmptyName", {{"", false, false, {}, false, nullptr}}},
        TCase{"NetworkPath", {{"//nohost/share/a.wav", false, false, {}, true, nullptr}}},
        TCase{"CancelledNameDuringLoadThenAskedAgain",
              {{"a.wav", true, false, {TPress::Cancel}, false, nullptr},
               {"a.wav", true, false, {}, false, nullptr},
               {"a.wav", false, false, {TPress::Cancel}, false, nullptr}}},
        TCase{"CancelAllSilencesTheExtensionForTheLoad",
              {{"x.jpg", true, false, {TPress::CancelAll}, false, nullptr},
               {"y.jpg", true, false, {}, false, nullptr},
               {"z.png", true, false, {TPress::Cancel}, false, nullptr},
               {"y.jpg", false, false, {TPress::Cancel}, false, nullptr}}},
        TCase{"CancelWithCreatableNameKeepsIt", {{"new.wav", false, true, {TPress::Cancel}, true, nullptr}}},
        TCase{"CancelWithMissingFolderRefuses", {{"gone/new.wav", false, true, {TPress::Cancel}, false, nullptr}}},
        TCase{"CreateIt", {{"gone/new.wav", false, true, {TPress::CreateIt}, true, nullptr}}},
        TCase{"RetryWithoutChangeAsksAgain", {{"b.wav", false, false, {TPress::Retry, TPress::Cancel}, false, nullptr}}},
        TCase{"RetryFindsTheFileInASearchPath",
              {{"b.wav", false, false, {TPress::RetryAfterCopy}, true, "media/b.wav"},
               // The correction is remembered: the same name now resolves without asking.
               {"b.wav", false, false, {}, true, "media/b.wav"}}}),
    [](const testing::TestParamInfo<TCase>& I) { return std::string(I.param.Title); });

// Guards against an "OK" that accepts a name that does not exist.
TEST(MissingFileButtons, OkOnlyForAnExistingFileAndCancelAllOnlyWhileLoading) {
  lvtest::TExplorerEnv env;
  TFileNotFoundDLG dlg;
  TForm_FileNotFoundDLG form(dlg);
  form.Edit_FileName->setText(env.Root + QStringLiteral("none.wav"));
  form.UpdateButtons();
  EXPECT_FALSE(form.Button_OK->isEnabled());
  EXPECT_FALSE(form.Button_CancelAll->isEnabled());
  form.Edit_FileName->setText(env.Make(QStringLiteral("there.wav")));
  EXPECT_TRUE(form.Button_OK->isEnabled());
  ProjectTransportHook().RaiseIsProjectLoading(true);
  form.UpdateButtons();
  EXPECT_TRUE(form.Button_CancelAll->isEnabled());
  ProjectTransportHook().RaiseIsProjectLoading(false);
}

// Guards against a second dialog over the open one (a loader asking again from inside).
TEST(MissingFileNesting, ANestedCallWhileShownAnswersFalse) {
  lvtest::TExplorerEnv env;
  TFileNotFoundDLG dlg;
  bool nested = true;
  dlg.ShowModal = [&](TForm_FileNotFoundDLG& F) {
    QString other = env.Root + QStringLiteral("other.wav");
    nested = dlg.Execute(other, nullptr, true, false, true, true, false);
    QTimer::singleShot(0, &F, [&F] { F.Button_CANCEL->click(); });
    return F.ShowModal();
  };
  QString name = env.Root + QStringLiteral("a.wav");
  EXPECT_FALSE(dlg.Execute(name, nullptr, false, false, true, true, false));
  EXPECT_FALSE(nested);
  EXPECT_TRUE(env.Logged(QStringLiteral("CANCELED: ")));
}

}  // namespace

namespace {

QStringList TwoMediaFilters() { return {QStringLiteral("media (*.mp4 *.ogg)"), QStringLiteral("Ogg (*.ogg)")}; }

// Guards against a missing video offering only its own ending, and against the media filters
// replacing a caller's filters for a file of another kind.
TEST(MissingFileMediaFilters, AMissingMediaFileGetsTheCatalogueFiltersOthersKeepTheirs) {
  lvtest::TExplorerEnv env;
  SetMediaFileDialogFiltersHook(&TwoMediaFilters);
  struct TOff {
    ~TOff() { SetMediaFileDialogFiltersHook(nullptr); }
  } off;
  const QStringList own{QStringLiteral("*.x (*.x)"), QStringLiteral("All files (*)")};
  struct TRow {
    const char* Name;
    QStringList Want;
  };
  for (const TRow& row : {TRow{"clip.mp4", TwoMediaFilters()}, TRow{"song.OGG", TwoMediaFilters()},
                          TRow{"picture.png", own}, TRow{"notes.txt", own}}) {
    SCOPED_TRACE(row.Name);
    TFileNotFoundDLG dlg;
    QFileDialog open;
    open.setNameFilters(own);
    QStringList offered;
    QString selected;
    dlg.ShowModal = [&](TForm_FileNotFoundDLG& F) {
      offered = F.OpenDialog->nameFilters();
      selected = F.OpenDialog->selectedNameFilter();
      return int(mrCancel);
    };
    QString name = env.Root + QString::fromUtf8(row.Name);
    EXPECT_FALSE(dlg.Execute(name, &open, false, false, true, true, false));
    EXPECT_EQ(offered, row.Want);
    EXPECT_EQ(selected, row.Want.constFirst());
  }
}

}  // namespace

namespace {

// Guards against "Select another file..." doing nothing for a caller with the program's own
// file dialog (the curve editor's): a Qt dialog with its title and filter opens, and its
// choice is the answer.
TEST(MissingFileOwnDialog, SelectAnotherFileOpensTheCallersDialogAndTakesTheChoice) {
  lvtest::TExplorerEnv env;
  const QString chosen = env.Make(QStringLiteral("other/Spare.CRV"));
  TQMTOpenDialog own;
  own.Title = QStringLiteral("Open a curve...");
  own.Filter = QStringLiteral("Curve files (*.CRV)|*.CRV");
  own.DefaultExt = QStringLiteral("CRV");
  TFileNotFoundDLG dlg;
  QString title;
  QStringList filters;
  dlg.ShowModal = [&](TForm_FileNotFoundDLG& F) {
    // Picks the file once the file dialog shows.
    auto* poll = new QTimer(&F);
    QObject::connect(poll, &QTimer::timeout, &F, [&, poll] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* open = qobject_cast<QFileDialog*>(w); open && open->isVisible()) {
          poll->stop();
          title = open->windowTitle();
          filters = open->nameFilters();
          // Typed as the operator would (selectFile leaves a focused name field alone).
          if (auto* typed = open->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) typed->setText(chosen);
          QMetaObject::invokeMethod(open, "accept");
          if (open->isVisible()) open->reject();  // the test fails below, without a hang
        }
    });
    poll->start(10);
    QTimer::singleShot(0, &F, [&F] { F.Button_SelectAnotherFile->click(); });
    return F.ShowModal();
  };
  QString name = env.Root + QStringLiteral("Fade1.CRV");
  EXPECT_TRUE(dlg.ExecuteWithOpenDialog(name, &own, true, false, true, true, false));
  EXPECT_EQ(title, own.Title);
  ASSERT_EQ(filters.size(), 1);
  EXPECT_TRUE(filters.constFirst().startsWith(QStringLiteral("Curve files (*.CRV)"))) << filters.constFirst().toStdString();
  EXPECT_EQ(QDir::cleanPath(name), QDir::cleanPath(chosen));
  EXPECT_EQ(QDir::cleanPath(own.FileName), QDir::cleanPath(chosen));
}

struct TReturnCase {
  const char* Title;
  bool FileExists;
  Qt::Key Key;
  Qt::KeyboardModifiers Modifiers;
  int Want;  // the window's modal result
};

class MissingFileReturn : public testing::TestWithParam<TReturnCase> {};

// Guards against Return doing nothing in this window (no QDialog, so Qt presses no default
// button), and against it accepting a name that does not exist.
TEST_P(MissingFileReturn, PressesTheDefaultOkWhenItIsEnabled) {
  const TReturnCase& c = GetParam();
  lvtest::TExplorerEnv env;
  TFileNotFoundDLG dlg;
  TForm_FileNotFoundDLG form(dlg);
  form.Edit_FileName->setText(c.FileExists ? env.Make(QStringLiteral("there.wav")) : env.Root + QStringLiteral("none.wav"));
  form.UpdateButtons();
  QKeyEvent press(QEvent::KeyPress, c.Key, c.Modifiers);
  // Sent to the name field: unused there, it reaches the window as a typed key does.
  QApplication::sendEvent(form.Edit_FileName, &press);
  EXPECT_EQ(form.ModalResult(), c.Want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingFileReturn,
    testing::Values(TReturnCase{"ReturnOnAnExistingFile", true, Qt::Key_Return, Qt::NoModifier, mrOk},
                    TReturnCase{"KeypadEnter", true, Qt::Key_Enter, Qt::KeypadModifier, mrOk},
                    TReturnCase{"ReturnOnAMissingFile", false, Qt::Key_Return, Qt::NoModifier, mrNone},
                    TReturnCase{"CtrlReturn", true, Qt::Key_Return, Qt::ControlModifier, mrNone}),
    [](const testing::TestParamInfo<TReturnCase>& I) { return std::string(I.param.Title); });

}  // namespace
