// An older slide show imported into an open project: wrong addresses, lamp toggles or shutter
// states give a show that drives the wrong projector; a bad entry must not leave the undo
// manager switched off.

#include "MainWindowFixture.h"
#include "audio/WaveDatei.h"
#include "audio_tracks/WaveSpurControl.h"
#include "audio_tracks/WaveTrack_Commands.h"
#include "devices/PCOM_Commands.h"
#include "main_window/CX1_DiaSchauImport.h"
#include "main_window/ProjektSettingsDialog.h"
#include "playback/GlobalMedia_Manager_Settings.h"
#include "project/Undo_Manager.h"

#include <gtest/gtest.h>

#include <QTabWidget>

#include <climits>
#include <cstdlib>
#include <vector>

namespace {

struct TAddressCase {
  const char* Text;
  std::vector<int> Bits;
};

class CX1SlideShowAddresses : public testing::TestWithParam<TAddressCase> {};

TEST_P(CX1SlideShowAddresses, EachNumberEndedByACommaNamesOneAddress) {
  const std::bitset<256> got = TImportCX1DiaSchau::ParseAddresses(QString::fromLatin1(GetParam().Text));
  std::bitset<256> want;
  for (int b : GetParam().Bits) want.set(size_t(b));
  EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(Texts, CX1SlideShowAddresses,
                         testing::Values(TAddressCase{"1,3,", {0, 2}}, TAddressCase{"1,3", {0}},
                                         TAddressCase{"0,-4,x,2,", {1}}, TAddressCase{"257,256,", {0, 255}},
                                         TAddressCase{"", {}}));

// Ten silent seconds of 16-bit stereo at 44100 Hz, written by the program's own wave writer.
bool WriteSilentWave(const QString& Path) {
  TGlobalWaveDateiManager files;
  TWaveDatei wave(&files);
  if (!wave.CreateWaveDatei(Path, 2, 44100, true)) return false;
  const std::vector<int16_t> silence(2 * 441000, 0);
  const bool ok = wave.WriteSamples(0, 441000, silence.data(), int32_t(silence.size() * 2)) == 441000;
  wave.CloseFiles();
  return ok;
}

class CX1SlideShowImport : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(lvtest::StartProgram()); }
  static void TearDownTestSuite() { lvtest::EndProgram(); }
  void SetUp() override {
    ProgramClosing = false;
    Folder = lvtest::NewTempDir(QStringLiteral("cx1show"));
    NewMPSettingsDLG()->ShowModal = [](TForm_NewMPSettingsDLG& F) {
      QTimer::singleShot(0, &F, [&F] { F.Button_OK->click(); });
      return F.ShowModal();
    };
    Window = new TFormMehrspurEditor(nullptr, false);
    ASSERT_TRUE(lvtest::ShowWiredWindow(Window));
    ASSERT_TRUE(Window->Projekte().OpenProjectFile(Folder + QStringLiteral("/show") + EditionProjectFileType.Ending));
    ASSERT_NE(Doc(), nullptr);
  }
  void TearDown() override {
    if (HasFailure()) ADD_FAILURE() << Log.All().toStdString();
    FreeProjektSettingsDialog();  // every import opens it
    delete Window;
    NewMPSettingsDLG()->ShowModal = [](TForm_NewMPSettingsDLG& F) { return F.ShowModal(); };
  }
  TMehrSpurProjekt* Doc() const { return Window->Projekte().ActiveProjekt(); }
  QString Show(const QByteArray& Text) {
    const QString file = Folder + QStringLiteral("/old.DS");
    EXPECT_TRUE(lvtest::WriteFile(file, Text));
    return file;
  }
  std::vector<TCustomCommand*> Commands() {
    TCommandListmanager* store = Doc()->CommandListManager();
    std::vector<TCustomCommand*> out;
    TCustomCommand* last = nullptr;
    for (int32_t i = 0; i < store->CommandsCount(); ++i)
      if (TCustomCommand* c = store->Commands(i, last)) out.push_back(c);
    return out;
  }
  template <class T>
  std::vector<T*> Of(int32_t Address) {
    std::vector<T*> out;
    for (TCustomCommand* c : Commands())
      if (c->ClassType() == T::StaticClass() && c->Address() == Address) out.push_back(static_cast<T*>(c));
    std::sort(out.begin(), out.end(), [](T* A, T* B) { return A->StartZeit() < B->StartZeit(); });
    return out;
  }
  int Tracks(TSpurControlClass Class) const {
    TMehrSpurControl* t = Window->Projekte().AssignedMehrSpurControl();
    int n = 0;
    for (int32_t i = 0; i < t->GetTrackCount(); ++i) n += t->GetTrack(i)->SpurClass() == Class;
    return n;
  }
  int UndoSteps() {
    int n = 0;
    for (const auto& item : Doc()->UndoManager()->UndoMenuItems())
      n += item.Caption.contains(QStringLiteral("Imported old DS project file"));
    return n;
  }

