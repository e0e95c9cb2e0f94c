// The settings page of an element and the computer's stored settings of catalogue elements.
// Faults shown here: a value outside a property's range was clamped and kept; a stored setting
// the installed element no longer takes was applied anyway; Cancel kept what was typed.

#include "common/LogCapture.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "media/QMT_ElementSettings_Dialog.h"
#include "ui/ORV_VisualStyles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QSpinBox>
#include <QTimer>

#include <set>

namespace lvtest {
namespace {

// One element of each kind with a property the page must offer, its range, and one it must not.
struct TKindCase {
  const char* Factory;
  const char* Offered;
  double Minimum, Maximum;
  const char* LeftOut;
};

constexpr TKindCase kKinds[] = {
    {"avdec_h264", "max-threads", 0, 2147483647, "name"},
    {"videobalance", "saturation", 0, 2, "parent"},
    {"x264enc", "bitrate", 1, 2048000, "name"},
    {"matroskamux", "min-index-interval", 0, 9.2233720368547758e18, "name"},
    {"filesink", "buffer-size", 0, 4294967295.0, "location"},
};

class ElementSettings : public testing::Test {
 protected:
  void SetUp() override {
    EnsureGStreamer();
    FOldConfig = ConfigurationFolder;
    ConfigurationFolder = NewTempDir(QStringLiteral("config")) + QLatin1Char('/');
    // Pages keep their bounds in the settings file: each test starts with none stored.
    FOldSettings = QFileInfo(GlobalSettingsFileName());
    CloseGlobalSettings();
    SetGlobalSettingsFolder(ConfigurationFolder, QStringLiteral("test_media"));
  }
  void TearDown() override {
    CloseGlobalSettings();
    SetGlobalSettingsFolder(FOldSettings.absolutePath(), FOldSettings.completeBaseName());
    ConfigurationFolder = FOldConfig;
  }
  // Answers the settings page once its modal loop runs.
  static void Answer(std::function<void(TForm_ElementSettingsPage&)> Act) {
    QTimer::singleShot(0, [Act] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<TForm_ElementSettingsPage*>(w); p && p->isVisible()) return Act(*p);
      ADD_FAILURE() << "no settings page shown";
    });
  }
  QString FOldConfig;
  QFileInfo FOldSettings;
};

class ElementSettingsKinds : public ElementSettings, public testing::WithParamInterface<TKindCase> {};

TEST_P(ElementSettingsKinds, PageListsEachOfferedPropertyOnceWithItsRangeAndNoneLeftOut) {
  const TKindCase& k = GetParam();
  const gstown::TElement e = gstown::MakeElement(k.Factory);
  ASSERT_TRUE(e) << k.Factory << " is not installed";
  TForm_ElementSettingsPage page(e.get(), QString::fromLatin1(k.Factory), {});
  EXPECT_EQ(page.windowTitle(), QString::fromLatin1(k.Factory));
  std::set<QString> seen;
  for (const auto& r : page.Rows()) {
    EXPECT_TRUE(seen.insert(r.Property.Name).second) << "twice: " << r.Property.Name.toStdString();
    const GType t = G_PARAM_SPEC_VALUE_TYPE(r.Property.Spec);
    EXPECT_FALSE(G_TYPE_IS_BOXED(t) || g_type_is_a(t, G_TYPE_OBJECT) || t == G_TYPE_POINTER) << r.Property.Name.toStdString();
    EXPECT_TRUE(r.Property.Spec->flags & G_PARAM_WRITABLE);
    EXPECT_FALSE(r.Property.Spec->flags & G_PARAM_CONSTRUCT_ONLY);
    EXPECT_FALSE(r.Label->toolTip().isEmpty());
    EXPECT_EQ(r.Label->text(), r.Property.Name + QStringLiteral("   Default: ") + r.Property.Default);
    // The editor's range is the property's own.
    if (auto* s = qobject_cast<QSpinBox*>(r.Editor)) {
      EXPECT_EQ(s->minimum(), int(r.Property.Minimum)) << r.Property.Name.toStdString();
      EXPECT_EQ(s->maximum(), int(r.Property.Maximum)) << r.Property.Name.toStdString();
    } else if (auto* d = qobject_cast<QDoubleSpinBox*>(r.Editor)) {
      EXPECT_DOUBLE_EQ(d->minimum(), r.Property.Minimum);
      EXPECT_DOUBLE_EQ(d->maximum(), r.Property.Maximum);
    }
  }
  for (const char* gone : {"name", "parent", "location", "uri", "device", k.LeftOut})
    EXPECT_EQ(seen.count(QString::fromLatin1(gone)), 0u) << gone;
  TForm_ElementSettingsPage::TRow* r = page.Row(QString::fromLatin1(k.Offered));
  ASSERT_NE(r, nullptr) << k.Offered;
  EXPECT_DOUBLE_EQ(r->Property.Minimum, k.Minimum);
  EXPECT_DOUBLE_EQ(r->Property.Maximum, k.Maximum);
  // Untouched rows are no entry: OK on them refuses nothing and keeps nothing (a 64-bit
  // default a spin box rounds included).
  for (const auto& row : page.Rows()) page.TryRow(*page.Row(row.Property.Name));
  for (const auto& row : page.Rows()) EXPECT_FALSE(row.Refused) << row.Property.Name.toStdString();
  EXPECT_TRUE(page.AcceptedValues().empty());
  // A whole page fits a 1280x800 screen; its rows scroll.
  EXPECT_LE(page.width(), 1280);
  EXPECT_LE(page.height(), 800);
  EXPECT_NE(page.ScrollBox, nullptr);
}

