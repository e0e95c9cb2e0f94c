// The preset manager: its list of built-in and user presets, the current preset of a fresh
// folder, the rendered preset of a heads-to-show list, and what it refuses to save.

#include "MultiheadTestSupport.h"

#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"

#include "platform/Win32_Types.h"
#include "ui/ORVDialogMessage.h"

#include <QFile>

using namespace mhtest;

namespace {

using TManager = TQMT_MultiAdapterPresentationConfiguration_Preset_Manager;

// Runs preset managers on the test's folder and checks the list they build, the current preset
// they restore and the rendered preset made from it. The list holds the built-ins first and then
// the user files found when it is built, so files meant to be listed are written before the
// manager is created. GetCurrentPreset is the preset being edited, CurrentPresetPTR leads to the
// list entry of that name if there is one, and GetCurrentPreset_Rendered applies the choice of
// heads. The current preset is carried to the next manager by a file of its own.
class PresetManager : public PresetTest {};

// The order is part of the contract: the tests below fetch built-ins by their index here, and the
// first user preset follows at 14. A new entry in the middle would shift them.
const char* const kBuiltIns[14] = {
    "ORV 2-heads: Clone",
    "ORV 2-heads: Softedge Automatic",
    "ORV 2-heads: Softedge Automatic Inverse",
    "ORV 2-heads: Softedge 16:9",
    "ORV 2-heads: Softedge 2:1",
    "ORV 3-heads: Softedge Automatic",
    "ORV 3-heads: Softedge 3:1",
    "ORV 2-heads: Hardedge Left and right",
    "ORV 2-heads: Hardedge top and bottom",
    "ORV 3-heads: Hardedge left, center, right",
    "ORV 3-heads: Hardedge top, center, bottom",
    "ORV 2-heads: 3D-Stereo parallel",
    "ORV 3D-Vision Stereo",
    "ORV VR (Alpha)",
};

TEST_F(PresetManager, ListsTheBuiltInsFirstThenUserFilesButNoCurrentFiles) {
  ASSERT_TRUE(lvtest::WriteFile(Folder + QStringLiteral("Wall.ORV_MultiHeadPreset"),
                                "[MAPCP_GlobalSettings]\nName=Wall\nAdaptersCount=4\n"));
  ASSERT_TRUE(lvtest::WriteFile(Folder + QStringLiteral("My Current setup.ORV_MultiHeadPreset"),
                                "[MAPCP_GlobalSettings]\nName=Hidden\n"));
  TManager m(nullptr, false);
  // 14 built-ins and "Wall". The second file is left out because its name contains "Current",
  // which marks files that hold a manager's current preset.
  ASSERT_EQ(m.GetPresetsCount(), 15);
  for (int i = 0; i < 14; ++i) {
    EXPECT_EQ(m.GetPresets(i)->GetName(), QString::fromUtf8(kBuiltIns[i]));
    EXPECT_TRUE(m.GetPresets(i)->ReadOnly());
  }
  EXPECT_EQ(m.GetPresets(14)->GetName(), QStringLiteral("Wall"));
  EXPECT_EQ(m.GetPresets(14)->GetAdaptersCount(), 4);
  // An index just past the end gives null instead of failing.
  EXPECT_EQ(m.GetPresets(15), nullptr);

  // Starts at a value that is not the answer, so the 0 below proves that ExistsPreset wrote it.
  // The lower-case name also shows that the case is ignored.
  int index = 7;
  EXPECT_TRUE(m.ExistsPreset(QStringLiteral("orv 2-heads: clone"), &index));
  EXPECT_EQ(index, 0);
  ASSERT_TRUE(lvtest::WriteFile(Folder + QStringLiteral("Unlisted.ORV_MultiHeadPreset"), "[x]\n"));
  QString file;
  // The file was made after the list was built, so it is found on disk alone. The prefix is taken
  // off for the file name, the index becomes -1 for "not in the list", and the path comes back
  // through the third argument.
  EXPECT_TRUE(m.ExistsPreset(QStringLiteral("ORV Unlisted"), &index, &file));
  EXPECT_EQ(index, -1);
  EXPECT_EQ(file, Folder + QStringLiteral("Unlisted.ORV_MultiHeadPreset"));
  EXPECT_FALSE(m.ExistsPreset(QStringLiteral("ORV Nothing"), &index));
}

TEST_F(PresetManager, BuiltInLayoutsAreComputed) {
  TManager m(nullptr, false);
  TPreset* softedge = m.GetPresets(5);  // 3 heads, picture from the project (here 4:3 heads, 4:3 picture)
  EXPECT_EQ(softedge->GetAdaptersCount(), 3);
  EXPECT_EQ(softedge->FMode, pmLeftToRight);
  EXPECT_EQ(softedge->GetViewportAdjustment(0), vaRightCentered);
  // Entry 3 has 16:9 in its name and keeps that ratio, whereas entry 5 takes the picture of the
  // project.
  TPreset* fixed = m.GetPresets(3);
  EXPECT_FLOAT_EQ(fixed->FAspectratio_Preset, float(16.0 / 9.0));
  EXPECT_GT(fixed->GetAdapterConfig(1)->Offset_ViewPlanePosition.x, 0.0f);
  TPreset* stereo = m.GetPresets(11);
  // Entry 11 is the parallel stereo pair: the camera of head 0 moves 0.03 to the negative side,
  // and head 1 shows the right eye.
  EXPECT_FLOAT_EQ(stereo->GetOffset_CamPosition(0).x, -0.03f);
  EXPECT_EQ(stereo->GetEyeType(1), etStereo3DRightEye);
  TPreset* vr = m.GetPresets(13);
  EXPECT_TRUE(vr->FVR_Enabled);
  EXPECT_FALSE(vr->FStereo3D_Use_NVidia3DVision_EyeSettings);
  EXPECT_EQ(m.GetPresets(10)->GetViewportAdjustment(2), vaCenteredBottom);
}

TEST_F(PresetManager, AFreshFolderMakesTheTwoHeadSoftedgePresetCurrentAndRendered) {
  TManager m(nullptr, true);
  EXPECT_EQ(m.GetCurrentPreset()->GetName(), QStringLiteral("ORV 2-heads: Softedge Automatic"));
  // The pointer is the list entry itself and not a copy, since the current name matches entry 1.
  EXPECT_EQ(m.CurrentPresetPTR(), m.GetPresets(1));
  EXPECT_EQ(m.GetCurrentPreset_Rendered()->GetAdaptersCount(), 2);
  // Without a choice of heads the description reads "All" and the rendered preset has as many
  // heads as the current one.
  EXPECT_EQ(m.CurrentHeadsToShowDescription(), QStringLiteral("All"));
  EXPECT_EQ(m.CurrentFileName(), Folder + QStringLiteral("Current.ORV_MultiHeadPreset"));
}

TEST_F(PresetManager, TheCurrentPresetSurvivesARestart) {
  {
    TManager m(nullptr, true);
    // Entry 6 differs from the default of a fresh folder, entry 1, so finding it again cannot be a
    // fallback.
    m.SetCurrentPreset(m.GetPresets(6));
  }
  EXPECT_TRUE(QFile::exists(Folder + QStringLiteral("Current.ORV_MultiHeadPreset")));
  TManager again(nullptr, true);
  EXPECT_EQ(again.GetCurrentPreset()->GetName(), QStringLiteral("ORV 3-heads: Softedge 3:1"));
  EXPECT_EQ(again.GetCurrentPreset()->GetAdaptersCount(), 3);
}

TEST_F(PresetManager, ACurrentPresetNoListEntryNamesIsDrawnAsLoaded) {
  ASSERT_TRUE(lvtest::WriteFile(Folder + QStringLiteral("Current.ORV_MultiHeadPreset"),
                                "[MAPCP_GlobalSettings]\nName=Gone meanwhile\nAdaptersCount=5\n"));
  TManager m(nullptr, true);
  EXPECT_EQ(m.GetCurrentPreset()->GetName(), QStringLiteral("Gone meanwhile"));
  // The name is in no list entry, so the five heads can come just from the loaded file.
  // CurrentPresetPTR then falls back to the current preset itself and does not return null.
  EXPECT_EQ(m.GetCurrentPreset_Rendered()->GetAdaptersCount(), 5);
  EXPECT_EQ(m.CurrentPresetPTR(), m.GetCurrentPreset());
}

TEST_F(PresetManager, HeadsToShowPickClampedHeadsOfTheCurrentPreset) {
  TManager m(nullptr, true);
  m.SetCurrentPreset(m.GetPresets(6));  // 3 heads side by side
  m.SetCurrentHeadsToShowCount(2);
  m.SetCurrentHeadToShow(0, 2);
  // The preset has heads 0 to 2, so a request for head 5 is drawn as head 2. The request itself is
  // stored unclamped, as the description "2,5" and GetCurrentHeadToShow show further down.
  m.SetCurrentHeadToShow(1, 5);
  TPreset* rendered = m.GetCurrentPreset_Rendered();
  ASSERT_EQ(rendered->GetAdaptersCount(), 2);
  EXPECT_EQ(rendered->GetAdapterConfig(0)->HeadID, 2);
  EXPECT_EQ(rendered->GetAdapterConfig(1)->HeadID, 2);
  // A picked head keeps the place it has in the full layout; it is not centred again for the
  // smaller count.
  EXPECT_FLOAT_EQ(rendered->GetAdapterConfig(1)->Offset_ViewPlanePosition.x,
                  m.GetCurrentPreset()->GetAdapterConfig(2)->Offset_ViewPlanePosition.x);
  // A preset made of picked heads must not be computed anew, which would spread its two heads like
  // a line of two. The same flag makes Save refuse it.
  EXPECT_TRUE(rendered->FNoUpdateMode);
  EXPECT_EQ(m.CurrentHeadsToShowDescription(), QStringLiteral("2,5"));
  EXPECT_EQ(m.GetCurrentHeadToShow(1), 5);
  // Two heads are chosen, so asking for a third gives -1.
  EXPECT_EQ(m.GetCurrentHeadToShow(2), -1);

  // A negative count becomes 0, which means "All": the three heads are back and the rendered
  // preset may be computed again.
  m.SetCurrentHeadsToShowCount(-3);
  EXPECT_EQ(m.CurrentHeadsToShowCount(), 0);
  EXPECT_EQ(m.CurrentHeadsToShowDescription(), QStringLiteral("All"));
  EXPECT_EQ(m.GetCurrentPreset_Rendered()->GetAdaptersCount(), 3);
  EXPECT_FALSE(m.GetCurrentPreset_Rendered()->FNoUpdateMode);

  m.GetCurrentPreset()->FORVLANClientMode = true;
  // In client mode the heads come from the server, so a local choice is ignored and the count
  // stays 0.
  m.SetCurrentHeadsToShowCount(2);
  EXPECT_EQ(m.CurrentHeadsToShowCount(), 0);
}

TEST_F(PresetManager, SavesNothingForClientLayoutsUnlessForced) {
  TManager m(nullptr, true);
  TPreset* current = m.GetCurrentPreset();
  current->SetName(QStringLiteral("Client wall"));
  current->FORVLANClientMode = true;
  // The first argument is the force flag. Without it a client layout leaves no file under its
  // name; with it, below, the file is written.
  m.SaveCurrentPreset(false, true, true);
  EXPECT_FALSE(QFile::exists(Folder + QStringLiteral("Client wall.ORV_MultiHeadPreset")));
  m.SaveCurrentPreset(true, false, true);
  EXPECT_TRUE(QFile::exists(Folder + QStringLiteral("Client wall.ORV_MultiHeadPreset")));
  EXPECT_EQ(m.GetPresetsCount(), 15);  // the saved file joins the list
}

// Saving both files under a new name that another preset's file has asks before that file is
// written over (the current file written first must not count as saved under the new name).
TEST_F(PresetManager, SavingBothFilesUnderAnExistingNameAsksFirst) {
  TManager m(nullptr, true);
  const QString file = Folder + QStringLiteral("Wall.ORV_MultiHeadPreset");
  // Written after the manager was built, so "Wall" is on disk but not yet in the list, and the
  // question has to come from the file itself.
  ASSERT_TRUE(lvtest::WriteFile(file, "[MAPCP_GlobalSettings]\nName=Wall\nAdaptersCount=4\n"));
  // The four heads are what tells the other preset's file from ours, so the current preset must
  // have a different count.
  ASSERT_NE(m.GetCurrentPreset()->GetAdaptersCount(), 4);
  // Loading it rewrites the file in the reader's layout: the other preset is told by its four heads.
  const auto other = [&] { return lvtest::ReadFile(file).contains("AdaptersCount=4"); };
  int asked = 0;
  int answer = IDNO;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* box) {
    ++asked;
    EXPECT_EQ(box->windowTitle(), QStringLiteral("File already exists"));
    box->Press(answer);
  });
  m.GetCurrentPreset()->SetName(QStringLiteral("Wall"));
  m.SaveCurrentPreset(false, true, true);
  // One question although two files are involved: the current file is written without asking, even
  // when the answer for the named file is No.
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(other());
  EXPECT_TRUE(QFile::exists(m.CurrentFileName()));
  answer = IDYES;
  m.SaveCurrentPreset(false, true, true);
  TORVDialogWithTimeOut::SetShownHook(nullptr);
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(other());
  // Saved under its name once, the next save writes without asking.
  m.SaveCurrentPreset(false, true, true);
  EXPECT_EQ(asked, 2);
}

