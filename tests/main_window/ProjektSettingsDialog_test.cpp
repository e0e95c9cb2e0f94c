// The project settings dialog edits a working copy of the active project's settings and writes
// them only on Set or OK; these cases guard the values it shows, what it writes, and what a
// refused apply leaves untouched.

#include "MainWindowFixture.h"

#include "core/Globale_Definitionen_Settings.h"
#include "main_window/ProjektSettingsDialog.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "playback/GlobalMedia_Manager_Settings.h"
#include "ui/ORVDialogMessage.h"
#include "visual/LumaVISO_Manager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTest>
#include <QTabWidget>
#include <QTableWidget>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// Positions and lengths count in steps of 100 ns, so ten seconds is 100,000,000 and the two-minute
// length further down is 1,200,000,000.
constexpr int64_t Sec = 10'000'000;

// One pair of typed speed texts and the limits expected from them.
struct SpeedCase {
  const char* Min;
  const char* Max;
  double WantMin;
  double WantMax;
};
class PlaybackRateTexts : public testing::TestWithParam<SpeedCase> {};
// Each text falls back on its own, and the reason matters for the upper one: a readable 0.5 gives
// 1, while the unreadable "xyz" gives 2. For the lower one, "abc" and 0.5 both give 0.
TEST_P(PlaybackRateTexts, UnreadableOrOutOfRangeTextsFallBack) {
  const auto [lo, hi] = PlaybackRateLimits(QString::fromLatin1(GetParam().Min), QString::fromLatin1(GetParam().Max));
  EXPECT_DOUBLE_EQ(lo, GetParam().WantMin);
  EXPECT_DOUBLE_EQ(hi, GetParam().WantMax);
}
INSTANTIATE_TEST_SUITE_P(Texts, PlaybackRateTexts,
                         testing::Values(SpeedCase{"abc", "0.5", 0, 1}, SpeedCase{"-2.00", "5.00", -2, 5},
                                         SpeedCase{"0.5", "xyz", 0, 2}, SpeedCase{"1,5", "3", 0, 3}));