// Under the program's own dark style (its padded buttons and frames), a page of a few rows
// opens with every row in view, no scroll bar; one of many rows still fits the screen and
// scrolls. Fault shown: the page guessed the room its buttons take and came too short, the
// last row half hidden behind a scroll bar on an empty screen.
TEST_F(ElementSettings, AFewRowsShowWholeUnderTheProgramsStyleAndManyScrollWithinTheScreen) {
  const QString style = QApplication::style()->name(), sheet = qApp->styleSheet();
  const QPalette palette = QApplication::palette();
  ASSERT_TRUE(ActivateStyle(QStringLiteral("Carbon")));
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  for (const char* factory : {"videobalance", "x264enc"}) {
    const gstown::TElement e = gstown::MakeElement(factory);
    ASSERT_TRUE(e) << factory;
    TForm_ElementSettingsPage page(e.get(), QString::fromLatin1(factory), {});
    page.show();
    QCoreApplication::processEvents();
    EXPECT_LE(page.width(), screen.width()) << factory;
    EXPECT_LE(page.height(), screen.height()) << factory;
    QWidget* view = page.ScrollBox->viewport();
    int outside = 0;
    for (const auto& r : page.Rows())
      outside += !view->rect().contains(QRect(r.Editor->mapTo(view, QPoint()), r.Editor->size()));
    if (page.Rows().size() < 10) {
      EXPECT_FALSE(page.ScrollBox->verticalScrollBar()->isVisible()) << factory;
      EXPECT_EQ(outside, 0) << factory << ": rows out of view";
    } else {
      EXPECT_GT(outside, 0) << factory << ": more rows than the screen holds, all in view?";
    }
    EXPECT_FALSE(page.ScrollBox->horizontalScrollBar()->isVisible()) << factory;
  }
  QApplication::setStyle(QStyleFactory::create(style));
  QApplication::setPalette(palette);
  qApp->setStyleSheet(sheet);
}

// One page class shows every element. Fault shown: a page opened after another element's page
// took that page's saved bounds, so a long page opened at the size of a short one, scrolling
// both ways.
TEST_F(ElementSettings, EachElementsPageKeepsItsOwnBounds) {
  const gstown::TElement balance = gstown::MakeElement("videobalance"), x264 = gstown::MakeElement("x264enc");
  ASSERT_TRUE(balance && x264);
  const QSize fitted = TForm_ElementSettingsPage(x264.get(), QStringLiteral("x264enc"), {}).size();
  const QSize resized(fitted.width() / 2, fitted.height() / 3);
  {
    TForm_ElementSettingsPage page(balance.get(), QStringLiteral("videobalance"), {});
    page.show();
    page.resize(resized);  // as the operator drags it
    QCoreApplication::processEvents();
    page.hide();
  }
  {
    TForm_ElementSettingsPage page(x264.get(), QStringLiteral("x264enc"), {});
    page.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(page.size(), fitted);
    EXPECT_FALSE(page.ScrollBox->horizontalScrollBar()->isVisible());
    page.hide();
  }
  TForm_ElementSettingsPage again(balance.get(), QStringLiteral("videobalance"), {});
  again.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(again.size(), resized);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ElementSettingsKinds, testing::ValuesIn(kKinds),
                         [](const auto& I) { return std::string(I.param.Factory); });

