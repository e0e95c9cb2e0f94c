// The adapter input recorder, offscreen: recorded lines into the memo, OK storing them, the
// trailing line breaks, the paired boxes, and the device's read handler and Editing flag given
// back on every way out.

#include "LANAdapterFixture.h"
#include "remote/QMT_LAN_Adapter_InputEditor_Dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

using namespace adaptertest;

namespace {

class LANAdapterRecorder : public LANAdapterTest {
 protected:
  static TForm_LAN_Adapter_InputEditor_Dialog* Form() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<TForm_LAN_Adapter_InputEditor_Dialog*>(w); f && f->isVisible()) return f;
    return nullptr;
  }
  // Runs the dialog on the first device's first input; Drive acts inside its modal loop.
  bool Run(const std::function<void(TForm_LAN_Adapter_InputEditor_Dialog&)>& Drive) {
    bool driven = false;
    QTimer::singleShot(0, [&] {
      ASSERT_TRUE(Until([] { return Form() != nullptr; }));
      Drive(*Form());
      driven = true;
    });
    const bool ok = Dialog.Execute(&Device(), Input);
    EXPECT_TRUE(driven);
    return ok;
  }
  void SetUp() override {
    LANAdapterTest::SetUp();
    Make();
    Input = Device().Assigned_InputsPreset()->AddInput();
    Input->SetOutputCommand(QStringLiteral(".REC input"));
    Device().OnAdapter_ClientRead = [this](TQMT_LAN_Adapter_Device*, const QByteArray& D) { Monitor << D; };
  }
  // The user's click on a box.
  static void UserClick(QCheckBox* Box) { Box->click(); }

  TLAN_Adapter_InputEditor_Dialog Dialog;
  TQMT_LAN_Adapter_Input* Input = nullptr;
  QList<QByteArray> Monitor;
};

TEST_F(LANAdapterRecorder, RecordsPortLinesAndOkStoresThemLineFeedEnded) {
  const bool ok = Run([&](TForm_LAN_Adapter_InputEditor_Dialog& F) {
    EXPECT_TRUE(Device().Editing());
    EXPECT_TRUE(F.CheckBox_Edit->isChecked());
    EXPECT_FALSE(F.CheckBox_Record->isChecked());
    F.Memo_InputString->clear();
    UserClick(F.CheckBox_Edit);  // unchecking Edit starts recording
    EXPECT_TRUE(F.CheckBox_Record->isChecked());
    EXPECT_TRUE(F.Memo_InputString->isReadOnly());
    for (const char* l : {"Digital_Input_Port1=1\n", "Data_IO_Socket\n", "Digital_Input_Port2=1\n", "Digital_Input_Port1=0\n"})
      Device().ReceiveBytes(l);
    EXPECT_EQ(F.Memo_InputString->toPlainText().count(QLatin1Char('\n')), 3);
    F.Button_OK->click();
  });
  EXPECT_TRUE(ok);
  EXPECT_EQ(Input->InputString(),
            QStringLiteral("Digital_Input_Port1=1\nDigital_Input_Port2=1\nDigital_Input_Port1=0\n"));
  EXPECT_TRUE(Ran.isEmpty());  // while recording the lines ran nothing
  EXPECT_TRUE(Monitor.isEmpty());
}

struct TReplaceCase {
  const char* Name;
  QByteArray First, Second;
};
class Replaces : public LANAdapterRecorder, public testing::WithParamInterface<TReplaceCase> {};

TEST_P(Replaces, SecondCodeReplacesTheFirst) {
  Run([&](TForm_LAN_Adapter_InputEditor_Dialog& F) {
    UserClick(F.CheckBox_Record);
    EXPECT_FALSE(F.CheckBox_Edit->isChecked());
    Device().ReceiveBytes(GetParam().First);
    Device().ReceiveBytes("Scheduler:TimeEvent=3\n");  // not recorded
    Device().ReceiveBytes(GetParam().Second);
    EXPECT_EQ(F.Memo_InputString->toPlainText(), QString::fromLatin1(GetParam().Second));
    F.Button_OK->click();
  });
  EXPECT_EQ(Input->InputString(), QString::fromLatin1(GetParam().Second));
}

INSTANTIATE_TEST_SUITE_P(Codes, Replaces,
                         testing::Values(TReplaceCase{"Infrared", "IR_DevA:input=1\n", "IR_DevA:input=2\n"},
                                         TReplaceCase{"MidiNote", "MIDI:note=60\n", "MIDI:note=61\n"}),
                         [](const auto& I) { return std::string(I.param.Name); });

TEST_F(LANAdapterRecorder, LeavingTheMemoKeepsOneTrailingLineBreak) {
  Run([&](TForm_LAN_Adapter_InputEditor_Dialog& F) {
    F.Memo_InputString->setPlainText(QStringLiteral("MIDI:note=60\n\n\n\n"));
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(F.Memo_InputString, &out);
    EXPECT_EQ(F.Memo_InputString->toPlainText(), QStringLiteral("MIDI:note=60\n"));
    F.Button_CANCEL->click();
  });
}

TEST_F(LANAdapterRecorder, CancelKeepsTheInputAndClosingGivesTheMonitorAndCommandsBack) {
  Input->SetInputString(QStringLiteral("MIDI:note=70\n"));
  const bool ok = Run([&](TForm_LAN_Adapter_InputEditor_Dialog& F) {
    UserClick(F.CheckBox_Edit);
    UserClick(F.CheckBox_Edit);  // checking Edit again stops recording
    EXPECT_FALSE(F.CheckBox_Record->isChecked());
    EXPECT_FALSE(Device().OnAdapter_ClientRead);
    F.Button_Clear->click();
    EXPECT_TRUE(F.Memo_InputString->toPlainText().isEmpty());
    EXPECT_FALSE(Dialog.Execute(&Device(), Input));  // one at a time
    F.Button_CANCEL->click();
  });
  EXPECT_FALSE(ok);
  EXPECT_EQ(Input->InputString(), QStringLiteral("MIDI:note=70\n"));
  EXPECT_FALSE(Device().Editing());
  Device().ReceiveBytes("MIDI:note=70\n");
  EXPECT_EQ(Ran, QStringList{QStringLiteral(".REC input")});
  EXPECT_EQ(Monitor, QList<QByteArray>{"MIDI:note=70\n"});
}

}  // namespace