TEST(ImageSizePresets, SmallFieldsAreRaisedAndTheLargestMultipleLiesBelowTheSize) {
  int32_t index = 4;  // " 16 x 16"
  int32_t lower = -1;
  // The index goes in and comes back changed: field 4 is too small here and is raised to 6. The
  // lower limit is then 62, two less than the field's 64, and the last entry is the largest
  // multiple of it that fits: 1057 * 62 = 65534.
  const QStringList list = ImageSizePresets(index, 65535, 65535, 0, lower);
  EXPECT_EQ(index, 6);
  EXPECT_EQ(TextureFieldSizeText(index), QStringLiteral(" 64 x 64"));
  EXPECT_EQ(lower, 62);
  EXPECT_EQ(list.first(), QStringLiteral("Select..."));
  EXPECT_EQ(list.last(), QStringLiteral("65534 x 65534"));
  EXPECT_EQ(list.count(QStringLiteral("65535 x 65535")), 1);  // the current size repeats no entry

  index = 0;
  // Index 0 gives a lower limit of 0, so the list has no entry for a multiple. The current size of
  // 100 x 50 matches no other entry and is added at the end.
  const QStringList source = ImageSizePresets(index, 100, 50, 16384, lower);
  EXPECT_EQ(lower, 0);
  EXPECT_EQ(source, (QStringList{"Select...", "65535 x 65535", "16384 x 16384", "8160 x 8160", "100 x 50"}));

  int32_t w = 0, h = 0;
  EXPECT_TRUE(ParseImageSizePreset(QStringLiteral("640 x 480"), w, h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  // A text with a single number is accepted too, and the height takes that number.
  EXPECT_TRUE(ParseImageSizePreset(QStringLiteral("512"), w, h));
  EXPECT_EQ(h, 512);
  EXPECT_FALSE(ParseImageSizePreset(QStringLiteral("Select..."), w, h));
}

TEST(SoundBufferTotals, MillisecondSizeRulesTheByteSize) {
  // 3 blocks of 250 ms give 750 ms. The 4800 bytes passed in are overruled: a quarter second at
  // 48000 Hz is 12000 frames, and at 4 bytes each that is 48000 bytes.
  const TSoundBufferTotals ms = SoundBufferTotals(3, 250, 4800, 48000);
  EXPECT_EQ(ms.TotalMS, 750);
  ASSERT_TRUE(ms.BlockSize.has_value());
  EXPECT_EQ(*ms.BlockSize, 48000);
  // With 0 ms the byte size counts instead: 88200 bytes at 4 bytes a frame and 44100 Hz last half
  // a second, so 4 blocks last 2000 ms. The empty BlockSize tells the caller that there is no byte
  // size to replace.
  const TSoundBufferTotals bytes = SoundBufferTotals(4, 0, 44100 * 4 / 2, 44100);
  EXPECT_EQ(bytes.TotalMS, 2000);
  EXPECT_FALSE(bytes.BlockSize.has_value());
}

// Each test starts with a new project open. S points at that project's own settings, not at a
// copy, so reading S after Set or OK shows what the dialog really wrote.
class ProjektSettingsDialogTest : public lvtest::TWiredMainWindowTest {
 protected:
  void SetUp() override {
    lvtest::TWiredMainWindowTest::SetUp();
    ASSERT_TRUE(lvtest::OpenNewProject(Window, QStringLiteral("settings")));
    S = ActiveTimelineProjektSettings();
    ASSERT_NE(S, nullptr);
  }
  void TearDown() override {
    // The hook goes first because a test's hook may hold a reference to one of its local
    // variables. The dialog is a child of the main window and Qt deletes children with their
    // parent, so it is freed before the base class tears down.
    TORVDialogWithTimeOut::SetShownHook(nullptr);
    FreeProjektSettingsDialog();
    lvtest::TWiredMainWindowTest::TearDown();
  }
  // Execute returns while the dialog is still showing, so a test can go on to edit its fields. It
  // may be called again on an open dialog to fill it anew.
  TForm_ProjektSettingsDialog* Open(const QString& FrontPage = {}) {
    ProjektSettingsDialog()->Execute(S, FrontPage, Window);
    return ProjektSettingsDialog()->Form_ProjektSettingsDialog;
  }
  static QString CurrentMainPage(TForm_ProjektSettingsDialog* D) {
    return D->PageControl_Main->tabText(D->PageControl_Main->currentIndex());
  }
  // Sends the focus event straight to the widget, so its leave handling has run when this returns,
  // whether or not the widget ever had the real focus.
  static void Leave(QWidget* W) {
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(W, &out);
  }
  TProjektSettingsClass* S = nullptr;
};

TEST_F(ProjektSettingsDialogTest, FrontPageTextSelectsItsPageAndAnUnknownTextKeepsTheRememberedOne) {
  ProjektSettingsDialog()->Index_SettingsPage = 2;  // Sound
  TForm_ProjektSettingsDialog* d = Open(QStringLiteral("Clock"));
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(CurrentMainPage(d), QStringLiteral("Clock"));
  // Falling back to Sound also shows that the earlier jump to Clock did not replace the remembered
  // page.
  Open(QStringLiteral("NoSuchPage"));
  EXPECT_EQ(CurrentMainPage(d), QStringLiteral("Sound"));
  EXPECT_FALSE(d->PageControl_Main->isTabVisible(d->PageControl_Main->indexOf(d->TabSheet_DAVE)));
  EXPECT_TRUE(d->windowTitle().startsWith(QStringLiteral("Project settings [m")));
}

// The view scaling and aspect ratios preview on the renderer at once; the project changes only
// with an apply, so closing without one leaves the previewed values in the renderer alone.
TEST_F(ProjektSettingsDialogTest, TheScreenRatiosAndViewScalingPreviewOnTheRendererWithoutTouchingTheProject) {
  TQMT_D3D_Renderer* r = GlobalLumaVISOManager.load()->Renderer();
  ASSERT_NE(r, nullptr);
  const TLumaVISO_GlobalDeviceSettings* g = S->LumaVISOManagerSettings().GlobalDeviceSettings;
  ASSERT_NE(g, nullptr);
  const bool expand = g->FExpandView;
  const float screen = g->FAspectRatio_Screen, world = g->FAspectRatio_Project;
  // The renderer starts with the opposite of the stored value, so the match after opening can come
  // only from the dialog being filled.
  r->SetExpandView(!expand);
  TForm_ProjektSettingsDialog* d = Open(QStringLiteral("Screen"));
  EXPECT_EQ(r->FExpandView, expand);  // filling hands the stored scaling on
  (expand ? d->Radio_TouchFromOutside : d->Radio_TouchFromInside)->setChecked(true);
  EXPECT_EQ(r->FExpandView, !expand);
  d->CheckBox_AutoCalcAspectRatio->setChecked(false);
  d->Edit_AspectRatio_Screen->setText(QStringLiteral("1.25"));
  // setText does not emit editingFinished, and setCurrentIndex does not emit activated, so the
  // test emits both itself as a user's input would.
  Q_EMIT d->Edit_AspectRatio_Screen->editingFinished();
  EXPECT_NEAR(r->FAspectRatio_Screen, 1.25, 1e-6);
  d->Edit_AspectRatio_Screen->setText(QStringLiteral("wide"));
  Q_EMIT d->Edit_AspectRatio_Screen->editingFinished();
  // The unreadable "wide" leaves the last good ratio on the renderer.
  EXPECT_NEAR(r->FAspectRatio_Screen, 1.25, 1e-6);
  d->ComboBox_Presets_Project->setCurrentIndex(8);  // 3:1
  Q_EMIT d->ComboBox_Presets_Project->activated(8);
  EXPECT_NEAR(r->FAspectRatio_World, 3.0, 1e-6);
  d->close();
  // g points into the project's settings, so these lines read their state after the close, not a
  // copy from before it.
  EXPECT_EQ(g->FExpandView, expand);
  EXPECT_FLOAT_EQ(g->FAspectRatio_Screen, screen);
  EXPECT_FLOAT_EQ(g->FAspectRatio_Project, world);
}

TEST_F(ProjektSettingsDialogTest, AShortLengthIsShownAndStoredAsTenSecondsAndOKSetsTheLength) {
  TForm_ProjektSettingsDialog* d = Open();
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  // Five seconds lie below the minimum of ten, and leaving the field must correct both the shown
  // text and the working copy.
  d->Edit_ProjectLength->setText(QStringLiteral("00:00:05.000"));
  Leave(d->Edit_ProjectLength);
  EXPECT_EQ(d->Edit_ProjectLength->text(), gmm->PositionToTimeStr(10 * Sec, false));
  EXPECT_EQ(d->WorkingCopy().ProjectLength, 10 * Sec);
  // The project keeps a minute beyond its last command, so the length OK sets is longer.
  d->Edit_ProjectLength->setText(QStringLiteral("00:02:00.000"));
  // No focus event is sent this time: between typing and OK the field sees just a mouse move, and
  // the two minutes must still reach the project.
  QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), QPointF(2, 2), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(d->Edit_ProjectLength, &move);
  d->Button_OK->click();
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(Window->Projekte().ActiveProjekt()->ProjektLength(), 120 * Sec);
  EXPECT_EQ(S->ProjectLength, 120 * Sec);
}

TEST_F(ProjektSettingsDialogTest, APlayerAFactorOfZeroIsShownAndSetWritesOne) {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  // The factor is zeroed in the stored settings and in the running mixer, so both agree before the
  // dialog opens.
  S->WaveMixerSettings.VolumeFactorForWavePlayerNr[0] = 0;
  TWaveMixerSettings mixer = gmm->WaveMixer()->Settings();
  mixer.VolumeFactorForWavePlayerNr[0] = 0;
  gmm->WaveMixer()->SetSettings(mixer);
  // Cleared so that the dirty flag checked at the end can come only from what follows.
  Window->Projekte().ActiveProjekt()->SetFileDirty(false);
  TForm_ProjektSettingsDialog* d = Open();
  // The grid and the working copy differ on purpose here: the operator sees the stored 0, while
  // the copy already holds the 1 that Set writes.
  EXPECT_EQ(d->Grid_Waveplayer->item(0, 2)->text(), QStringLiteral("0"));
  EXPECT_EQ(d->WorkingCopy().WaveMixerSettings.VolumeFactorForWavePlayerNr[0], 1.0);
  d->Button_Set->click();
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(S->WaveMixerSettings.VolumeFactorForWavePlayerNr[0], 1.0);
  EXPECT_TRUE(Window->Projekte().ActiveProjekt()->FileDirty());
}

TEST_F(ProjektSettingsDialogTest, AFactorCellEditReachesTheWorkingCopyAndAnUnreadableOneKeepsIt) {
  TForm_ProjektSettingsDialog* d = Open();
  // Setting an item's text raises the table's change signal just as typing does. The grid's row is
  // the index into the factors, and column 2 holds the factor.
  d->Grid_Waveplayer->item(1, 2)->setText(QStringLiteral("0.5"));
  d->Grid_Waveplayer->item(1, 2)->setText(QStringLiteral("half"));
  EXPECT_EQ(d->WorkingCopy().WaveMixerSettings.VolumeFactorForWavePlayerNr[1], 0.5);
  EXPECT_FALSE(d->Grid_Waveplayer->item(1, 1)->flags() & Qt::ItemIsEditable);
}

TEST_F(ProjektSettingsDialogTest, BufferSizeInMillisecondsGivesTheTotalAndTheByteSize) {
  TForm_ProjektSettingsDialog* d = Open(QStringLiteral("Sound"));
  d->Edit_SampleRate->setText(QStringLiteral("48000"));
  d->SpinEdit_BlockAnzahl->setValue(3);
  d->SpinEdit_BlockSizeMS->setValue(250);
  EXPECT_EQ(d->Label_TotalMS->text(), QStringLiteral("750"));
  EXPECT_EQ(d->SpinEdit_BlockSize->value(), 48000);
  // While a size in milliseconds is given, the byte size is derived from it and cannot be edited.
  EXPECT_FALSE(d->SpinEdit_BlockSize->isEnabled());
  d->Button_Set->click();
  EXPECT_EQ(S->WaveMixerSettings.SampleRate, 48000);
  EXPECT_EQ(S->WaveMixerSettings.BlockSize, 48000);
}

TEST_F(ProjektSettingsDialogTest, ChoosingASmallTextureFieldRaisesItAndSetsTheLowerLimit) {
  TForm_ProjektSettingsDialog* d = Open(QStringLiteral("Defaults"));
  // With both maxima at 65535, the 64 x 64 field yields the entry 65534 x 65534 looked up below; a
  // smaller maximum would end the list at another multiple of 62.
  d->SpinEdit_MaxImageWidth->setValue(65535);
  d->SpinEdit_MaxImageHeight->setValue(65535);
  d->ComboBox_TextureFieldSize->setCurrentIndex(4);
  Q_EMIT d->ComboBox_TextureFieldSize->activated(4);
  EXPECT_EQ(d->ComboBox_TextureFieldSize->currentText(), QStringLiteral(" 64 x 64"));
  EXPECT_GE(d->ComboBox_ImageSizePresets->findText(QStringLiteral("65534 x 65534")), 0);
  EXPECT_EQ(d->SpinEdit_MaxImageWidth->minimum(), 62);
  // A preset entry sets both values.
  const int entry = d->ComboBox_ImageSizePresets->findText(QStringLiteral("8160 x 8160"));
  Q_EMIT d->ComboBox_ImageSizePresets->activated(entry);
  EXPECT_EQ(d->SpinEdit_MaxImageHeight->value(), 8160);
}

TEST_F(ProjektSettingsDialogTest, MaximumVideoLengthDefaultShowsTheActiveProjectsMinutes) {
  TGlobalMediaManager* gmm = GlobalMediaManager.load();
  // The setting is in milliseconds and the field in minutes: 36,000,000 / 60,000 = 600.
  gmm->ProjectSettings->ProjectSettings.ACC_FitCommandLengthToVideo_MaxLength = 36'000'000;
  TForm_ProjektSettingsDialog* d = Open(QStringLiteral("Defaults"));
  // A value other than 600 first, so that the button has something to change.
  d->SpinEdit_MaxVideoMinutes->setValue(5);
  d->Button_MaxVideoDef->click();
  EXPECT_EQ(d->SpinEdit_MaxVideoMinutes->value(), 600);
  d->Button_Set->click();
  EXPECT_EQ(S->ProjectSettings.ACC_FitCommandLengthToVideo_MaxLength, 36'000'000);
}

// Unlike an unreadable sample rate, unreadable speed texts do not refuse the apply; the fallback
// limits are written instead.
TEST_F(ProjektSettingsDialogTest, SpeedTextsFallBackWhenApplied) {
  TForm_ProjektSettingsDialog* d = Open(QStringLiteral("Clock"));
  d->Edit_PlaybackrateMin->setText(QStringLiteral("abc"));
  d->Edit_PlaybackrateMax->setText(QStringLiteral("0.5"));
  d->Button_Set->click();
  EXPECT_EQ(S->ProjectSettings.Playbackrate_Min, 0.0);
  EXPECT_EQ(S->ProjectSettings.Playbackrate_Max, 1.0);
}

TEST_F(ProjektSettingsDialogTest, AnUnreadableSampleRateRefusesTheApplyAndWritesNothing) {
  TForm_ProjektSettingsDialog* d = Open(QStringLiteral("Sound"));
  // Copied by value, because S itself is what a faulty apply would change.
  const TProjectSettings before = S->ProjectSettings;
  const int32_t rate = S->WaveMixerSettings.SampleRate;
  QString shown;
  // The refusal shows a message box that waits for an answer. The hook notes its title and presses
  // OK, so the test does not hang on it.
  TORVDialogWithTimeOut::SetShownHook([&shown](TORVDialogWithTimeOut* Box) {
    shown = Box->findChild<QLabel*>() ? Box->windowTitle() : QString();
    Box->Press(IDOK);
  });
  // Two more fields are changed beside the bad one, so an apply that wrote some values before it
  // refused would show in the comparison with the earlier settings.
  d->Edit_PlaybackrateMin->setText(QStringLiteral("-9.00"));
  d->SpinEdit_FadeTime->setValue(before.ACC_ImageFadeTime + 100);
  d->Edit_SampleRate->setText(QStringLiteral("44k1"));
  EXPECT_FALSE(d->Edit_SampleRate->styleSheet().isEmpty());  // marked while typing
  EXPECT_FALSE(d->ApplySettings());
  EXPECT_EQ(shown, QStringLiteral("Project settings"));
  EXPECT_TRUE(S->ProjectSettings == before);
  EXPECT_EQ(S->WaveMixerSettings.SampleRate, rate);
  EXPECT_TRUE(Log.All().contains(QStringLiteral("Samplerate")));
}

TEST_F(ProjektSettingsDialogTest, AnEditIsReplacedByTheStoredValuesAfterATabChangeAndBack) {
  // Opening a second project makes it the active one, so the first tab is clicked to make S active
  // again before the dialog opens.
  ASSERT_TRUE(lvtest::OpenNewProject(Window, QStringLiteral("other")));
  TProjektSettingsClass* other = ActiveTimelineProjektSettings();
  QTabBar* bar = Window->PageControl_Dateien->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
  ASSERT_EQ(ActiveTimelineProjektSettings(), S);
  TForm_ProjektSettingsDialog* d = Open(QStringLiteral("Clock"));
  const QString stored = d->Edit_PlaybackrateMin->text();
  d->Edit_PlaybackrateMin->setText(QStringLiteral("-7.00"));
  Window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(Window));
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
  // The test runs the dialog's idle step itself and hands it the time, moved on by 1000 for the
  // second call, instead of waiting for the event loop to do so.
  int64_t idle = 1'000'000;
  d->IdleAction(d, idle);
  EXPECT_EQ(d->AssignedProjektSettings(), other);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
  d->IdleAction(d, idle += 1000);
  EXPECT_EQ(d->AssignedProjektSettings(), S);
  // Returning to S fills the fields from its stored settings, so the -7.00 that was never applied
  // is gone.
  EXPECT_EQ(d->Edit_PlaybackrateMin->text(), stored);
}

