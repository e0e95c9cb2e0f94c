// The capture source's filter page over test cameras: a device that is not there is named as
// missing, and a changed output width is stored by Return but not by a plain change of focus.

#include "common/TestEnv.h"
#include "media/FakeFactories.h"
#include "media/QMT_DSFilterConfiguration_Frame.h"
#include "media/RunningCatalogue.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_FilterConfiguration.h"
#include "ui/QMT_Components.h"

#include "core/Globale_Definitionen_Setup.h"
#include "media/QMT_ElementSettings_Dialog.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <QApplication>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace lvtest {
namespace {

// Feeds the filter page one configuration per test and checks both directions: what the widgets
// show after SetAssigned_Configuration, and what lands in the configuration or the stored settings
// once the widgets are operated. The fixture installs a provider with a single camera and takes it
// out again in TearDown, because the provider is set outside the fixture and would outlive it. The
// two tests that name a category also keep a running catalogue, which has to exist before the page
// is filled. The settings and width tests drive the widgets through Qt events, so the order of
// focus, typing and clicks matters there.
class CaptureFrame : public testing::Test {
 protected:
  void SetUp() override {
    EnsureGStreamer();
    SetCaptureDeviceProvider([] {
      std::vector<gstown::TGstObject<GstDevice>> d;
      // Ranges with a step of 8, so the page has a largest size of 1920x1080 to show and to fit a
      // typed width into.
      d.push_back(FakeCamera("Desk Camera",
                             "video/x-raw,format=YUY2,width=[160,1920,8],height=[120,1080,8],framerate=[5/1,30/1]",
                             nullptr));
      return d;
    });
  }
  void TearDown() override { SetCaptureDeviceProvider(nullptr); }
};

TEST_F(CaptureFrame, AnAbsentDeviceIsNamedAsMissing) {
  TFrame_QMT_DSFilterConfiguration frame;
  TQMT_DShowFilterConfiguration config;
  config.SetFilterName(QStringLiteral("Gone Camera"));
  frame.SetAssigned_Configuration(&config);
  // Qt shows the placeholder text while no entry is selected, so the index has to be -1 for the
  // message to be seen.
  EXPECT_EQ(frame.ComboBox_Filter->currentIndex(), -1);
  EXPECT_EQ(frame.ComboBox_Filter->placeholderText(), QStringLiteral("DEVICE NOT FOUND: Gone Camera"));
  EXPECT_EQ(frame.ComboBox_Filter->count(), 1) << "the device that is there stays choosable";
  EXPECT_FALSE(frame.Button_CodecConfigDialog_Capture->isEnabled());
}

// The additional-filter page: a configuration chosen in the codec lists names the filter category
// by index only; the page lists the picture converters there (never every filter) and selects it.
TEST_F(CaptureFrame, TheFilterCategoryListsThePictureConvertersAndSelectsTheChosenOne) {
  // Declared before the page, so it is there when the page looks for filters and is destroyed
  // after it.
  const TRunningCatalogue catalogue;
  TFrame_QMT_DSFilterConfiguration frame;
  TQMT_DShowFilterConfiguration config;
  config.SetCategoryIndex(0);
  config.SetFilterName(QStringLiteral("Video colorspace converter"));
  frame.SetAssigned_Configuration(&config);
  QComboBox* filters = frame.ComboBox_Filter;
  ASSERT_GE(filters->currentIndex(), 0);
  // No index was set above: the page finds the filter by its name and writes the index back. An
  // index of 12 would read "12.  Video colorspace converter".
  EXPECT_EQ(filters->currentText(), QString::number(config.FilterIndex()) + QStringLiteral(".  Video colorspace converter"));
  bool deinterlacer = false;
  for (int i = 0; i < filters->count(); ++i) {
    const QString t = filters->itemText(i).toLower();
    EXPECT_TRUE(t.contains(QLatin1String("converter")) || t.contains(QLatin1String("deinterlace"))) << t.toStdString();
    deinterlacer = deinterlacer || t.endsWith(QLatin1String("deinterlacer"));
  }
  // A deinterlacer has to be listed where its factory is installed; elsewhere the second half lets
  // the check pass.
  EXPECT_TRUE(deinterlacer || !gstown::HasFactory("deinterlace"));
}

// "S" opens the chosen filter's settings page, titled with the configuration's description; OK
// stores them for the computer and tells the editor, which reloads the players.
TEST_F(CaptureFrame, TheChosenFiltersSettingsPageStoresForTheComputerAndTellsTheEditor) {
  const TRunningCatalogue catalogue;
  const QString oldConfig = ConfigurationFolder;
  ConfigurationFolder = NewTempDir(QStringLiteral("pages")) + QLatin1Char('/');
  TFrame_QMT_DSFilterConfiguration frame;
  int accepted = 0;
  frame.OnFilterSettingsAccepted = [&] { ++accepted; };
  TQMT_DShowFilterConfiguration config;
  config.SetCategoryIndex(0);
  config.SetFilterName(QStringLiteral("Video colorspace converter"));
  config.SetFilterNameDescr(QStringLiteral("My converter"));
  frame.SetAssigned_Configuration(&config);
  ASSERT_TRUE(frame.Button_CodecConfigDialog_Capture->isEnabled());
  QString title;
  // Arms the reply before the click, because the title is read straight after click(): the timer
  // has to fire while the click is still running the page. Ok is captured by value, since this
  // call has returned by then.
  const auto answer = [&](bool Ok) {
    QTimer::singleShot(0, [&, Ok] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TForm_ElementSettingsPage*>(w); p && p->isVisible()) {
          title = p->windowTitle();
          // Changed before either button is pressed, so the cancelled run also has a change that
          // must be dropped.
          qobject_cast<QComboBox*>(p->Row(QStringLiteral("dither"))->Editor)->setCurrentText(QStringLiteral("none"));
          (Ok ? p->Button_OK : p->Button_CANCEL)->click();
        }
    });
  };
  // Cancel goes first, while the store is still empty; after an OK, a value stored by Cancel could
  // not be told from the wanted one.
  answer(false);
  frame.Button_CodecConfigDialog_Capture->click();
  EXPECT_EQ(title, QStringLiteral("My converter"));
  EXPECT_EQ(accepted, 0);
  EXPECT_TRUE(StoredElementSettings(QStringLiteral("videoconvert")).empty());
  answer(true);
  frame.Button_CodecConfigDialog_Capture->click();
  EXPECT_EQ(accepted, 1);
  // Read while ConfigurationFolder still names the temporary folder; the folder is put back before
  // the assertions below can leave the test.
  const TElementSettings stored = StoredElementSettings(QStringLiteral("videoconvert"));
  ConfigurationFolder = oldConfig;
  ASSERT_EQ(stored.count(QStringLiteral("dither")), 1u);
  EXPECT_EQ(stored.at(QStringLiteral("dither")), QStringLiteral("none"));
}

