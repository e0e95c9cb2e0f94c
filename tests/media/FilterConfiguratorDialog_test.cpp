// The one filter dialog: a choice made without a configuration is where the next opening
// starts, and OK hands a given configuration the choice.

#include "media/QMT_DirectShowFilterConfigurator_Dialog.h"
#include "media/QMT_ElementSettings_Dialog.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_DevEnum.h"
#include "media_types/QMT_GStreamer_Owners.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

namespace {

class FilterConfiguratorDialog : public ::testing::Test {
 protected:
  void SetUp() override { EnsureGStreamer(); }
  void TearDown() override { TForm_DododizeDLG_DSFilterConfigurator::FreeShared(); }
  // Answers the modal dialog once it runs.
  static void Answer(std::function<void(TForm_DododizeDLG_DSFilterConfigurator&)> Act) {
    QTimer::singleShot(0, [Act] { Act(*TForm_DododizeDLG_DSFilterConfigurator::Shared()); });
  }
};

TEST_F(FilterConfiguratorDialog, OpenedTwiceWithoutAConfigurationKeepsTheFirstChoice) {
  QString chosen;
  Answer([&](TForm_DododizeDLG_DSFilterConfigurator& D) {
    EXPECT_EQ(D.windowTitle(), QStringLiteral("Select and configurate filter"));
    D.ComboBox_Category->setCurrentIndex(0);
    ASSERT_GT(D.ComboBox_Filter->count(), 3);
    D.ComboBox_Filter->setCurrentIndex(3);
    chosen = D.FilterConfigurator().FilterName();
    D.SetModalResult(mrOk);
  });
  EXPECT_TRUE(TForm_DododizeDLG_DSFilterConfigurator::Execute(nullptr));
  EXPECT_FALSE(chosen.isEmpty());
  int shown = -1;
  Answer([&](TForm_DododizeDLG_DSFilterConfigurator& D) {
    shown = D.ComboBox_Filter->currentIndex();
    D.SetModalResult(mrCancel);
  });
  EXPECT_FALSE(TForm_DododizeDLG_DSFilterConfigurator::Execute(nullptr));
  EXPECT_EQ(shown, 3);
  EXPECT_EQ(TForm_DododizeDLG_DSFilterConfigurator::Shared()->FilterConfigurator().FilterName(), chosen);

  TQMT_DShowFilterConfiguration given;
  Answer([](TForm_DododizeDLG_DSFilterConfigurator& D) {
    EXPECT_EQ(D.ComboBox_Filter->count(), 0);  // the given one names no category
    D.SetModalResult(mrOk);
  });
  EXPECT_TRUE(TForm_DododizeDLG_DSFilterConfigurator::Execute(&given));
  EXPECT_TRUE(given.FilterName().isEmpty());
}

// "Configurate filter" is there exactly for a chosen filter whose page offers a property; the
// page it opens is titled with the filter's name, not its numbered list entry.
TEST_F(FilterConfiguratorDialog, ConfigurateFilterNeedsAFilterWithSettings) {
  const TSysDevEnum filters(TSysDevEnum::CategoryGUID(0));
  const int balance = filters.IndexOfFactory("videobalance");
  ASSERT_GE(balance, 0);
  bool before = true, after = false;
  QString title;
  Answer([&](TForm_DododizeDLG_DSFilterConfigurator& D) {
    before = D.Button_Configurate_Filter->isEnabled();
    D.ComboBox_Category->setCurrentIndex(0);
    D.ComboBox_Filter->setCurrentIndex(balance);
    after = D.Button_Configurate_Filter->isEnabled();
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TForm_ElementSettingsPage*>(w); p && p->isVisible()) {
          title = p->windowTitle();
          p->Button_CANCEL->click();
        }
    });
    D.Button_Configurate_Filter->click();
    D.SetModalResult(mrCancel);
  });
  TQMT_DShowFilterConfiguration none;
  EXPECT_FALSE(TForm_DododizeDLG_DSFilterConfigurator::Execute(&none));
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
  EXPECT_EQ(title, filters.FilterFriendlyName(balance));
}

}  // namespace