TEST_F(ElementSettings, EditorsFollowThePropertyTypes) {
  const gstown::TElement e = gstown::MakeElement("x264enc");
  TForm_ElementSettingsPage page(e.get(), QStringLiteral("x264enc"), {});
  EXPECT_NE(qobject_cast<QSpinBox*>(page.Row(QStringLiteral("bitrate"))->Editor), nullptr);
  EXPECT_NE(qobject_cast<QCheckBox*>(page.Row(QStringLiteral("interlaced"))->Editor), nullptr);
  auto* speed = qobject_cast<QComboBox*>(page.Row(QStringLiteral("speed-preset"))->Editor);
  ASSERT_NE(speed, nullptr);
  EXPECT_GE(speed->findText(QStringLiteral("ultrafast")), 0);
  EXPECT_NE(qobject_cast<QListWidget*>(page.Row(QStringLiteral("tune"))->Editor), nullptr);
  EXPECT_NE(qobject_cast<QLineEdit*>(page.Row(QStringLiteral("option-string"))->Editor), nullptr);
}

TEST_F(ElementSettings, OutOfRangeValuesAreRefusedNeverClamped) {
  const gstown::TElement e = gstown::MakeElement("videobalance");
  const std::vector<TElementProperty> props = ListElementSettingsProperties(e.get());
  const auto sat = std::find_if(props.begin(), props.end(), [](const auto& P) { return P.Name == QLatin1String("saturation"); });
  ASSERT_NE(sat, props.end());
  struct {
    const char* Text;
    bool Taken;
  } const cases[] = {{"0", true}, {"2", true}, {"2.5", false}, {"-1", false}, {"grey", false}};
  for (const auto& c : cases) {
    EXPECT_EQ(SetElementPropertyText(e.get(), *sat, QString::fromLatin1(c.Text)), c.Taken) << c.Text;
    if (c.Taken) EXPECT_EQ(ElementPropertyText(e.get(), *sat), QString::fromLatin1(c.Text));
  }
  EXPECT_EQ(ElementPropertyText(e.get(), *sat), QStringLiteral("2"));  // the last value taken stays
  // On the page the spin box takes no value past its range.
  TForm_ElementSettingsPage page(e.get(), QStringLiteral("videobalance"), {});
  auto* spin = qobject_cast<QDoubleSpinBox*>(page.Row(QStringLiteral("saturation"))->Editor);
  ASSERT_NE(spin, nullptr);
  spin->setFocus();
  spin->selectAll();
  QTest::keyClicks(spin, QStringLiteral("5"));
  page.TryRow(*page.Row(QStringLiteral("saturation")));
  EXPECT_LE(spin->value(), 2.0);
  EXPECT_FALSE(page.Row(QStringLiteral("saturation"))->Refused);
}

// A value of the editor's form that the element does not take (a client without its port is
// dropped by the sink) is marked on its row, logged, and never kept; the next good one is.
TEST_F(ElementSettings, AValueTheElementDropsIsMarkedRefusedAndNotKept) {
  const gstown::TElement e = gstown::MakeElement("multiudpsink");
  if (!e) GTEST_SKIP() << "multiudpsink missing: run scripts/install-deps.sh";
  TLogCapture log;
  TForm_ElementSettingsPage page(e.get(), QStringLiteral("UDP"), {});
  TForm_ElementSettingsPage::TRow* row = page.Row(QStringLiteral("clients"));
  ASSERT_NE(row, nullptr);
  auto* edit = qobject_cast<QLineEdit*>(row->Editor);
  ASSERT_NE(edit, nullptr);
  edit->setText(QStringLiteral("127.0.0.1"));
  page.TryRow(*row);
  EXPECT_TRUE(row->Refused);
  ASSERT_NE(row->State, nullptr);
  EXPECT_EQ(row->State->text(), QStringLiteral("refused"));
  EXPECT_TRUE(log.Contains(QStringLiteral("UDP: clients = \"127.0.0.1\" refused by the element")));
  EXPECT_EQ(page.AcceptedValues().count(QStringLiteral("clients")), 0u);

  edit->setText(QStringLiteral("127.0.0.1:5004"));
  page.TryRow(*row);
  EXPECT_FALSE(row->Refused);
  EXPECT_TRUE(row->State->text().isEmpty());
  EXPECT_EQ(page.AcceptedValues().at(QStringLiteral("clients")), QStringLiteral("127.0.0.1:5004"));
}

