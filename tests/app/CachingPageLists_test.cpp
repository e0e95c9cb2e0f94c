// The Caching page of the global settings dialog as the operator meets it: the real program under
// Xvfb with a picture show; "Global settings..." from the Project menu opens the dialog on the
// page and the sub-page it showed last ("Caching", "Screen textures"), whose list shows the
// texture the picture was prepared into as a row of text. Faults guarded: the frames were bound
// to no cache, and the sub-page shown last was written but never shown again.

#include "ProgramTestSupport.h"
#include "ScreenMenuSupport.h"
#include "XvfbInput.h"
#include "XvfbSupport.h"

#include "core/Globale_Definitionen_Settings.h"
#include "main_window/CacheFileManager_Frame.h"
#include "main_window/GlobalSettingsDLG.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>
#include <QTreeView>

namespace {

const QString kTitle = QStringLiteral("Global settings");
const QString kSection = QStringLiteral("GlobalSettingsDialog");
constexpr QSize kDialog(900, 640);

// Where the screen textures' list stands in a dialog of kDialog's size (the dialog's own
// coordinates), and the height of one of its rows, as the program lays the dialog out.
QRect TexturesList(int& RowHeight) {
  QRect list;
  apptest::WithBuiltMainWindow([&](TFormMehrspurEditor&) {
    TGlobalSettingsDLG holder;
    TForm_GlobalSettingsDLG dialog(&holder, nullptr);
    dialog.resize(kDialog);
    dialog.PageControl->setCurrentWidget(dialog.TabSheet_FileCaching);
    dialog.PageControl_Caching->setCurrentIndex(1);
    dialog.show();
    QApplication::processEvents();
    QWidget* viewport = dialog.Frame_Cache[1]->VirtualStringTree_CachedFiles->viewport();
    list = QRect(viewport->mapTo(&dialog, QPoint(0, 0)), viewport->size());
    RowHeight = viewport->fontMetrics().height() + 2;
  });
  return list;
}

// Whether Band of Screen holds text on Base: pixels far from Base's grey.
bool HoldsText(const QImage& Screen, const QRect& Band, int Base) {
  const QRect r = Band & Screen.rect();
  int far = 0;
  for (int y = r.top(); y <= r.bottom(); ++y)
    for (int x = r.left(); x <= r.right(); ++x)
      if (std::abs(qGray(Screen.pixel(x, y)) - Base) > 80) ++far;
  return far >= 10;
}

class CachingPageLists : public apptest::TXvfbProgram {};

TEST_F(CachingPageLists, TheScreenTexturesListShowsThePreparedPicture) {
  int entries = 0, titleX = -1, rowHeight = 0;
  const int line = apptest::MenuLine(QStringLiteral("MI_Project"), QStringLiteral("Action_Project_GlobalSettings"), entries, titleX);
  ASSERT_GE(line, 0) << "the Project menu has no Global settings... entry";
  const QRect list = TexturesList(rowHeight);
  ASSERT_GT(list.height(), 8 * rowHeight) << "the list has no room for rows";
  // The dialog showed "Caching" (third in the stored page order) and its "Screen textures" last.
  apptest::WriteProgramSettings(Home, [] {
    GlobalSettings_WriteInteger(kSection, QStringLiteral("Width"), kDialog.width());
    GlobalSettings_WriteInteger(kSection, QStringLiteral("Height"), kDialog.height());
    GlobalSettings_WriteInteger(kSection, QStringLiteral("ActivePage"), 2);
    GlobalSettings_WriteInteger(kSection, QStringLiteral("Caching_ActivePage"), 1);
  });
  const QString show = apptest::WriteQuartersShow(Home);
  ASSERT_FALSE(show.isEmpty());
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Preparing image: quarters.png")))
      << apptest::ReadUtf16(LogFile()).right(20000).toStdString();
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  bool menuRead = false;
  const QRect dialog = apptest::OpenFromScreenMenu(input, [this] { return Shot(); }, titleX, line, entries, kTitle, menuRead);
  ASSERT_FALSE(dialog.isEmpty()) << (menuRead ? "Global settings... opened no dialog" : "the Project menu could not be read from the screen");
  ASSERT_EQ(dialog.size(), kDialog);
  // The list's first row holds text; the list below its rows is its bare base.
  const QRect shown = list.translated(dialog.topLeft());
  const QRect firstRow(shown.left() + 2, shown.top() + 1, shown.width() - 4, rowHeight);
  const QRect empty = firstRow.translated(0, 5 * rowHeight);
  QImage screen;
  const auto rowShown = [&] {
    screen = apptest::StillShot([this] { return Shot(); }, shown);
    const int base = qGray(screen.pixel(empty.center()));
    return HoldsText(screen, firstRow, base) && !HoldsText(screen, empty, base);
  };
  const bool listed = apptest::WaitUntil(rowShown, 30000);
  if (!listed && qEnvironmentVariableIsSet("LV_TEST_SHOTS"))
    screen.save(qEnvironmentVariable("LV_TEST_SHOTS") + QStringLiteral("/caching.png"));
  EXPECT_TRUE(listed) << "the screen textures' list shows no row at " << firstRow.x() << "," << firstRow.y();
  input.Disconnect();
  ASSERT_NO_FATAL_FAILURE(Terminate());
}

}  // namespace
