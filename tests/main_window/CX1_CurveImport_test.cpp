// The older generation's curve files: a wrong shift or block offset gives every imported show
// wrong fades; a short or missing file must be reported and write nothing from it.

#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "main_window/CX1_CurveImport.h"
#include "platform/Win32_Types.h"
#include "project/Curve_Manager.h"
#include "ui/Form_ORVDialog.h"
#include "ui/ORVDialogMessage.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every missing curve is created under the asked name, unless the search paths may answer and
// hold a namesake in Elsewhere (another show's curves).
class CreatingHooks final : public ICurveManagerHooks {
 public:
  // Records every question, so a test can count them. Returning F unchanged accepts the asked
  // path, and the curve is then created there.
  QString AskMissingFile(const QString& F, bool SearchTheFile) override {
    Asked << F;
    const QString namesake = Elsewhere + QFileInfo(F).fileName();
    if (SearchTheFile && !Elsewhere.isEmpty() && QFile::exists(namesake)) return namesake;
    return F;
  }
  QStringList Asked;
  // Empty switches the namesake search off. Otherwise it must end with a slash, because the file
  // name is appended directly.
  QString Elsewhere;
};

// The sum wraps at 256: FadeByte(4, 200) is 148 + 600 = 748, stored as 236. The factor 3 is odd,
// so the 256 positions of a curve all differ and a read shifted by even one byte shows up.
uint8_t FadeByte(int32_t N, int32_t P) { return static_cast<uint8_t>(N * 37 + P * 3); }

// Byte is a plain function pointer, so only a lambda without captures can be passed. A smaller
// Size cuts the end off and gives a short file.
QByteArray SourceFile(uint8_t (*Byte)(int32_t, int32_t), int32_t Size = CX1CurveFileSize) {
  QByteArray b(CX1CurveFileSize, char(0x5A));  // header and trailer must be ignored
  // Curve n starts (n - 1) * 256 bytes after the header, so curve 3 starts at 512.
  for (int32_t n = 1; n <= 9; ++n)
    for (int32_t p = 0; p < 256; ++p) b[CX1CurveHeaderSize + (n - 1) * 256 + p] = char(Byte(n, p));
  // The extremes sit in curve 1: 255 then 0 in each half.
  b[CX1CurveHeaderSize + 0] = char(255);
  b[CX1CurveHeaderSize + 1] = char(0);
  // Position 128 opens the second half, which feeds FlashDown: its 0 becomes the highest value
  // there and the 255 after it the lowest.
  b[CX1CurveHeaderSize + 128] = char(0);
  b[CX1CurveHeaderSize + 129] = char(255);
  return b.left(Size);
}

class CX1CurveImport : public ::testing::Test {
 protected:
  void SetUp() override {
    Src = lvtest::NewTempDir("cx1src") + "/";
    Dest = lvtest::NewTempDir("cx1dest") + "/";
    SetCurveManagerHooks(&Hooks);
    // Presses OK on every message box as it appears, so no test waits for a user, and keeps the
    // titles for checking.
    TORVDialogWithTimeOut::SetShownHook([this](TORVDialogWithTimeOut* Box) {
      Boxes << Box->windowTitle();
      Box->Press(IDOK);
    });
  }
  void TearDown() override {
    // The manager goes before the hooks are taken away, so it never outlives the object it asks.
    Manager.reset();
    TORVDialogWithTimeOut::SetShownHook(nullptr);
    SetCurveManagerHooks(nullptr);
  }
  // Runs an import with the dialog answered by OK. The project path is empty, so the folders are
  // the ones set here.
  bool Run() {
    TCX1_CurveImport_DLG dialog;
    dialog.SourcePath = Src;
    dialog.DestPath = Dest;
    dialog.ShowModal = [](TForm_CX1_CurveImport_DLG&) { return mrOk; };
    return TImportCX1Curves::Import(Manager.get(), dialog, QString());
  }
  TCurve* Curve(const QString& Name) { return Manager->Get_Curve(Dest + Name + ".CRV"); }
  // Looks at the disk and not at the manager, so asking about an absent curve cannot create it.
  bool Exists(const QString& Name) const { return QFile::exists(Dest + Name + ".CRV"); }

  QString Src, Dest;
  CreatingHooks Hooks;
  QStringList Boxes;
  std::unique_ptr<TGlobalCurveManager> Manager = std::make_unique<TGlobalCurveManager>();
};

