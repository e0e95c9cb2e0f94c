// The ORV-NET Adapter window, its pages and the preset editor against loopback fake adapters,
// time driven by hand. Faults guarded: a chatty adapter filled the boxes, the log and the web
// channel without bound; a driver update that missed a reply left the adapter's idle work
// paused; a removed adapter left its page bound to the freed device.

#include "LANAdapterFixture.h"

#include "core/ScopeExit.h"
#include "platform/Win32_Types.h"
#include "remote/Form_QMT_LAN_Adapter.h"
#include "remote/QMT_LAN_Adapter_Device_Frame.h"
#include "remote/QMT_LAN_Adapter_InputsPreset_Frame.h"
#include "remote/RemoteHeaderLayout.h"
#include "ui/ORVDialogMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTabWidget>
#include <QTreeWidget>

#include <stdexcept>

using namespace adaptertest;
using gmmtest::Advance;
using gmmtest::LogContains;

namespace {

class AdapterPage : public LANAdapterTest {
 protected:
  void SetUp() override {
    LANAdapterTest::SetUp();
    T->Finished_Initialization();
    TORVDialogWithTimeOut::SetShownHook([this](TORVDialogWithTimeOut* Box) {
      QString texts;
      for (const QLabel* l : Box->findChildren<QLabel*>()) texts += l->text();
      Boxes << Box->windowTitle() + QStringLiteral(": ") + texts;
      Box->Press(IDOK);
    });
  }
  void TearDown() override {
    Page.reset();
    TORVDialogWithTimeOut::SetShownHook(nullptr);
    LANAdapterTest::TearDown();
  }
  TFrame_ORV_LAN_Adapter_Device& Bind(TQMT_LAN_Adapter_Device& D) {
    Page = std::make_unique<TFrame_ORV_LAN_Adapter_Device>();
    Page->WebChannel = [this](int32_t, const QString& L) { Web << L; };
    Page->SetAssigned_LAN_AdapterDevice(&D);
    return *Page;
  }
  QString Top() const { return Page->ComboBox_Adapter_Incoming->itemText(0); }
  std::unique_ptr<TFrame_ORV_LAN_Adapter_Device> Page;
  QStringList Boxes, Web;
};

// ---- received lines and status ----

TEST_F(AdapterPage, RepeatedLineShowsOnceWithItsCountAndTheBoxesStayBounded) {
  Make();
  Bind(Device());
  constexpr int32_t interval = TFrame_ORV_LAN_Adapter_Device::BoxUpdateIntervalMS;
  Device().ReceiveBytes("IR_DevA:input=7\n");
  Page->IdleAction(nullptr, gmmtest::g_Now.load());  // one shown, four on top of it
  for (int i = 0; i < 4; ++i) Device().ReceiveBytes("IR_DevA:input=7\n");
  Page->IdleAction(nullptr, gmmtest::g_Now.load());
  EXPECT_FALSE(Top().startsWith(QStringLiteral(" ("))) << "the box takes waiting lines once per interval";
  Advance(interval);
  Page->IdleAction(nullptr, gmmtest::g_Now.load());
  EXPECT_EQ(Page->ComboBox_Adapter_Incoming->count(), 1);
  EXPECT_TRUE(Top().startsWith(QStringLiteral(" (4) "))) << Top().toStdString();
  EXPECT_TRUE(Top().endsWith(QStringLiteral("  IR_DevA:input=7")));
  for (int i = 0; i < 80; ++i) {
    Device().ReceiveBytes(QByteArrayLiteral("IR_DevA:input=") + QByteArray::number(100 + i) + '\n');
    if (i % 7 == 0) {
      Advance(interval / 2);
      Page->IdleAction(nullptr, gmmtest::g_Now.load());
    }
  }
  Advance(interval);
  Page->IdleAction(nullptr, gmmtest::g_Now.load());
  EXPECT_EQ(Page->ComboBox_Adapter_Incoming->count(), 51);
  EXPECT_TRUE(Top().endsWith(QStringLiteral("  IR_DevA:input=179"))) << "the newest line on top";
  EXPECT_TRUE(Page->ComboBox_Adapter_Incoming->itemText(1).endsWith(QStringLiteral("  IR_DevA:input=178")));
  EXPECT_TRUE(Page->ComboBox_Adapter_Incoming->itemText(50).endsWith(QStringLiteral("  IR_DevA:input=129")));
  QLineEdit* edit = Page->ComboBox_Adapter_Incoming->lineEdit();
  edit->grab();
  EXPECT_EQ(edit->text(), Top()) << "painted, the edit line shows the newest line";
  EXPECT_FALSE(Top().startsWith(QLatin1Char(' ')));
  Device().ReceiveBytes("IR_DevA:input=180\n");
  Advance(interval);
  Page->IdleAction(nullptr, gmmtest::g_Now.load());
  QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(edit, &twice);  // before any paint
  EXPECT_EQ(edit->selectedText(), QStringLiteral("IR_DevA:input=180")) << edit->text().toStdString();
  for (int i = 0; i < 130; ++i) Page->Adapter_ClientError(10061, QStringLiteral("refused ") + QString::number(i));
  Page->IdleAction(nullptr, gmmtest::g_Now.load());
  EXPECT_EQ(Page->ComboBox_Adapter_Status->count(), 100);
  EXPECT_TRUE(Page->ComboBox_Adapter_Status->toolTip().startsWith(QStringLiteral("Last error (")));
  EXPECT_TRUE(Page->ComboBox_Adapter_Status->toolTip().endsWith(QStringLiteral("): refused 129")));
}

TEST_F(AdapterPage, SocketErrorSuppressesDisconnectedAndTimeoutUntilTheNextConnection) {
  Make();
  Bind(Device());
  Page->Adapter_ClientError(10060, QStringLiteral("timed out"));
  Page->Adapter_ClientDisconnected();
  Device().SetDisconnectedCausedByTimeout(true);
  Page->IdleAction(nullptr, gmmtest::g_Now.load());
  EXPECT_EQ(Page->ComboBox_Adapter_Status->count(), 1);
  Page->Adapter_ClientConnected();
  Page->Adapter_ClientDisconnected();
  Page->IdleAction(nullptr, gmmtest::g_Now.load());
  Page->IdleAction(nullptr, gmmtest::g_Now.load());  // the time-out entry once per connection
  ASSERT_EQ(Page->ComboBox_Adapter_Status->count(), 4);
  EXPECT_TRUE(Page->ComboBox_Adapter_Status->itemText(0).endsWith(QStringLiteral("Connection timed out!...")));
  EXPECT_TRUE(Page->ComboBox_Adapter_Status->itemText(1).endsWith(QStringLiteral("  Disconnected")));
  EXPECT_TRUE(Page->ComboBox_Adapter_Status->itemText(2).endsWith(QStringLiteral("  Connected")));
}

TEST_F(AdapterPage, BurstIsShownAtAHundredASecondWhileEveryLineReachesThePreset) {
  Make();
  TQMT_LAN_Adapter_InputsPreset* p = Device().Assigned_InputsPreset();
  p->SetInputsCount(0);
  TQMT_LAN_Adapter_Input* in = p->AddInput();
  in->SetInputString(QStringLiteral("IR_DevA:input=7\n"));
  in->SetOutputCommand(QStringLiteral(".REP"));
  Bind(Device());
  const QByteArray longTail(2000, 'x');
  for (int i = 0; i < 1000; ++i) Device().ReceiveBytes(i == 0 ? "IR_DevA:input=7" + longTail + "\n" : "IR_DevA:input=7\n");
  EXPECT_EQ(Page->ShownLines(), 100);
  EXPECT_EQ(Page->HeldBackLines(), 900);
  EXPECT_EQ(Web.size(), 100);
  EXPECT_LE(Web.value(0).size(), TFrame_ORV_LAN_Adapter_Device::MaxShownLineLength);
  EXPECT_EQ(Page->SameReadedDataCount(), 998);  // every line counted
  EXPECT_EQ(Ran.size(), 999);                   // the long first line matches no input
  EXPECT_TRUE(LogContains(QStringLiteral("received line(s) not shown (more than 100 a second)")));
  Advance(1000);
  Device().ReceiveBytes("IR_DevA:input=8\n");
  EXPECT_EQ(Page->ShownLines(), 101);
}

// ---- time-code settings ----

TEST_F(AdapterPage, MidiReadAndSendExcludeEachOther) {
  Make();
  Bind(Device());
  Page->CheckBox_SendTimecode->setChecked(true);
  Page->CheckBox_SendTimecodeClick();
  EXPECT_TRUE(Device().EnableTimeCodeSending());
  Page->CheckBox_ReadTimecode->setChecked(true);
  Page->CheckBox_ReadTimecodeClick();
  EXPECT_FALSE(Page->CheckBox_SendTimecode->isChecked());
  EXPECT_TRUE(Device().EnableTimeCodeReading());
  EXPECT_FALSE(Device().EnableTimeCodeSending());
  Page->CheckBox_SendTimecode->setChecked(true);
  Page->CheckBox_SendTimecodeClick();
  EXPECT_FALSE(Page->CheckBox_ReadTimecode->isChecked());
  EXPECT_FALSE(Device().EnableTimeCodeReading());
}

TEST_F(AdapterPage, DefaultSetsTheToleranceEvenWhileItsEditIsDisabled) {
  Make();
  Device().SetTimeCodeTolerancyTime(3000);
  Device().SetTimeCodeOffsetTime(200);
  Device().SetTimeCodeSendOffsetTime(300);
  Bind(Device());
  Page->IdleAction(nullptr, gmmtest::g_Now.load());  // neither mode: the edits are disabled
  ASSERT_FALSE(Page->Edit_Tolerancy->isEnabled());
  Page->Button_DefaultClick();
  EXPECT_EQ(Device().TimeCodeTolerancyTime(), 500);
  EXPECT_EQ(Device().TimeCodePrerollTime(), 0);
  EXPECT_EQ(Device().TimeCodeOffsetTime(), 0);
  EXPECT_EQ(Device().TimeCodeSendOffsetTime(), 0);
  EXPECT_EQ(Page->Edit_Tolerancy->text(), QStringLiteral("500"));
}

struct TOffset1Case {
  const char* Name;
  bool Hex;
  QString Typed;
  int64_t Want;
  QString Shown;
};
class Offset1 : public AdapterPage, public testing::WithParamInterface<TOffset1Case> {};

TEST_P(Offset1, LeavingTheEditStoresTheNumber) {
  Make();
  Device().SetFreeTimeCodePreOffset(7);
  Bind(Device());
  Page->CheckBox_Hex->setChecked(GetParam().Hex);
  Page->CheckBox_HexClick();
  Page->Edit_Offset1->setText(GetParam().Typed);
  Page->Edit_Offset1Exit();
  EXPECT_EQ(Device().FreeTimeCodePreOffset(), GetParam().Want);
  EXPECT_EQ(Page->Edit_Offset1->text(), GetParam().Shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Offset1,
    testing::Values(TOffset1Case{"LettersReadAsHexShownDecimal", false, QStringLiteral("1F"), 31, QStringLiteral("31")},
                    TOffset1Case{"LettersReadAsHexShownHex", true, QStringLiteral("1F"), 31, QStringLiteral("$1F")},
                    TOffset1Case{"Decimal", false, QStringLiteral("25"), 25, QStringLiteral("25")},
                    TOffset1Case{"DollarHex", false, QStringLiteral("$10"), 16, QStringLiteral("16")},
                    TOffset1Case{"UnreadableKeepsTheValue", false, QStringLiteral("$1G"), 7, QStringLiteral("$1G")}),
    [](const auto& I) { return std::string(I.param.Name); });

// ---- driver update ----

class DriverUpdate : public AdapterPage {
 protected:
  enum class TStop { None, NoSendStream, EscapeInUpload, NoBurnAnswer };

  // The adapter's side of the handshake, answered whenever the page pauses.
  void Answer() {
    Pump(1);
    if (!Fake.Connected()) return;
    if (Stage == 0 && Fake.Got.contains("DataFlash:writebank=0\n")) {
      Stage = 1;
      SentAt = Fake.Got.size();
      if (Stop != TStop::NoSendStream) Fake.Send("DataFlash:sendstream\n");
    } else if (Stage == 1 && Fake.Got.size() >= SentAt + 4 + Content.size()) {
      Stage = 2;
      UploadedAt = gmmtest::g_Now.load();
      if (Stop != TStop::EscapeInUpload) Fake.Send("DataFlash:writebank:OK\n");
    } else if (Stage == 2 && Fake.Got.contains("DataFlash:burnbank=0\n")) {
      Stage = 3;
      if (Stop != TStop::NoBurnAnswer) Fake.Send("DataFlash:burnbank:OK\n");
    }
  }
  QString Run(const QString& Name, const QByteArray& Bytes, TStop S) {
    Stop = S;
    Content = Bytes;
    const QString file = Root + QLatin1Char('/') + Name;
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Bytes);
    f.close();
    TQMT_LAN_Adapter_Device& d = Greeted();
    Bind(d);
    Page->Pause = [this](int32_t MS) {
      Answer();
      Advance(MS);
    };
    Page->EscapePressed = [this] { return Stop == TStop::EscapeInUpload && Stage >= 2; };
    const QString result = Page->RunDriverUpdate(file);
    EXPECT_TRUE(d.IdleActionAllowed());
    EXPECT_EQ(d.ConnectionCheckedTime(), gmmtest::g_Now.load() + 5000);
    return result;
  }
  static QByteArray Generated(int N) {
    QByteArray b(N, '\0');
    for (int i = 0; i < N; ++i) b[i] = char((i * 37 + 11) & 0xFF);
    return b;
  }
  TStop Stop = TStop::None;
  QByteArray Content;
  int Stage = 0;
  qsizetype SentAt = 0;
  int64_t UploadedAt = 0;
};

TEST_F(DriverUpdate, UploadsSizeAndBytesThenBurns) {
  const QByteArray bytes = Generated(1000);
  const QString result = Run(QStringLiteral("x.ORV_LAN_Adapter_Driver0"), bytes, TStop::None);
  EXPECT_EQ(result, QStringLiteral("Driver update OK (DataFlash:burnbank:OK\n)"));
  const qsizetype at = Fake.Got.indexOf("DataFlash:writebank=0\n");
  ASSERT_GE(at, 0);
  const QByteArray upload = Fake.Got.mid(at + 22, 4 + 1000);
  EXPECT_EQ(upload.left(4), QByteArray::fromHex("e8030000"));
  EXPECT_EQ(upload.mid(4), bytes);
  EXPECT_TRUE(Fake.Got.mid(at + 22 + 1004).contains("DataFlash:burnbank=0\n"));
  EXPECT_TRUE(LogContains(QStringLiteral("WAITING for 'DataFlash:burnbank:OK', this may take 2 minutes (ESC = break)...")));
  EXPECT_TRUE(Boxes.value(0).startsWith(QStringLiteral("Driver update OK: "))) << Boxes.join('|').toStdString();
}

struct TFailCase {
  const char* Name;
  const char* File;
  int Size;
  int Stop;
  const char* Want;  // beginning of the result
};
class DriverUpdateFails : public DriverUpdate, public testing::WithParamInterface<TFailCase> {};

TEST_P(DriverUpdateFails, EndsWithItsErrorAndResumesTheDevice) {
  const int64_t start = gmmtest::g_Now.load();
  const QString result = Run(QString::fromLatin1(GetParam().File), Generated(GetParam().Size), TStop(GetParam().Stop));
  EXPECT_TRUE(result.startsWith(QString::fromLatin1(GetParam().Want))) << result.toStdString();
  EXPECT_EQ(Boxes.size(), 1);
  EXPECT_TRUE(Boxes.value(0).startsWith(QStringLiteral("Driver update error: ")));
  if (TStop(GetParam().Stop) == TStop::EscapeInUpload) EXPECT_LT(gmmtest::g_Now.load() - UploadedAt, 1000);
  if (GetParam().Size == 0 || GetParam().Size > 1000 || QByteArray(GetParam().File).endsWith(".bin"))
    EXPECT_FALSE(Fake.Got.contains("DataFlash"));  // refused before anything went out
  if (TStop(GetParam().Stop) == TStop::NoBurnAnswer) EXPECT_GE(gmmtest::g_Now.load() - start, 120000);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DriverUpdateFails,
    testing::Values(
        TFailCase{"WrongExtension", "x.bin", 1000, 0, "Driver update error: Wrong file extension"},
        TFailCase{"EmptyFile", "x.ORV_LAN_Adapter_Driver0", 0, 0, "Driver update error: Wrong filesize"},
        TFailCase{"OversizedFile", "x.ORV_LAN_Adapter_Driver1", 8 * 1024 * 1024 + 1, 0,
                  "Driver update error: Wrong filesize"},
        TFailCase{"NoSendStream", "x.ORV_LAN_Adapter_Driver0", 1000, 1,
                  "Driver update error: DataFlash:sendstream expected ("},
        TFailCase{"EscapeInUpload", "x.ORV_LAN_Adapter_Driver0", 1000, 2,
                  "Driver update error: DataFlash:writebank:OK expected ("},
        TFailCase{"NoBurnAnswer", "x.ORV_LAN_Adapter_Driver0", 1000, 3,
                  "Driver update error: DataFlash:burnbank:OK expected ("}),
    [](const auto& I) { return std::string(I.param.Name); });

TEST_F(DriverUpdate, SendStreamAmongABurstStillEndsTheWait) {
  Content = Generated(10);
  const QString file = Root + QStringLiteral("/y.ORV_LAN_Adapter_Driver0");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(Content);
  f.close();
  TQMT_LAN_Adapter_Device& d = Greeted();
  Bind(d);
  bool burst = false;
  Page->Pause = [&](int32_t MS) {
    if (!burst && Fake.Got.contains("DataFlash:writebank=0\n")) {
      burst = true;
      Stage = 1;
      SentAt = Fake.Got.size();
      // Shown lines are bounded: the awaited reply comes after the hundredth.
      for (int i = 0; i < 300; ++i) d.ReceiveBytes(QByteArrayLiteral("IR_DevA:input=") + QByteArray::number(i) + '\n');
      d.ReceiveBytes("DataFlash:sendstream\n");
    } else if (burst) {
      Answer();
    }
    Pump(1);
    Advance(MS);
  };
  EXPECT_EQ(Page->RunDriverUpdate(file), QStringLiteral("Driver update OK (DataFlash:burnbank:OK\n)"));
  EXPECT_GT(Page->HeldBackLines(), 0);
}

// ---- the preset editor ----

class PresetEditor : public AdapterPage {
 protected:
  TFrame_LAN_Adapter_InputsPreset& Editor() { return *Page->Frame_LAN_Adapter_InputsPreset; }
  QTreeWidget& List() { return *Editor().VirtualStringTree_InputsPreset; }
  void Idle() { Editor().IdleAction(nullptr, gmmtest::g_Now.load()); }
  void EditOn() {
    Editor().CheckBox_EditInputs->setChecked(true);
    Editor().CheckBox_EditInputsClick();
    Editor().CommandSelector = [] { return nullptr; };
  }
};

TEST_F(PresetEditor, TwoAddsBeforeAnIdleStepShowTwoLinesNewestOnTop) {
  Make();
  Device().Assigned_InputsPreset()->SetInputsCount(0);
  Bind(Device());
  Editor().BitBtn_AddClick();
  Editor().BitBtn_AddClick();
  Idle();
  ASSERT_EQ(List().topLevelItemCount(), 2);
  EXPECT_EQ(List().topLevelItem(0)->text(0), QStringLiteral("unassigned (2)"));
  EXPECT_EQ(List().topLevelItem(1)->text(1), QStringLiteral("unassigned (1)"));
  EXPECT_TRUE(Editor().CheckBox_ChangedData->isChecked());
}

TEST_F(PresetEditor, RemovingSelectedRowsDeletesThemAndMarksModified) {
  Make();
  Device().Assigned_InputsPreset()->SetInputsCount(3);
  Bind(Device());
  Idle();
  EditOn();
  Editor().BitBtn_RemoveClick();  // nothing selected
  EXPECT_FALSE(Editor().ChangedData());
  List().topLevelItem(0)->setSelected(true);
  List().topLevelItem(2)->setSelected(true);
  Editor().BitBtn_RemoveClick();
  EXPECT_TRUE(Editor().ChangedData());
  Idle();
  EXPECT_EQ(Device().Assigned_InputsPreset()->InputsCount(), 1);
  EXPECT_EQ(List().topLevelItemCount(), 1);
}

TEST_F(PresetEditor, SwitchingPresetSavesTheModifiedOneAndANewNameCopiesTheCurrent) {
  Make();
  Device().SetInputPresetName(QStringLiteral("First"));
  Device().Assigned_InputsPreset()->SetInputsCount(0);
  Bind(Device());
  Editor().BitBtn_AddClick();
  Editor().ComboBox_PresetName->setEditText(QStringLiteral("Second"));
  Editor().ComboBox_PresetNameExit();
  EXPECT_TRUE(QFile::exists(LANAdapterPresetsFolder + QStringLiteral("First") + LANAdapterInputPresetExtension));
  EXPECT_EQ(Device().InputPresetName(), QStringLiteral("Second"));
  EXPECT_EQ(Device().Assigned_InputsPreset()->InputsCount(), 1);  // a copy of First
  EXPECT_FALSE(Editor().ChangedData());
}

TEST_F(PresetEditor, ImportKeepsTheFolderFileOfTheSameName) {
  Make();
  QDir().mkpath(LANAdapterPresetsFolder);
  const QString ext = QString::fromLatin1(LANAdapterInputPresetExtension);
  const QString outside = Root + QStringLiteral("/elsewhere/Shared") + ext;
  {
    TQMT_LAN_Adapter_InputsPreset p(Manager.get(), QStringLiteral("Shared"));
    p.SetInputsCount(5);
    ASSERT_TRUE(p.SaveToFile());
    QDir().mkpath(Root + QStringLiteral("/elsewhere"));
    ASSERT_TRUE(QFile::rename(LANAdapterPresetsFolder + QStringLiteral("Shared") + ext, outside));
    p.SetInputsCount(2);
    ASSERT_TRUE(p.SaveToFile());
  }
  Bind(Device());
  Editor().ChooseImportFile = [&](const QString&) { return outside; };
  Editor().MI_ImportPresetClick();
  EXPECT_EQ(Device().InputPresetName(), QStringLiteral("Shared"));
  EXPECT_EQ(Device().Assigned_InputsPreset()->InputsCount(), 2);
}

TEST_F(PresetEditor, CellEditPausesMatchingAndDoubleClickRunsTheLine) {
  Make();
  TQMT_LAN_Adapter_InputsPreset* p = Device().Assigned_InputsPreset();
  p->SetInputsCount(0);
  TQMT_LAN_Adapter_Input* in = p->AddInput();
  in->SetInputString(QStringLiteral("IR_DevA:input=7\n"));
  in->SetOutputCommand(QStringLiteral(".REP"));
  Bind(Device());
  Idle();
  EditOn();
  List().show();
  List().editItem(List().topLevelItem(0), 2);
  ASSERT_TRUE(Device().Editing());
  Device().ReceiveBytes("IR_DevA:input=7\n");
  EXPECT_TRUE(Ran.isEmpty());
  // Escape in the cell's editor cancels the edit.
  QLineEdit* cell = List().viewport()->findChild<QLineEdit*>();
  ASSERT_NE(cell, nullptr);
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(cell, &escape);
  Pump();
  EXPECT_FALSE(Device().Editing());
  EXPECT_FALSE(Editor().ChangedData());
  Device().ReceiveBytes("IR_DevA:input=7\n");
  EXPECT_EQ(Ran.size(), 1);

  Editor().CheckBox_EditInputs->setChecked(false);
  Editor().CheckBox_EditInputsClick();
  Editor().VirtualStringTree_InputsPresetDblClick(0, 0);
  EXPECT_EQ(Ran.size(), 2);
  Commands->SetBlockRemoteCommandsIfPlaying(true);
  T->SetStatus(msPlaying);
  Editor().VirtualStringTree_InputsPresetDblClick(0, 0);
  EXPECT_EQ(Ran.size(), 2);
}

TEST_F(PresetEditor, CellsShowNothingWhileTheProgramStartsOrEnds) {
  Make();
  Device().Assigned_InputsPreset()->SetInputsCount(1);
  Bind(Device());
  ProgramNotRunning = true;
  Idle();
  ProgramNotRunning = false;
  ASSERT_EQ(List().topLevelItemCount(), 1);
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(List().topLevelItem(0)->text(c).isEmpty()) << c;
  Editor().UpdateInputs();
  Idle();
  EXPECT_FALSE(List().topLevelItem(0)->text(0).isEmpty());
}

// ---- the window ----

class AdapterWindow : public AdapterPage {
 protected:
  void TearDown() override {
    W.reset();
    AdapterPage::TearDown();
  }
  TFormORV_LAN_Adapter_Manager& Window() {
    W = std::make_unique<TFormORV_LAN_Adapter_Manager>();
    W->SetManager(Manager.get());
    return *W;
  }
  void WIdle() { W->IdleAction(nullptr, gmmtest::g_Now.load()); }
  std::unique_ptr<TFormORV_LAN_Adapter_Manager> W;
};

TEST_F(AdapterWindow, ThreeAdaptersGetTheirCaptionsAndNumberedLayoutFiles) {
  GlobalSettings_WriteInteger(QString::fromLatin1(LANAdapterSettingsSection), QStringLiteral("AdapterCount"), 3);
  {
    QTreeWidget shape;
    shape.setColumnCount(3);
    shape.header()->resizeSection(0, 77);
    QString error;
    ASSERT_TRUE(SaveHeaderLayout(&shape, ConfigurationFolder + QStringLiteral("ORV_NET_Adapter_Header2.cfg"), error));
    shape.header()->resizeSection(0, 88);
    ASSERT_TRUE(SaveHeaderLayout(&shape, ConfigurationFolder + QStringLiteral("ORV_NET_Adapter_Header3.cfg"), error));
  }
  Make();
  Window();
  WIdle();
  ASSERT_EQ(W->PageControl_Adapters->count(), 3);
  EXPECT_EQ(W->PageControl_Adapters->tabText(0), QStringLiteral("Main-adapter[0]"));
  EXPECT_EQ(W->PageControl_Adapters->tabText(1), QStringLiteral("Adapter[1]"));
  EXPECT_EQ(W->PageControl_Adapters->tabText(2), QStringLiteral("Adapter[2]"));
  EXPECT_EQ(W->Page(1)->Frame_LAN_Adapter_InputsPreset->VirtualStringTree_InputsPreset->header()->sectionSize(0), 77);
  EXPECT_EQ(W->Page(2)->Frame_LAN_Adapter_InputsPreset->VirtualStringTree_InputsPreset->header()->sectionSize(0), 88);
  EXPECT_EQ(W->Page(2)->Assigned_LAN_AdapterDevice(), &Device(2));
}

TEST_F(AdapterWindow, AddAndRemoveAdaptersKeepPagesInStepAndTheFirstStays) {
  Make();
  Window();
  WIdle();
  W->MI_RemoveAdapterClick();
  EXPECT_EQ(Manager->AdaptersCount(), 1);
  EXPECT_EQ(W->PagesCount(), 1);
  W->MI_AddAdapterClick();
  W->MI_AddAdapterClick();
  EXPECT_EQ(W->PagesCount(), 3);
  W->MI_RemoveAdapterClick();
  EXPECT_EQ(Manager->AdaptersCount(), 2);
  EXPECT_EQ(W->PagesCount(), 2);
  EXPECT_EQ(W->PageControl_Adapters->count(), 2);
  Step(500);
  WIdle();  // no page is left on a freed adapter
}

TEST_F(AdapterWindow, RemoveWaitsForTheDriverUpdateOnTheLastPage) {
  GlobalSettings_WriteInteger(QString::fromLatin1(LANAdapterSettingsSection), QStringLiteral("AdapterCount"), 2);
  GlobalSettings_WriteString(Section(1), QStringLiteral("AdapterHostIP"), QStringLiteral("127.0.0.1"));
  GlobalSettings_WriteString(Section(1), QStringLiteral("AdapterPort"), QString::number(Fake.Port()));
  GlobalSettings_WriteBool(Section(1), QStringLiteral("Active"), true);
  Make();
  ASSERT_TRUE(Until([&] { return Device(1).Greeted(); }));
  Window();
  WIdle();
  const QString file = Root + QStringLiteral("/z.ORV_LAN_Adapter_Driver1");
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("abc");
  f.close();
  TFrame_ORV_LAN_Adapter_Device* page = W->Page(1);
  int removes = 0;
  page->Pause = [&](int32_t MS) {
    if (removes++ == 0) W->MI_RemoveAdapterClick();  // the operator's click while events are pumped
    Advance(MS);
  };
  EXPECT_TRUE(page->RunDriverUpdate(file).startsWith(QStringLiteral("Driver update error: DataFlash:sendstream expected (")));
  EXPECT_EQ(Manager->AdaptersCount(), 2);
  EXPECT_EQ(W->Page(1), page);
  W->MI_RemoveAdapterClick();
  EXPECT_EQ(W->PagesCount(), 1);
}

// A wheel no control took: plain scrolls down by a third of the delta, Shift sideways, other
// keys nothing; a focused list keeps the wheel. Enabled is the first page's.
TEST_F(AdapterWindow, TheWheelScrollsTheContentsAndEnabledIsTheFirstPages) {
  Make();
  Window();
  WIdle();
  W->Panel_Contents->setMinimumSize(3000, 3000);  // more than the window shows
  W->show();
  QApplication::processEvents();
  QScrollBar* v = W->ScrollBox_Contents->verticalScrollBar();
  QScrollBar* h = W->ScrollBox_Contents->horizontalScrollBar();
  ASSERT_TRUE(v->isVisible() && h->isVisible());
  struct TCase {
    Qt::KeyboardModifiers Mods;
    bool ListFocused;
    int Down, Right;
  };
  const TCase cases[] = {{Qt::NoModifier, false, 40, 0},
                         {Qt::ShiftModifier, false, 0, 40},
                         {Qt::ControlModifier, false, 0, 0},
                         {Qt::NoModifier, true, 0, 0}};
  for (const TCase& c : cases) {
    v->setValue(0);
    h->setValue(0);
    if (c.ListFocused)
      W->Page(0)->Frame_LAN_Adapter_InputsPreset->VirtualStringTree_InputsPreset->setFocus();
    else
      W->setFocus();
    QApplication::processEvents();
    // A turn towards the operator (negative) moves the contents down.
    const QPoint at(5, 5);
    QWheelEvent e(at, W->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, c.Mods, Qt::NoScrollPhase, false);
    QApplication::sendEvent(W.get(), &e);
    EXPECT_EQ(v->value(), c.Down) << int(c.Mods) << c.ListFocused;
    EXPECT_EQ(h->value(), c.Right) << int(c.Mods) << c.ListFocused;
    EXPECT_EQ(e.isAccepted(), c.Down + c.Right > 0);
  }
  EXPECT_TRUE(W->Enabled());
  W->SetEnabled(false);
  EXPECT_FALSE(W->Enabled());
  EXPECT_FALSE(W->Page(0)->isEnabled());
}

TEST_F(AdapterWindow, TypedIDStringShowsWithinHalfASecondOnlyWhileVisible) {
  Make();
  Window();
  WIdle();
  Commands->SetParameterString(QStringLiteral("0815"));
  Advance(500);
  WIdle();
  EXPECT_EQ(W->Label_IDString->text(), QStringLiteral("Welcome :)"));  // hidden
  W->show();
  Advance(500);
  WIdle();
  EXPECT_EQ(W->Label_IDString->text(), QStringLiteral("0815"));
}

TEST_F(AdapterWindow, FailingPageStopsNoLaterPage) {
  GlobalSettings_WriteInteger(QString::fromLatin1(LANAdapterSettingsSection), QStringLiteral("AdapterCount"), 3);
  Make();
  Window();
  WIdle();
  QList<int> ran;
  W->PageIdleStep = [&](TFrame_ORV_LAN_Adapter_Device* P, int64_t) {
    const int i = P == W->Page(1) ? 1 : P == W->Page(2) ? 2 : 0;
    ran << i;
    if (i == 1) throw std::runtime_error("page one");
  };
  WIdle();
  EXPECT_EQ(ran, (QList<int>{0, 1, 2}));
  EXPECT_TRUE(LogContains(QStringLiteral("NET_Adapter_Frames[1].IdleAction() ERROR:page one")));
}

TEST_F(AdapterWindow, TimecodeDeliveryEndsTenSecondsAfterTheLastEvent) {
  TQMT_LAN_Adapter_Device& d = Greeted();
  Window();
  WIdle();
  W->Frame_ORV_LAN_Adapter_Device->CheckBox_ReadTimecode->setChecked(true);
  W->Frame_ORV_LAN_Adapter_Device->CheckBox_ReadTimecodeClick();
  WIdle();
  ASSERT_TRUE(W->Frame_ORV_LAN_Adapter_Device->CheckBox_Connected->isChecked());
  EXPECT_FALSE(W->IsActuallyTimecodeReading(gmmtest::g_Now.load()));  // no event yet... long ago
  T->ProcessTimeCode(10'000'000, &d, false);
  const int64_t at = T->TimeCodeThisEventTime();
  EXPECT_TRUE(W->IsActuallyTimecodeReading(at + 9999));
  EXPECT_FALSE(W->IsActuallyTimecodeReading(at + 10000));
}

// ---- ".LAN_ADAPTER_COMMAND:" ----

TEST_F(AdapterWindow, AdapterCommandReachesTheListedActiveAdapters) {
  FakeAdapter fakes[3];
  GlobalSettings_WriteInteger(QString::fromLatin1(LANAdapterSettingsSection), QStringLiteral("AdapterCount"), 4);
  PointAtFake();
  for (int i = 1; i < 4; ++i) {
    GlobalSettings_WriteString(Section(i), QStringLiteral("AdapterHostIP"), QStringLiteral("127.0.0.1"));
    GlobalSettings_WriteString(Section(i), QStringLiteral("AdapterPort"), QString::number(fakes[i - 1].Port()));
    GlobalSettings_WriteBool(Section(i), QStringLiteral("Active"), i != 2);
  }
  Make();
  ASSERT_TRUE(Until([&] { return Device(0).Greeted() && Device(1).Greeted() && Device(3).Greeted(); }));
  {
    TQMT_LAN_Adapter_Manager* saved = GlobalLANAdapterManager;
    const TScopeExit restore([saved] { GlobalLANAdapterManager = saved; });
    GlobalLANAdapterManager = Manager.get();
    EXPECT_TRUE(Commands->ExecuteCommand(QStringLiteral(".LAN_ADAPTER_COMMAND:[1,3]PLAY"), nullptr, false, false));
    EXPECT_TRUE(Commands->ExecuteCommand(QStringLiteral(".LAN_ADAPTER_COMMAND:STOP"), nullptr, false, false));
  }
  ASSERT_TRUE(Until([&] { return fakes[0].Count("PLAY\n") == 1 && fakes[2].Count("PLAY\n") == 1 && Fake.Count("STOP\n") == 1; }));
  Pump();
  EXPECT_EQ(Fake.Count("PLAY\n"), 0);
  EXPECT_EQ(fakes[1].Got, QByteArray());
  EXPECT_EQ(fakes[0].Count("STOP\n"), 0);
}

}  // namespace