TEST_F(ElementSettings, OkStoresForTheComputerAndEveryMadeElementGetsIt_CancelChangesNothing) {
  Answer([](TForm_ElementSettingsPage& P) {
    qobject_cast<QDoubleSpinBox*>(P.Row(QStringLiteral("saturation"))->Editor)->setValue(0);
    P.Button_CANCEL->click();
  });
  EXPECT_FALSE(ExecuteCatalogueElementSettings(QStringLiteral("videobalance"), QStringLiteral("Video balance")));
  EXPECT_TRUE(StoredElementSettings(QStringLiteral("videobalance")).empty());
  EXPECT_FALSE(QFile::exists(ElementSettingsFile()));

  Answer([](TForm_ElementSettingsPage& P) {
    EXPECT_EQ(P.windowTitle(), QStringLiteral("Video balance"));
    qobject_cast<QDoubleSpinBox*>(P.Row(QStringLiteral("saturation"))->Editor)->setValue(0);
    P.Button_OK->click();  // the value still in its editor counts
  });
  EXPECT_TRUE(ExecuteCatalogueElementSettings(QStringLiteral("videobalance"), QStringLiteral("Video balance")));
  const TElementSettings stored = StoredElementSettings(QStringLiteral("videobalance"));
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored.at(QStringLiteral("saturation")), QStringLiteral("0"));
  const gstown::TElement made = gstown::MakeElement("videobalance");
  ApplyStoredElementSettings(made.get());
  double sat = -1;
  g_object_get(made.get(), "saturation", &sat, nullptr);
  EXPECT_EQ(sat, 0.0);

  // The next opening shows the stored value; "Defaults" brings every row back.
  Answer([](TForm_ElementSettingsPage& P) {
    EXPECT_EQ(qobject_cast<QDoubleSpinBox*>(P.Row(QStringLiteral("saturation"))->Editor)->value(), 0.0);
    P.Button_Defaults->click();
    P.Button_OK->click();
  });
  EXPECT_TRUE(ExecuteCatalogueElementSettings(QStringLiteral("videobalance"), QString()));
  EXPECT_TRUE(StoredElementSettings(QStringLiteral("videobalance")).empty());
}

// An export's element: the values come back as the plain map its dialog keeps, never stored for
// the computer, and the next opening starts from them.
TEST_F(ElementSettings, AFactorysPageHandsItsValuesToItsCallerOnly) {
  TElementSettings kept;
  Answer([](TForm_ElementSettingsPage& P) {
    qobject_cast<QSpinBox*>(P.Row(QStringLiteral("bitrate"))->Editor)->setValue(1500);
    P.Button_OK->click();
  });
  ASSERT_TRUE(ExecuteElementSettingsPage(QStringLiteral("x264enc"), QString(), kept));
  EXPECT_EQ(kept, (TElementSettings{{QStringLiteral("bitrate"), QStringLiteral("1500")}}));
  EXPECT_FALSE(QFile::exists(ElementSettingsFile()));
  int shown = 0;
  Answer([&](TForm_ElementSettingsPage& P) {
    shown = qobject_cast<QSpinBox*>(P.Row(QStringLiteral("bitrate"))->Editor)->value();
    P.Button_CANCEL->click();
  });
  EXPECT_FALSE(ExecuteElementSettingsPage(QStringLiteral("x264enc"), QString(), kept));
  EXPECT_EQ(shown, 1500);
  EXPECT_EQ(kept.size(), 1u);
  const gstown::TElement encoder = gstown::MakeElement("x264enc");
  EXPECT_EQ(ApplyElementSettings(encoder.get(), kept, QStringLiteral("export")), 1);
  guint bitrate = 0;
  g_object_get(encoder.get(), "bitrate", &bitrate, nullptr);
  EXPECT_EQ(bitrate, 1500u);
  EXPECT_FALSE(ExecuteElementSettingsPage(QStringLiteral("no-such-element"), QString(), kept));
}