// A byte shifted left by 23 fills bits 23 to 30 and leaves the sign bit clear. So 255 gives
// 2139095040, which is 8388607 below the largest value, and that is also the lowest FlashDown can
// reach.
TEST(CX1CurveValues, BytesShiftInto31BitFactorsAndFlashDownIsTheComplement) {
  EXPECT_EQ(TImportCX1Curves::FadeValue(255), 2139095040);
  EXPECT_EQ(TImportCX1Curves::FadeValue(0), 0);
  EXPECT_EQ(TImportCX1Curves::FadeValue(1), 8388608);
  EXPECT_EQ(TImportCX1Curves::FlashDownValue(0), 2147483647);
  EXPECT_EQ(TImportCX1Curves::FlashDownValue(255), 8388607);
}

TEST_F(CX1CurveImport, WritesAll27CurvesFromTheirBlocksAndASecondRunWritesTheSame) {
  ASSERT_TRUE(lvtest::WriteFile(Src + "ORV.BLE", SourceFile(&FadeByte)));
  ASSERT_TRUE(lvtest::WriteFile(Src + "ORV.BLI", SourceFile(&FadeByte)));
  // The second run meets curves that already exist: it must write the same values and ask nothing,
  // so the count stays at 27, nine each of Fade, FlashUp and FlashDown.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(Run());
    EXPECT_TRUE(Boxes.isEmpty());
    EXPECT_EQ(Hooks.Asked.size(), 27);  // asked once per new curve, never again
    EXPECT_TRUE(Manager->InitializeNewCurves);
    for (int n = 1; n <= 9; ++n) {
      SCOPED_TRACE(n);
      TCurve* fade = Curve(QString("Fade%1").arg(n));
      TCurve* up = Curve(QString("FlashUp%1").arg(n));
      TCurve* down = Curve(QString("FlashDown%1").arg(n));
      ASSERT_TRUE(fade && up && down);
      // Each 256-byte block is used twice: whole for Fade, and split into FlashUp from the first
      // 128 bytes and FlashDown from the last 128.
      ASSERT_EQ(fade->NumValues(), 256);
      ASSERT_EQ(up->NumValues(), 128);
      ASSERT_EQ(down->NumValues(), 128);
      const QByteArray src = SourceFile(&FadeByte).mid(CX1CurveHeaderSize + (n - 1) * 256, 256);
      for (int p = 0; p < 256; ++p) ASSERT_EQ(fade->GetValueAtPosition(p), int32_t(uint8_t(src[p])) << 23) << p;
      for (int p = 0; p < 128; ++p) {
        ASSERT_EQ(up->GetValueAtPosition(p), int32_t(uint8_t(src[p])) << 23) << p;
        // For curve 2 at position 0 the byte is 74 + 384 = 458, stored as 202, so the expected
        // value is 2147483647 - (202 << 23) = 452984831.
        ASSERT_EQ(down->GetValueAtPosition(p), 2147483647 - (int32_t(uint8_t(src[128 + p])) << 23)) << p;
      }
    }
  }
  // Literal numbers for the extremes, so these checks do not share the shift formula used in the
  // loops.
  EXPECT_EQ(Curve("Fade1")->GetValueAtPosition(0), 2139095040);
  EXPECT_EQ(Curve("FlashDown1")->GetValueAtPosition(0), 2147483647);
  EXPECT_EQ(Curve("FlashDown1")->GetValueAtPosition(1), 8388607);
}

