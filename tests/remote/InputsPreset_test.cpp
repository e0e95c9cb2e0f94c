// Input presets: gathering input into a match, new inputs, names and their files.

#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Setup.h"
#include "remote/QMT_RemoteCommand_InputsPreset.h"
#include "remote/QMT_RemoteCommands_Manager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

class Presets : public testing::Test {
 protected:
  void SetUp() override {
    Root = lvtest::NewTempDir(QStringLiteral("presets"));
    Saved = InputPresetsFolder;
    InputPresetsFolder = Root + QStringLiteral("/Presets/InputPresets/");
    M = std::make_unique<TQMT_RemoteCommands_Manager>();
    M->AddCommand(QStringLiteral("Test: Record"), QString(), QStringLiteral(".REC"),
                  [this](TQMT_RemoteCommand_CustomCommand* R, const QString& S) {
                    if (!S.startsWith(R->CommandBaseString())) return false;
                    Ran << S;
                    return true;
                  },
                  true);
  }
  void TearDown() override {
    M.reset();
    InputPresetsFolder = Saved;
  }
  TQMT_RemoteCommand_InputsPreset* PlayPreset() {
    TQMT_RemoteCommand_InputsPreset* p = M->FindOrAddInputPreset(QStringLiteral("Show"), true, nullptr);
    p->SetInputsCount(1);
    p->Inputs(0)->SetInputString(QStringLiteral("play"));
    p->Inputs(0)->SetOutputCommand(QStringLiteral(".REC1"));
    return p;
  }
  QString Root, Saved;
  QStringList Ran;
  std::unique_ptr<TQMT_RemoteCommands_Manager> M;
};

TEST_F(Presets, GathersPiecesIntoAMatch) {
  TQMT_RemoteCommand_InputsPreset* p = PlayPreset();
  QString last, current, data = QStringLiteral("PLA");
  EXPECT_FALSE(p->ProcessInputData(last, current, data, false));
  EXPECT_EQ(current, QStringLiteral("PLA"));
  data = QStringLiteral("Y");
  EXPECT_TRUE(p->ProcessInputData(last, current, data, false));
  EXPECT_EQ(Ran, QStringList{QStringLiteral(".REC1")});
  EXPECT_TRUE(current.isEmpty());
  EXPECT_TRUE(last.isEmpty());  // the command is repeatable

  data = QStringLiteral("play\r\n");
  EXPECT_TRUE(p->ProcessInputData(last, current, data, true));
  EXPECT_EQ(data, QStringLiteral("play"));
  EXPECT_EQ(Ran.size(), 2);

  // Text longer than every input string can never match: it is dropped, not kept growing.
  data = QStringLiteral("playX");
  EXPECT_FALSE(p->ProcessInputData(last, current, data, false));
  EXPECT_TRUE(current.isEmpty());
}

TEST_F(Presets, NewInputsAndNames) {
  TQMT_RemoteCommand_InputsPreset* p = M->AddInputPreset();
  EXPECT_EQ(p->PresetName(), QStringLiteral("unnamed preset"));
  EXPECT_EQ(M->FindOrAddInputPreset(QString(), false, nullptr), p);
  p->SetInputsCount(3);
  const QString third = QStringLiteral("unassigned (3)");
  EXPECT_EQ(p->Inputs(2)->OutputCommandName(), third);
  EXPECT_EQ(p->Inputs(2)->InputString(), third);
  EXPECT_EQ(p->Inputs(2)->OutputCommand(), third);
  p->SetInputsCount(-1);
  EXPECT_EQ(p->InputsCount(), 3);
  p->SetInputsCount(0);
  EXPECT_EQ(p->InputsCount(), 0);
}

TEST_F(Presets, FileRoundTripInsideFolder) {
  TQMT_RemoteCommand_InputsPreset* p = PlayPreset();
  p->Inputs(0)->SetOutputCommandName(QStringLiteral("Record one"));
  p->SaveToFile();
  ASSERT_TRUE(QFile::exists(InputPresetsFolder + QStringLiteral("Show.ORV_CommandInputPreset")));

  auto other = std::make_unique<TQMT_RemoteCommands_Manager>();
  TQMT_RemoteCommand_InputsPreset* q = other->FindOrAddInputPreset(QStringLiteral("show"), false, nullptr);
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(q->InputsCount(), 1);
  EXPECT_EQ(q->Inputs(0)->OutputCommandName(), QStringLiteral("Record one"));
  EXPECT_EQ(q->Inputs(0)->InputString(), QStringLiteral("play"));
  EXPECT_EQ(q->Inputs(0)->OutputCommand(), QStringLiteral(".REC1"));

  // A name with folder parts is written inside the folder, and deleted from there.
  p->SaveToFile(QStringLiteral("../../Escape"));
  EXPECT_FALSE(QFile::exists(Root + QStringLiteral("/Escape.ORV_CommandInputPreset")));
  const QString inside = InputPresetsFolder + QStringLiteral("Escape.ORV_CommandInputPreset");
  EXPECT_TRUE(QFile::exists(inside));
  EXPECT_TRUE(M->DeleteInputPreset(QStringLiteral("../../escape")));
  EXPECT_FALSE(QFile::exists(inside));
  EXPECT_FALSE(M->DeleteInputPreset(QStringLiteral("none")));
}

}  // namespace