  lvtest::TLogCapture Log;
  TFormMehrspurEditor* Window = nullptr;
  QString Folder;
};

constexpr int64_t kSec = 10'000'000;

TEST_F(CX1SlideShowImport, LinesBecomeTracksAndCommandsUpToTheFirstEndCode) {
  const QString wave = Folder + QStringLiteral("/music.wav");
  ASSERT_TRUE(WriteSilentWave(wave));
  const int waveBefore = Tracks(TWaveSpurControl::StaticClass()->Identity());
  const int undoBefore = UndoSteps();
  const QString file = Show(QByteArray("[Globales]\nAdressen=3\n"
                                       "[Zeile_1]\nBefehl=4\nStartZeit=1000\nDauer=500\nZielHelligkeit=255\nAdressen=1,\n"
                                       "[Zeile_2]\nBefehl=4\nStartZeit=3000\nDauer=500\nZielHelligkeit=255\nAdressen=1,\n"
                                       "[Zeile_3]\nBefehl=31\nStartZeit=5000\nAdressen=1,\n"
                                       "[Zeile_4]\nBefehl=31\nStartZeit=7000\nAdressen=x,1,\n"
                                       "[Zeile_5]\nBefehl=8\nMCIDevTyp=522\nMusikDatei=") +
                            wave.toUtf8() +
                            QByteArray("\nStartZeit=600000\nvonZeit=1000\nbisZeit=4000\n"
                                       "[Zeile_6]\nBefehl=0\n"
                                       "[Zeile_7]\nBefehl=1\nStartZeit=9000\nAdressen=1,\n"));
  ASSERT_TRUE(ImportCX1DiaSchauFile(Doc(), file));

  // Three wave tracks; the timeline takes no projector track from an import.
  EXPECT_EQ(Tracks(TWaveSpurControl::StaticClass()->Identity()) - waveBefore, 3);
  // Code 4 twice: up to 100 %, then down to 0.
  const auto lamps0 = Of<TPCOMLampCommand>(0);
  ASSERT_EQ(lamps0.size(), 2u);
  EXPECT_EQ(lamps0[0]->StartZeit(), 1 * kSec);
  EXPECT_EQ(lamps0[0]->EndHelligkeit(), 100);
  EXPECT_EQ(lamps0[1]->EndHelligkeit(), 0);
  // Code 31: closes with one slide forward, then opens (the shutter ends there) with none.
  const auto shutters = Of<TPCOMShutterCommand>(0);
  ASSERT_EQ(shutters.size(), 1u);
  EXPECT_EQ(shutters[0]->StartZeit(), 5 * kSec);
  EXPECT_EQ(shutters[0]->Dauer(), 2 * kSec);
  const auto slides = Of<TPCOMTransportCommand>(0);
  ASSERT_EQ(slides.size(), 1u);
  EXPECT_TRUE(slides[0]->IsRelativeTransport());
  EXPECT_EQ(slides[0]->SlideSteps(), 1);
  // Code 8 with a wave file; nothing after the end code.
  const auto waves = Of<TWaveReferenceCommand>(0);
  ASSERT_EQ(waves.size(), 1u);
  EXPECT_EQ(waves[0]->StartZeit(), 600 * kSec);
  EXPECT_EQ(waves[0]->PlayFromPosition(), 1 * kSec);
  EXPECT_EQ(waves[0]->Dauer(), 3 * kSec);
  EXPECT_EQ(slides[0]->StartZeit(), 5 * kSec);  // none from the line after the end code

  EXPECT_TRUE(Log.Contains(QStringLiteral("\"x\" is not a number")));
  EXPECT_TRUE(Doc()->UndoManager()->Enabled());
  // One undo step, recorded before and after: undoing it takes every command away again.
  EXPECT_EQ(UndoSteps() - undoBefore, 1);
  ASSERT_TRUE(Doc()->UndoManager()->Undo(1));
  EXPECT_TRUE(Commands().empty());
}