TEST_F(ProjektSettingsDialogTest, ThePageIndicesRoundTripThroughTheSettingsFile) {
  TForm_ProjektSettingsDialog* d = Open(QStringLiteral("Defaults"));
  d->PageControl_Screen->setCurrentIndex(2);
  d->Button_Set->click();
  const int32_t page = d->PageControl_Main->currentIndex();
  // The shared dialog is freed and a separate object created, so the indices it holds must have
  // come from the settings file and not from memory.
  FreeProjektSettingsDialog();
  TProjektSettingsDialog fresh;
  EXPECT_EQ(fresh.Index_SettingsPage, page);
  EXPECT_EQ(fresh.Index_ScreenPage, 2);
  std::scoped_lock lock(GlobalSettingsLock());
  // The default of -1 tells a missing key from a stored page 0. The lock is held while the shared
  // settings file is read.
  EXPECT_EQ(GetGlobalSettingsFile()->ReadInteger(QStringLiteral("CFG_ProjectSettingsDialog"),
                                                 QStringLiteral("Index_DefaultsPage"), -1),
            0);
}

TEST_F(ProjektSettingsDialogTest, ProjectSettingsInTheMenuOpensTheDialog) {
  // Goes through the main window's own menu handler instead of Open, so it checks that the handler
  // passes the active project's settings and itself as the parent.
  Window->Project_Settings();
  TForm_ProjektSettingsDialog* d = ProjektSettingsDialog()->Form_ProjektSettingsDialog;
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(d->AssignedProjektSettings(), S);
  EXPECT_EQ(d->parentWidget(), Window);
}

}  // namespace
