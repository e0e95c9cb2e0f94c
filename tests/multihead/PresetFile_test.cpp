// The preset file: what a save writes and a load reads back, the defaults a missing key takes,
// files that are cut off or garbled, and a save that cannot write must not report success.

#include "MultiheadTestSupport.h"

#include "common/LogCapture.h"
#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"

#include <QFile>

using namespace mhtest;

namespace {

// Writes presets to files in the test's folder, reads them back and checks the raw text, the
// loaded values or the refusal. Sample builds the shared three-head preset, Save turns it into
// sections of keys, and Text returns those bytes as UTF-8, so the file format is pinned apart from
// the reader. A second TPreset then loads the same file and is compared through SameDataAs. Tests
// that expect a refusal also look at the log or at what is left on disk.
class PresetFile : public PresetTest {
 protected:
  // Head 1 gets values the other two heads don't have, so a head section written or read under the
  // wrong index shows up in the comparison.
  std::unique_ptr<TPreset> Sample() {
    auto p = MakeLayout(pmLeftToRight, 3, 1.25f, 3.5f, true, true);
    p->SetName(QStringLiteral("Wall"));
    p->SetDescriptionText({QStringLiteral("a"), QStringLiteral("b")});
    p->SetStereo3D_EyeSeparation_NvAPI(0.05f);
    TQMT_SingleAdapterPresentationConfiguration* h = p->GetAdapterConfig(1);
    h->HeadDescription = QStringLiteral("Middle");
    h->WarpEnabled = true;
    h->WarpName = QStringLiteral("Warp H1");
    h->SoftedgeMaskWarpEnabled[vsaTop] = true;
    h->ColorManagement.Contrast_G = 0.75f;
    h->EyeType = etStereo3DRightEye;
    // Loading gives every empty mask-warp name its default, so a preset compares equal to its
    // file once its names are filled.
    for (int i = 0; i < 3; ++i)
      for (int a = vsaLeft; a <= vsaBottom; ++a)
        p->GetAdapterConfig(i)->SoftedgeMaskWarpName[a] = QStringLiteral("Mask H%1_%2").arg(i).arg(a);
    return p;
  }
  QString Text(const QString& File) { return QString::fromUtf8(lvtest::ReadFile(File)); }
};

TEST_F(PresetFile, SavedPresetLoadsBackAsTheSameData) {
  auto p = Sample();
  const QString file = Folder + QStringLiteral("wall.ORV_MultiHeadPreset");
  ASSERT_TRUE(p->Save(file, true));
  const QString text = Text(file);
  EXPECT_TRUE(text.contains(QStringLiteral("[MAPCP_GlobalSettings]")));
  // 0.05f widened to double is 0.05000000074505806, which 15 significant digits round to the text
  // here. The line break in front ties the match to the start of a key, and the one behind it to
  // the end of the number.
  EXPECT_TRUE(text.contains(QStringLiteral("\nStereo3D_EyeSeparation_NvAP=0.0500000007450581\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\nAspectratio_Head=1.25\n")));
  // The description lines are joined into one value by the characters 0x0C and 0x0B. The literal
  // is split before the b because b is a hex digit: in one piece the escape would be read as
  // \x0bb.
  EXPECT_TRUE(text.contains(QStringLiteral("\nDescription=a\x0c\x0b" "b\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\nDrawSoftedgeMasks=1\n")));
  // Head sections count from zero, so number 2 is the third and last head.
  EXPECT_TRUE(text.contains(QStringLiteral("[AdapterSettings2]")));

  TPreset back(nullptr);
  back.Load(file, true);
  EXPECT_TRUE(back.SameDataAs(p.get()));
  // These two values are checked on their own, so a comparison that overlooked them could not hide
  // a loss.
  EXPECT_EQ(back.GetDescription(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
  EXPECT_EQ(back.GetAdapterConfig(1)->EyeType, etStereo3DRightEye);
}

TEST_F(PresetFile, FloatsAreSinglesWidenedToFifteenDigits) {
  TPreset p(nullptr);
  const QString file = Folder + QStringLiteral("f.ORV_MultiHeadPreset");
  ASSERT_TRUE(p.Save(file, true));
  // A fresh preset holds 4/3 as a float, 1.3333333730697632. The file shows this widened value,
  // not 1.33333333333333, so the reader gets the same float back.
  EXPECT_TRUE(Text(file).contains(QStringLiteral("\nAspectratio_Screen=1.33333337306976\n")));
}

// Two rules meet here: a missing number leaves the value the preset already had, while a missing
// or empty name is filled with a default. The head ratio is set to 2.0 before loading to tell
// "kept" from "reset".
TEST_F(PresetFile, MissingKeysKeepValuesAndTakeTheirDefaults) {
  const QString file = Folder + QStringLiteral("m.ORV_MultiHeadPreset");
  ASSERT_TRUE(lvtest::WriteFile(file,
                                "[MAPCP_GlobalSettings]\nName=Sparse\nAdaptersCount=4\n"
                                "[AdapterSettings3]\nSoftedgeMask_Name_Left=\nWARP_Name=Mine\n"));
  TPreset p(nullptr);
  p.SetAspectratio_Head(2.0f);
  p.Load(file, true);
  EXPECT_EQ(p.GetName(), QStringLiteral("Sparse"));
  ASSERT_EQ(p.GetAdaptersCount(), 4);
  EXPECT_FLOAT_EQ(p.FAspectratio_Head, 2.0f);
  const TQMT_SingleAdapterPresentationConfiguration* h = p.GetAdapterConfig(3);
  // The key is in the file but empty, and still ends as "Default". An empty name thus counts as a
  // missing one.
  EXPECT_EQ(h->SoftedgeMaskName[vsaLeft], QStringLiteral("Default"));
  // The default mask-warp name is built from the head index and the side, here head 3 and top.
  EXPECT_EQ(h->SoftedgeMaskWarpName[vsaTop], QStringLiteral("Mask H3_Top"));
  EXPECT_EQ(h->WarpName, QStringLiteral("Mine"));

  ASSERT_TRUE(lvtest::WriteFile(file, "[MAPCP_GlobalSettings]\nName=NoCount\n"));
  p.Load(file, true);
  // The head count does not follow the keep rule: the preset had four heads from the first load,
  // and a file without AdaptersCount brings it down to 1.
  EXPECT_EQ(p.GetAdaptersCount(), 1);
}

TEST_F(PresetFile, GarbledValuesAreLoggedAndKeepThePresetsValues) {
  const QString file = Folder + QStringLiteral("g.ORV_MultiHeadPreset");
  TPreset p(nullptr);
  p.SetAdaptersCount(2);
  p.SetAspectratio_Head(2.0f);
  const struct {
    const char* Bytes;
    // Expected count after loading onto two heads. A count that is there but unreadable ("zwei")
    // keeps the 2. The last entry offers no AdaptersCount, so the count falls to 1.
    int Heads;
  } cases[] = {
      {"[MAPCP_GlobalSettings]\nAdaptersCount=zwei\nAspectratio_Head=1,5x\nMode=\n", 2},
      {"[MAPCP_GlobalSettings]\nAdaptersCount=2\nAspectratio_He", 2},
      {"\xff\xfe\x00[[[=\n\x01\x02\n[AdapterSettings0\nBlackHead=maybe\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    ASSERT_TRUE(lvtest::WriteFile(file, QByteArray(c.Bytes)));
    lvtest::TLogCapture log;
    // Set again for each entry, so the result does not depend on what the load before it left
    // behind.
    p.SetAdaptersCount(2);
    p.Load(file, true);
    EXPECT_EQ(p.GetAdaptersCount(), c.Heads);
    EXPECT_FLOAT_EQ(p.FAspectratio_Head, 2.0f);
    EXPECT_EQ(p.FMode, pmDirect);
  }
  ASSERT_TRUE(lvtest::WriteFile(file, "[MAPCP_GlobalSettings]\nAspectratio_Head=abc\n"));
  lvtest::TLogCapture log;
  p.Load(file, true);
  // The message names the key and the rejected text, so the bad line can be found in the file.
  EXPECT_TRUE(log.Contains(QStringLiteral("Aspectratio_Head=abc is no valid value, kept")));
}

TEST_F(PresetFile, SaveToAnUnwritablePlaceFailsAndKeepsTheOldFile) {
  auto p = Sample();
  ASSERT_TRUE(lvtest::WriteFile(Folder + QStringLiteral("plain"), "x"));
  lvtest::TLogCapture log;
  // "plain" is an ordinary file, so no path can exist below it and the save has to fail.
  EXPECT_FALSE(p->Save(Folder + QStringLiteral("plain/sub.ORV_MultiHeadPreset"), true));
  EXPECT_TRUE(log.Contains(QStringLiteral("FAILED")));
  EXPECT_FALSE(log.Contains(QStringLiteral(" OK")));
  // A file whose folder takes no new files (a side file cannot be made there).
  const QString kept = QStringLiteral("/proc/self/comm");
  // This is a Linux process entry that can be read and even written in place, but its folder takes
  // no new files. Unchanged bytes therefore also show that Save did not fall back to writing over
  // the target directly.
  const QByteArray before = lvtest::ReadFile(kept);
  EXPECT_FALSE(p->Save(kept, true));
  EXPECT_EQ(lvtest::ReadFile(kept), before);
}

// Saving with fewer heads rewrites the file without removing sections it no longer needs. After
// four heads and then two, section 3 is still there, and Load must go by AdaptersCount=2, not by
// the sections it finds.
TEST_F(PresetFile, FewerHeadsLeaveTheOldHeadSectionsUnread) {
  auto p = Sample();
  p->SetAdaptersCount(4);
  const QString file = Folder + QStringLiteral("h.ORV_MultiHeadPreset");
  ASSERT_TRUE(p->Save(file, true));
  p->SetAdaptersCount(2);
  ASSERT_TRUE(p->Save(file, true));
  EXPECT_TRUE(Text(file).contains(QStringLiteral("[AdapterSettings3]")));
  TPreset back(nullptr);
  back.Load(file, true);
  EXPECT_EQ(back.GetAdaptersCount(), 2);
}

TEST_F(PresetFile, ComparisonIgnoresTheCaseOfTextsButNotOneColourValue) {
  auto a = Sample();
  TPreset b(nullptr);
  b.CopyDataFrom(a.get(), true, false);
  b.GetAdapterConfig(0)->SoftedgeMaskName[vsaRight] = QStringLiteral("DEFAULT");
  EXPECT_TRUE(b.SameDataAs(a.get()));
  // Client mode describes where a preset came from, not its layout data, so a difference in it
  // alone still compares equal.
  b.FORVLANClientMode = !a->FORVLANClientMode;
  EXPECT_TRUE(b.SameDataAs(a.get()));
  // The change sits in the last head, so a comparison that stopped at an earlier one would miss
  // it.
  b.GetAdapterConfig(2)->ColorManagement.GammaCorrectionFactor_B = 1.01f;
  EXPECT_FALSE(b.SameDataAs(a.get()));
  EXPECT_FALSE(b.SameDataAs(nullptr));
}

TEST_F(PresetFile, ReadOnlyAndNoUpdatePresetsAreNeitherLoadedNorSaved) {
  auto source = Sample();
  const QString file = Folder + QStringLiteral("r.ORV_MultiHeadPreset");
  ASSERT_TRUE(source->Save(file, true));
  TPreset builtIn(nullptr);
  builtIn.SetReadOnly(true);
  builtIn.Load(file, false);
  // The file holds three heads. The count of a fresh preset, 1, shows that nothing was read.
  EXPECT_EQ(builtIn.GetAdaptersCount(), 1);
  // Passing true as the second argument does not override the read-only flag, nor FNoUpdateMode
  // further down.
  EXPECT_FALSE(builtIn.Save(Folder + QStringLiteral("r2.ORV_MultiHeadPreset"), true));
  source->FNoUpdateMode = true;
  EXPECT_FALSE(source->Save(Folder + QStringLiteral("r3.ORV_MultiHeadPreset"), true));
  EXPECT_FALSE(QFile::exists(Folder + QStringLiteral("r3.ORV_MultiHeadPreset")));
}

TEST_F(PresetFile, SavingUnderAUserNameDropsTheProgramPrefix) {
  const QString source = Folder + QStringLiteral("in.ORV_MultiHeadPreset");
  ASSERT_TRUE(lvtest::WriteFile(source, "[MAPCP_GlobalSettings]\nName=ORV Wall\n"));
  TPreset p(nullptr);
  p.Load(source, true);
  ASSERT_EQ(p.GetName(), QStringLiteral("ORV Wall"));
  // With an empty file name, Save derives the path from the preset's name. The "ORV " prefix is
  // taken off first, and the name in memory changes along with the file, from "ORV Wall" to
  // "Wall".
  ASSERT_TRUE(p.Save(QString(), true));
  EXPECT_EQ(p.GetName(), QStringLiteral("Wall"));
  EXPECT_TRUE(QFile::exists(Folder + QStringLiteral("Wall.ORV_MultiHeadPreset")));
}

TEST_F(PresetFile, ARenamedPresetAsksBeforeOverwritingOnce) {
  const QString file = Folder + QStringLiteral("o.ORV_MultiHeadPreset");
  ASSERT_TRUE(lvtest::WriteFile(file, "[MAPCP_GlobalSettings]\nName=Old\n"));
  TPreset p(nullptr);
  p.SetName(QStringLiteral("First"));
  // The second call replaces a name that is already there, which makes this a rename and not a
  // first naming.
  p.SetName(QStringLiteral("Second"));
  int asked = 0;
  int answer = IDNO;
  // The hook presses the button as soon as the box is shown, so Save gets its answer without a
  // user. It holds references to asked and answer: changing answer later changes the next reply,
  // and the hook has to be removed before these locals go away.
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* box) {
    ++asked;
    box->Press(answer);
  });
  // Answering No makes Save return false with the old file intact, and the question stays due for
  // the next attempt.
  EXPECT_FALSE(p.Save(file, false));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(Text(file).contains(QStringLiteral("Name=Old")));
  answer = IDYES;
  EXPECT_TRUE(p.Save(file, false));
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(p.Save(file, false));  // the flag went with the first save
  EXPECT_EQ(asked, 2);
  TORVDialogWithTimeOut::SetShownHook(nullptr);
  EXPECT_TRUE(Text(file).contains(QStringLiteral("Name=Second")));
}

}  // namespace