TEST_F(PresetManager, DeletingTheCurrentPresetsFileRebuildsTheList) {
  TManager m(nullptr, true);
  // Renaming gives the current preset a user name, so the forced save below creates entry 15, and
  // deleting it brings the list back to the 14 built-ins.
  TPreset* current = m.GetCurrentPreset();
  current->SetName(QStringLiteral("Gone"));
  m.SaveCurrentPreset(true, false, true);
  ASSERT_EQ(m.GetPresetsCount(), 15);
  // Read before the deletion: a higher tag afterwards tells users of the list that their entries
  // are out of date.
  const int tag = m.LastChangeTAG();
  m.DeleteCurrentPreset();
  EXPECT_FALSE(QFile::exists(Folder + QStringLiteral("Gone.ORV_MultiHeadPreset")));
  EXPECT_EQ(m.GetPresetsCount(), 14);
  EXPECT_GT(m.LastChangeTAG(), tag);
}

TEST_F(PresetManager, DeletingAPresetAsksFirst) {
  TManager m(nullptr, true);
  const QString file = Folder + QStringLiteral("Old wall.ORV_MultiHeadPreset");
  ASSERT_TRUE(lvtest::WriteFile(file, "[MAPCP_GlobalSettings]\nName=Old wall\n"));
  // Empty until a box is shown, so the title check below also proves that the question was asked.
  QString question;
  int answer = IDNO;
  TORVDialogWithTimeOut::SetShownHook([&](TORVDialogWithTimeOut* box) {
    question = box->windowTitle();
    box->Press(answer);
  });
  // The preset is found by name through its file, which was written after the manager had built
  // its list. With No as the answer the file stays.
  m.DeletePreset(QStringLiteral("Old wall"));
  EXPECT_EQ(question, QStringLiteral("Confirm delete..."));
  EXPECT_TRUE(QFile::exists(file));
  answer = IDYES;
  const int tag = m.LastChangeTAG();
  m.DeletePreset(QStringLiteral("Old wall"));
  TORVDialogWithTimeOut::SetShownHook(nullptr);
  EXPECT_FALSE(QFile::exists(file));
  EXPECT_GT(m.LastChangeTAG(), tag);
}