TEST_F(CaptureFrame, ReturnStoresAChangedOutputWidthAPlainFocusChangeDoesNot) {
  TFrame_QMT_DSFilterConfiguration frame;
  TQMT_DShowFilterConfiguration config;
  config.SetFilterName(QStringLiteral("Desk Camera"));
  config.SetPinIndex_PreferredVideoOut(0);
  config.SetMediaFormatIndex_PreferredVideoOut(0);
  config.SetMediaFormatPreferredVideoOut_DestX(640);
  config.SetMediaFormatPreferredVideoOut_DestY(480);
  frame.SetAssigned_Configuration(&config);
  // The page has to be on screen before its fields can take the keyboard focus.
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  ASSERT_EQ(frame.ComboBox_Filter->currentText(), QStringLiteral("0.  Desk Camera"));
  EXPECT_EQ(config.FilterIndex(), 0);
  ASSERT_TRUE(frame.GroupBox_PreferredVideoOutputPin_StreamConfig->isVisibleTo(&frame));
  EXPECT_EQ(frame.Label_VideoOutput_StreamConfig_OutputSizeMax->text(), QStringLiteral("1920x1080"));
  TMouseUpDownEdit* width = frame.MouseUpDownEdit_VideoOutput_StreamConfig_OutputSizeX;
  ASSERT_EQ(width->text(), QStringLiteral("640"));

  // Replaces the text of the field: without selectAll the digits would be added to the old ones. A
  // failed ASSERT leaves this lambda, not the test.
  const auto typeWidth = [&](const char* Text) {
    width->setFocus();
    QTest::qWait(0);
    ASSERT_TRUE(width->hasFocus());
    width->selectAll();
    QTest::keyClicks(width, QString::fromLatin1(Text));
  };
  typeWidth("800");
  frame.MouseUpDownEdit_VideoOutput_StreamConfig_FrameSpeed->setFocus();  // a plain change of focus
  QTest::qWait(0);
  // The field has lost the focus with 800 typed into it, yet the configuration keeps 640.
  EXPECT_EQ(config.MediaFormatPreferredVideoOut_DestX(), 640);

  typeWidth("1024");
  QTest::keyClick(width, Qt::Key_Return);
  EXPECT_EQ(config.MediaFormatPreferredVideoOut_DestX(), 1024);
  EXPECT_EQ(config.MediaFormatPreferredVideoOut_DestY(), 480) << "the other values stay";

  // Beyond the device's largest size: fitted into what it sends.
  typeWidth("4000");
  QTest::keyClick(width, Qt::Key_Return);
  // 4000 is cut to 1920, the upper end of the camera's width range.
  EXPECT_EQ(config.MediaFormatPreferredVideoOut_DestX(), 1920);
}

}  // namespace
}  // namespace lvtest