// The project's own import reaches the importer through the main window's project services (it
// answered false, importing nothing, while the services had no such entry).
TEST_F(CX1SlideShowImport, TheProjectsImportReachesTheImporter) {
  const QString file = Show("[Globales]\nAdressen=1\n[Zeile_1]\nBefehl=4\nStartZeit=1000\nDauer=500\n"
                            "ZielHelligkeit=255\nAdressen=1,\n");
  EXPECT_TRUE(Doc()->ImportCX1DiaSchau(file));
  EXPECT_FALSE(Commands().empty());
}

// The import starts from the settings the project's file holds (a change not saved is dropped),
// shows them on the settings dialog's clock page and runs the transport on them.
TEST_F(CX1SlideShowImport, TheProjectsSavedSettingsComeBackOnTheClockPage) {
  TMehrSpurControl* t = Window->Projekte().AssignedMehrSpurControl();
  auto* settings = dynamic_cast<TProjektSettingsClass*>(t->FProjektSettings.get());
  ASSERT_NE(settings, nullptr);
  settings->ProjectSettings.Grid_Length = 3 * kSec;
  ASSERT_TRUE(Doc()->SaveProjekt(t));
  settings->ProjectSettings.Grid_Length = 7 * kSec;
  ASSERT_TRUE(ImportCX1DiaSchauFile(Doc(), Show("[Globales]\nAdressen=1\n[Zeile_1]\nBefehl=0\n")));
  EXPECT_DOUBLE_EQ(settings->ProjectSettings.Grid_Length, 3.0 * kSec);
  EXPECT_DOUBLE_EQ(GlobalMediaManager.load()->Grid_Length(), 3.0 * kSec);
  TForm_ProjektSettingsDialog* dialog = ProjektSettingsDialog()->Form_ProjektSettingsDialog;
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->PageControl_Main->tabText(dialog->PageControl_Main->currentIndex()).contains(QStringLiteral("Clock")));
}

TEST_F(CX1SlideShowImport, AMissingFileOrNoAddressesChangeNoTrackAndHugeNumbersAreCut) {
  const int tracks = Window->Projekte().AssignedMehrSpurControl()->GetTrackCount();
  EXPECT_FALSE(ImportCX1DiaSchauFile(Doc(), Folder + QStringLiteral("/none.DS")));
  Window->Projekte().AssignedMehrSpurControl()->SetLocator(5 * 10'000'000);
  EXPECT_TRUE(ImportCX1DiaSchauFile(Doc(), Show("[Globales]\nAdressen=0\n[Zeile_1]\nBefehl=1\nAdressen=1,\n")));
  EXPECT_EQ(Window->Projekte().AssignedMehrSpurControl()->Locator(), 0) << "no addresses: the view still goes to the start";
  EXPECT_TRUE(ImportCX1DiaSchauFile(Doc(), Show(QByteArray(300, '\xff'))));
  EXPECT_EQ(Window->Projekte().AssignedMehrSpurControl()->GetTrackCount(), tracks);
  EXPECT_TRUE(Commands().empty());
  EXPECT_TRUE(Doc()->UndoManager()->Enabled());

  // Counts and times beyond the older 32-bit numbers are cut, not wrapped.
  EXPECT_TRUE(ImportCX1DiaSchauFile(
      Doc(), Show("[Globales]\nAdressen=99999999999\n[Zeile_1]\nBefehl=3\nStartZeit=99999999999999\n"
                  "ZielHelligkeit=-7\nAdressen=1,\n")));
  const auto lamps = Of<TPCOMLampCommand>(0);
  ASSERT_EQ(lamps.size(), 1u);
  EXPECT_LE(std::abs(lamps[0]->StartZeit() - int64_t(INT32_MAX) * 10'000), PCOMCommandRaster);  // on the 50 ms grid
  EXPECT_EQ(lamps[0]->EndHelligkeit(), 0);
}

}  // namespace