TEST_F(PresetManager, TheCurrentFileKeepsTheProgramPrefixAndServerLayoutsStayOutOfIt) {
  TManager m(nullptr, true);
  TPreset* current = m.GetCurrentPreset();
  // Saving to the current file's own path keeps the "ORV " prefix. A restart compares the stored
  // name with the list, so a shortened name would no longer lead to the built-in. Saving under the
  // preset's own name drops the prefix instead.
  ASSERT_TRUE(current->Save(m.CurrentFileName(), false));
  EXPECT_EQ(current->GetName(), QStringLiteral("ORV 2-heads: Softedge Automatic"));
  current->FORVLANServerMode = true;
  TPreset own(&m);
  own.SetName(QStringLiteral("Server view"));
  own.FORVLANServerMode = true;
  // Refused although the second argument is true: a server layout of a preset belonging to a
  // manager does not become a user file.
  EXPECT_FALSE(own.Save(QString(), true));
  EXPECT_FALSE(QFile::exists(Folder + QStringLiteral("Server view.ORV_MultiHeadPreset")));
}

// A second manager (the LAN server's) must not write its rendered copy over the preset file the
// renderer's manager draws from; its own current file still survives a restart.
struct TRenderedFileCase {
  bool Keeps;
  // Expected outcome: whether the user's own preset file has changed once the manager is gone.
  bool PresetFileRewritten;
};

