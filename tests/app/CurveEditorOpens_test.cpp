// Curve files named at the start reach the program's curve list and editor. Fault guarded: the
// program made no curve list and no curve editor, so curve files, the curves of fade, lamp and
// flash commands and the curve import found nothing ("No curve list to open").

#include "ProgramTestSupport.h"
#include "XvfbSupport.h"
#include "common/TestEnv.h"
#include "project/Curve_Manager.h"

#include <gtest/gtest.h>

namespace {

class CurveEditorOpens : public apptest::TXvfbProgram {};

TEST_F(CurveEditorOpens, ACurveNamedAtTheStartOpensInTheCurveList) {
  const QString curve = Home + QStringLiteral("/fall.CRV");
  {
    // The file is written here and closed with its list before the program starts.
    TGlobalCurveManager list;
    auto* c = new TCurve(&list, curve);
    c->BuildLinear(0, 100, CurveValueOne, 0);
  }
  ASSERT_TRUE(QFileInfo::exists(curve));
  QImage red(16, 16, QImage::Format_RGB32);
  red.fill(qRgb(255, 0, 0));
  const QString picture = Home + QStringLiteral("/red.png");
  ASSERT_TRUE(red.save(picture));
  const QString show = apptest::WritePictureShow(Home + QStringLiteral("/Curve.ORV_Project_lumaVISO_dedovodedada"), picture);
  ASSERT_FALSE(show.isEmpty());
  // The named files are taken in their order: once the project is open, the curve was handed on.
  ASSERT_NO_FATAL_FAILURE(StartProgram({curve, show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Created Curve-Editor")));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  EXPECT_FALSE(apptest::ReadUtf16(LogFile()).contains(QStringLiteral("No curve list to open")));
  EXPECT_FALSE(apptest::ReadUtf16(LogFile()).contains(QStringLiteral("Hook slot not installed")));
  Terminate();
}

}  // namespace
