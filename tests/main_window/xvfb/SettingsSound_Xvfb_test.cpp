// The Sound page on a real screen: "Global settings..." from the Project menu, then "Sound";
// choosing "User matrix" for player A shows its matrix page, whose grid draws all 12 x 12 cells
// (labels and the 11 x 11 factors). Guards against a matrix page that stays hidden or a grid
// that shows only 10 x 10 of the factors.

#include "OnScreenSuite.h"
#include "audio/WaveMixer.h"
#include "core/Global_StartupManager_State.h"
#include "main_window/Form_MehrspurEditor.h"
#include "main_window/GlobalSettingsDLG.h"
#include "playback/GlobalMedia_Manager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QHeaderView>
#include <QImage>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include <functional>

namespace {

bool WaitFor(const std::function<bool()>& Done) {
  QDeadlineTimer deadline(10000);
  while (!Done() && !deadline.hasExpired()) QTest::qWait(10);
  return Done();
}

QImage OnScreen(QWidget* W) {
  QScreen* screen = W->screen();
  const QPoint at = W->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft();
  return screen->grabWindow(0, at.x(), at.y(), W->width(), W->height()).toImage();
}

class SettingsSoundOnScreen : public lvtest::TOnScreenSuite {
 protected:
  void SetUp() override {
    TOnScreenSuite::SetUp();
    if (HasFatalFailure()) return;
    FWasNotRunning = ProgramNotRunning.exchange(false);
    Window = new TFormMehrspurEditor(nullptr, false);
    ASSERT_TRUE(lvtest::ShowWiredWindow(Window, QSize(900, 600)));
  }
  void TearDown() override {
    if (TWaveMixer* mixer = Mixer()) mixer->SetAudioChannelModeForWavePlayerNr(0, FModeA);
    FreeGlobalSettingsDLG();
    delete Window;
    ProgramNotRunning = FWasNotRunning;
  }
  static TWaveMixer* Mixer() {
    TGlobalMediaManager* m = GlobalMediaManager.load();
    return m ? dynamic_cast<TWaveMixer*>(m->WaveMixer()) : nullptr;
  }
  TFormMehrspurEditor* Window = nullptr;
  bool FWasNotRunning = false;
  int FModeA = 0;
};

TEST_F(SettingsSoundOnScreen, UserMatrixForPlayerAShowsAllTwelveByTwelveCells) {
  ASSERT_NE(Mixer(), nullptr);
  FModeA = Mixer()->AudioChannelModeForWavePlayerNr(0);
  QAction* menu = Window->findChild<QAction*>(QStringLiteral("Action_Project_GlobalSettings"));
  ASSERT_NE(menu, nullptr);
  menu->trigger();
  TForm_GlobalSettingsDLG* f = GlobalSettingsDLG()->Form_GlobalSettingsDLG;
  ASSERT_NE(f, nullptr);
  f->PageControl->setCurrentWidget(f->TabSheet_Sound);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
  QComboBox* mode = f->ComboBox_WaveDevices_Mode[0];
  mode->setCurrentIndex(1);
  Q_EMIT mode->activated(1);  // "User matrix"
  QTabWidget* sound = f->PageControl_Sound;
  const int page = sound->indexOf(f->TabSheet_Matrix[0]);
  ASSERT_TRUE(sound->isTabVisible(page));
  EXPECT_EQ(sound->tabText(page), QStringLiteral("Matrix[A]"));
  sound->setCurrentIndex(page);
  QTableWidget* grid = f->StringGrid_AudioChannelMixer;
  // Room for the whole grid (12 columns of 60 pixels) on the 1400 x 900 screen.
  f->move(0, 0);
  f->resize(1100, 880);
  ASSERT_TRUE(WaitFor([&] {
    return grid->isVisible() && grid->viewport()->width() >= grid->horizontalHeader()->length() &&
           grid->viewport()->height() >= grid->verticalHeader()->length();
  })) << grid->viewport()->width() << " x " << grid->viewport()->height();
  ASSERT_EQ(grid->rowCount(), 12);
  ASSERT_EQ(grid->columnCount(), 12);
  // Every cell is drawn with its text (a label or a factor): light pixels on the dark base, read
  // from the screen until the paint after the layout reached it.
  int cells = 0;
  const auto drawnCells = [&] {
    const QImage shown = OnScreen(grid->viewport());
    const QRgb base = shown.pixel(shown.width() - 2, shown.height() - 2);  // right of and below the cells
    cells = 0;
    for (int r = 0; r < 12; ++r)
      for (int c = 0; c < 12; ++c) {
        const QRect cell = grid->visualRect(grid->model()->index(r, c)).adjusted(1, 1, -2, -2);
        if (!shown.rect().contains(cell)) continue;
        bool text = false;
        for (int y = cell.top(); y <= cell.bottom() && !text; ++y)
          for (int x = cell.left(); x <= cell.right() && !text; ++x)
            text = qGray(shown.pixel(x, y)) > qGray(base) + 60;
        cells += text;
      }
    return cells == 144;
  };
  WaitFor(drawnCells);
  EXPECT_EQ(cells, 144);
  // The factors reach the grid: the diagonal of a user matrix after "1:1" reads 1.0 on screen too.
  f->Button_Matrix_OneToOne->click();
  EXPECT_EQ(grid->item(11, 11)->text(), QStringLiteral("1.0"));
}

}  // namespace