// A second destination gets its own files; the first keeps what it was given.
TEST_F(CX1CurveImport, ASecondDestinationGetsItsOwnCurvesAndTheFirstKeepsItsValues) {
  ASSERT_TRUE(lvtest::WriteFile(Src + "ORV.BLE", SourceFile(&FadeByte)));
  ASSERT_TRUE(lvtest::WriteFile(Src + "ORV.BLI", SourceFile(&FadeByte)));
  ASSERT_TRUE(Run());
  const QString first = Dest;
  // Offers the first destination's files as namesakes. The import must ask without allowing a
  // search, or it would be handed those files and overwrite them.
  Hooks.Elsewhere = first;
  Dest = lvtest::NewTempDir("cx1dest2") + "/";
  // Every byte is now 3 except the extremes that SourceFile puts into curve 1, which is why Fade4
  // is compared below.
  ASSERT_TRUE(lvtest::WriteFile(Src + "ORV.BLE", SourceFile([](int32_t, int32_t) { return uint8_t(3); })));
  ASSERT_TRUE(Run());
  for (const char* name : {"Fade4", "FlashUp6", "FlashDown9"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(Exists(name));
  }
  EXPECT_EQ(Curve("Fade4")->GetValueAtPosition(200), 3 << 23);
  // The first destination must still hold 236 << 23, not the new 3 << 23.
  EXPECT_EQ(Manager->Get_Curve(first + "Fade4.CRV")->GetValueAtPosition(200), int32_t(FadeByte(4, 200)) << 23);
}

TEST_F(CX1CurveImport, ShortFadeFileIsReportedAndTheFlashCurvesStillCome) {
  // One missing byte is enough to refuse the whole fade file; no curve is made from the part that
  // could be read.
  ASSERT_TRUE(lvtest::WriteFile(Src + "ORV.BLE", SourceFile(&FadeByte, CX1CurveFileSize - 1)));
  ASSERT_TRUE(lvtest::WriteFile(Src + "ORV.BLI", SourceFile(&FadeByte)));
  lvtest::TLogCapture log;
  // The import still answers true because the other file gave its curves.
  EXPECT_TRUE(Run());
  EXPECT_EQ(Boxes, QStringList{"Caldrix1 Curve import error"});
  EXPECT_TRUE(log.Contains("ReadBuffer failed"));
  for (int n = 1; n <= 9; ++n) {
    EXPECT_FALSE(Exists(QString("Fade%1").arg(n)));
    EXPECT_TRUE(Exists(QString("FlashUp%1").arg(n)));
    EXPECT_TRUE(Exists(QString("FlashDown%1").arg(n)));
  }
}

TEST_F(CX1CurveImport, BothFilesMissingGiveFalseAndTwoMessages) {
  lvtest::TLogCapture log;
  EXPECT_FALSE(Run());
  EXPECT_EQ(Boxes.size(), 2);
  EXPECT_TRUE(log.Contains(Src + "ORV.BLE not found"));
  EXPECT_TRUE(log.Contains(Src + "ORV.BLI not found"));
  EXPECT_TRUE(Hooks.Asked.isEmpty());
  // The manager's switch must be on again after a failed import too, or curves created later would
  // be affected.
  EXPECT_TRUE(Manager->InitializeNewCurves);
}

TEST_F(CX1CurveImport, DialogStartsBesideTheProjectAndCancelImportsNothing) {
  // Written in lower case while the import looks for ORV.BLE, so the lookup must ignore case even
  // on a file system that does not.
  ASSERT_TRUE(lvtest::WriteFile(Src + "orv.ble", SourceFile(&FadeByte)));  // any spelling on disk
  TCX1_CurveImport_DLG dialog;
  QString shownDest;
  dialog.ShowModal = [&](TForm_CX1_CurveImport_DLG& F) {
    shownDest = F.Edit_DestPath->text();
    F.Edit_SourcePath->setText(Src + "ORV.BLE");  // a chosen file stands for its folder
    return mrCancel;
  };
  // The destination shown comes from the project file's folder: Dest + "show.ORVPRJ" gives Dest.
  EXPECT_FALSE(TImportCX1Curves::Import(Manager.get(), dialog, Dest + "show.ORVPRJ"));
  EXPECT_EQ(shownDest, Dest);
  EXPECT_TRUE(Hooks.Asked.isEmpty());
  EXPECT_TRUE(Manager->InitializeNewCurves);

  dialog.ShowModal = [&](TForm_CX1_CurveImport_DLG& F) {
    F.Edit_SourcePath->setText(Src + "ORV.BLE");
    return mrOk;
  };
  // No project path is given this time, so finding Fade9 in Dest shows that the dialog object kept
  // its destination from the cancelled call.
  EXPECT_TRUE(TImportCX1Curves::Import(Manager.get(), dialog, QString()));
  EXPECT_EQ(dialog.SourcePath, Src);
  EXPECT_TRUE(Exists("Fade9"));
  EXPECT_FALSE(Exists("FlashUp1"));
  EXPECT_EQ(Boxes.size(), 1);  // ORV.BLI not found
}

}  // namespace