// Combines the test folder of PresetTest with parameters, which is why it takes WithParamInterface
// and not TestWithParam: the latter would bring in a second testing::Test base.
class PresetManagerRenderedFile : public PresetTest, public testing::WithParamInterface<TRenderedFileCase> {};

TEST_P(PresetManagerRenderedFile, OnlyAManagerKeepingItWritesTheRenderedPresetsFile) {
  const QString wall = Folder + QStringLiteral("Wall.ORV_MultiHeadPreset");
  ASSERT_TRUE(lvtest::WriteFile(wall, "[MAPCP_GlobalSettings]\nName=Wall\nAdaptersCount=4\n"));
  QByteArray before;
  {
    // The third argument names this manager's current file, so two managers can share a folder
    // without overwriting each other's choice. The check for "Current.ORV_MultiHeadPreset" below
    // confirms that the usual name is left alone.
    TManager m(nullptr, false, QStringLiteral("LAN_Server_Current"), GetParam().Keeps);
    EXPECT_EQ(m.KeepsRenderedPresetFile(), GetParam().Keeps);
    m.SetCurrentPreset(m.GetPresets(14));
    // The rendered preset is built before the snapshot is taken. What differs afterwards was
    // therefore written while the manager was destroyed at the end of this scope.
    ASSERT_EQ(m.GetCurrentPreset_Rendered()->GetAdaptersCount(), 4);
    before = lvtest::ReadFile(wall);
  }
  // The forced save of the rendered preset writes every key.
  const QByteArray after = lvtest::ReadFile(wall);
  EXPECT_EQ(after != before, GetParam().PresetFileRewritten);
  // The file written at the start has no Description key, so finding one shows that a complete
  // save went over it.
  EXPECT_EQ(after.contains("Description="), GetParam().PresetFileRewritten);
  EXPECT_FALSE(QFile::exists(Folder + QStringLiteral("Current.ORV_MultiHeadPreset")));
  // With Keeps false the preset file was not written, yet the new manager still starts with "Wall"
  // and its four heads, because its own current file was saved.
  TManager again(nullptr, false, QStringLiteral("LAN_Server_Current"), GetParam().Keeps);
  EXPECT_EQ(again.GetCurrentPreset()->GetName(), QStringLiteral("Wall"));
  EXPECT_EQ(again.GetCurrentPreset_Rendered()->GetAdaptersCount(), 4);
}

INSTANTIATE_TEST_SUITE_P(Modes, PresetManagerRenderedFile,
                         testing::Values(TRenderedFileCase{true, true}, TRenderedFileCase{false, false}));

}  // namespace
