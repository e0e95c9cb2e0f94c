// The file dialogs' "caption|patterns|..." list in Qt's form: each caption with its patterns once,
// space-separated as Qt reads them, also when the caption already shows them. Fault guarded:
// "Curve files (*.CRV)|*.CRV" became "Curve files (*.CRV) (*.CRV)".

#include "ui/QMT_Components.h"

#include <gtest/gtest.h>

#include <QFileDialog>

namespace {

struct TFilterCase {
  const char* Name;
  const char* Filter;
  const char* Qt;
};

class FileDialogFilter : public ::testing::TestWithParam<TFilterCase> {};

TEST_P(FileDialogFilter, GivesEachCaptionItsPatternsOnce) {
  EXPECT_EQ(TQMTOpenDialog::QtFilter(QString::fromUtf8(GetParam().Filter)).toStdString(), GetParam().Qt);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, FileDialogFilter,
    ::testing::Values(
        TFilterCase{"PlainCaption", "Text files|*.txt|All|*.*", "Text files (*.txt);;All (*.*)"},
        TFilterCase{"CaptionShowsItsPattern", "Curve files (*.CRV)|*.CRV", "Curve files (*.CRV)"},
        TFilterCase{"CaptionShowsSeveralInAnotherOrder", "Pictures (*.jpg;*.png)|*.png;*.jpg",
                    "Pictures (*.png *.jpg)"},
        TFilterCase{"SeveralPatternsJoinedBySpaces", "Pictures|*.png;*.jpg|All files|*",
                    "Pictures (*.png *.jpg);;All files (*)"},
        // Not the patterns (no star, another case, only some): Qt reads the last parentheses.
        TFilterCase{"CaptionNamesTheEndingOnly", "Preset (.ORV_Warp)|*.ORV_Warp",
                    "Preset (.ORV_Warp) (*.ORV_Warp)"},
        TFilterCase{"AnotherCaseIsAnotherPattern", "Curve files (*.crv)|*.CRV", "Curve files (*.crv) (*.CRV)"},
        TFilterCase{"OnlySomeOfThePatterns", "Pictures (*.png)|*.png;*.jpg", "Pictures (*.png) (*.png *.jpg)"},
        TFilterCase{"EmptyAndUnpaired", "Lonely caption", ""}),
    [](const ::testing::TestParamInfo<TFilterCase>& Info) { return std::string(Info.param.Name); });

TEST(FileDialogFilterSetUp, TheDialogListsEachFilterOnceAndSelectsTheIndexed) {
  TQMTOpenDialog open;
  open.Filter = QStringLiteral("Curve files (*.CRV)|*.CRV|All files|*");
  open.FilterIndex = 2;
  QFileDialog dialog;
  open.SetUp(dialog);
  EXPECT_EQ(dialog.nameFilters(), QStringList({QStringLiteral("Curve files (*.CRV)"), QStringLiteral("All files (*)")}));
  EXPECT_EQ(dialog.selectedNameFilter(), QStringLiteral("All files (*)"));
}

// The wave export's destination: an open dialog without "file must exist" took existing files
// only, so a new name in an empty folder was refused.
TEST(FileDialogFilterSetUp, OnlyFileMustExistAsksForAnExistingFile) {
  const struct {
    uint32_t Options;
    QFileDialog::FileMode Mode;
  } rows[] = {{ofPathMustExist | ofFileMustExist, QFileDialog::ExistingFile},
              {ofPathMustExist, QFileDialog::AnyFile},
              {ofPathMustExist | ofAllowMultiSelect, QFileDialog::ExistingFiles}};
  for (const auto& r : rows) {
    TQMTOpenDialog open(nullptr, r.Options);
    QFileDialog dialog;
    open.SetUp(dialog);
    EXPECT_EQ(dialog.fileMode(), r.Mode) << r.Options;
  }
}

}  // namespace