TEST_F(ElementSettings, StoredSettingsTheElementNoLongerTakesAreSkippedWithOneLogLine) {
  StoreElementSettings(QStringLiteral("videobalance"), {{QStringLiteral("saturation"), QStringLiteral("7")},
                                                        {QStringLiteral("gone-property"), QStringLiteral("1")},
                                                        {QStringLiteral("hue"), QStringLiteral("0.5")}});
  TLogCapture log;
  const gstown::TElement made = gstown::MakeElement("videobalance");
  ApplyStoredElementSettings(made.get());
  double sat = -1, hue = -1;
  g_object_get(made.get(), "saturation", &sat, "hue", &hue, nullptr);
  EXPECT_EQ(sat, 1.0);  // its default
  EXPECT_EQ(hue, 0.5);
  EXPECT_EQ(log.Count(QStringLiteral("\"saturation\"")), 1);
  EXPECT_EQ(log.Count(QStringLiteral("\"gone-property\"")), 1);
  EXPECT_EQ(log.Count(QStringLiteral("\"hue\"")), 0);
}

// The file as another writer left it (a second program on the computer, an operator's editor):
// the next graph's reading takes the change, and elements added while the graph streams take
// that reading.
TEST_F(ElementSettings, AChangeOfTheFileByAnotherWriterReachesTheNextGraphsElements) {
  ASSERT_TRUE(StoreElementSettings(QStringLiteral("videobalance"), {{QStringLiteral("saturation"), QStringLiteral("0")}}));
  RefreshStoredElementSettings();  // a graph starts
  {
    QSettings other(ElementSettingsFile(), QSettings::IniFormat);
    other.setValue(QStringLiteral("videobalance/saturation"), QStringLiteral("1.5"));
    other.setValue(QStringLiteral("videobalance/hue"), QStringLiteral("-0.25"));
  }
  const gstown::TElement streamed = gstown::MakeElement("videobalance");
  ApplyLastReadElementSettings(streamed.get());
  double sat = -1;
  g_object_get(streamed.get(), "saturation", &sat, nullptr);
  EXPECT_EQ(sat, 0.0) << "an element the streaming graph adds takes the graph's reading";

  RefreshStoredElementSettings();
  const gstown::TElement next = gstown::MakeElement("videobalance");
  ApplyLastReadElementSettings(next.get());
  double hue = 0;
  g_object_get(next.get(), "saturation", &sat, "hue", &hue, nullptr);
  EXPECT_EQ(sat, 1.5);
  EXPECT_EQ(hue, -0.25);
  EXPECT_EQ(StoredElementSettings(QStringLiteral("videobalance")).size(), 2u);
}

TEST_F(ElementSettings, ReadPropertysFromFilterNeedsAMadeElementWithAnOfferedProperty) {
  EXPECT_TRUE(ReadPropertysFromFilter(QStringLiteral("x264enc")));
  EXPECT_FALSE(ReadPropertysFromFilter(QStringLiteral("no-such-element")));
  EXPECT_FALSE(ReadPropertysFromFilter(QString()));
  EXPECT_FALSE(ExecuteCatalogueElementSettings(QStringLiteral("no-such-element"), QString()));
}

TEST(ElementSettingsLines, CatalogueLinesNameTheirFilter) {
  const std::pair<const char*, const char*> cases[] = {{"- Used: Video balance", "Video balance"},
                                                       {"- Used (=Pref): H.264 decoder", "H.264 decoder"},
                                                       {"- Preferred: X", "X"},
                                                       {"- Wanted: Y", "Y"},
                                                       {"12.  Z filter", "Z filter"},
                                                       {"Plain", "Plain"}};
  for (const auto& [line, name] : cases)
    EXPECT_EQ(CatalogueFilterNameOfLine(QString::fromLatin1(line)), QString::fromLatin1(name)) << line;
}

}  // namespace
}  // namespace lvtest
