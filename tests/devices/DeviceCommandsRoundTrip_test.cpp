// Every PCOM and DMX command class comes back whole from an undo step (its binary record) and
// from the clipboard or a project (its section), read by its persistent class ID.

#include "TransportStoreFixture.h"
#include "devices/DMX_Commands.h"
#include "devices/DMX_Device.h"
#include "devices/PCOM_Commands.h"
#include "devices/PCom_Manager.h"
#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "common/TestEnv.h"

#include <functional>

namespace {

using namespace devtest;

// What identifies a command of the case: its class, base fields and own fields as text.
using TPrint = std::function<QString(TCustomCommand*)>;

// The class name comes first, so a command rebuilt as the wrong class fails the comparison even
// when its address and times agree.
QString Base(TCustomCommand* C) {
  return C->ClassType()->ClassName() + QStringLiteral(" %1 %2 %3 ").arg(C->Address()).arg(C->StartZeit()).arg(C->Dauer());
}

// Make builds the command in the store it is given. Print runs on the original and on the copy
// that was read back, and the test compares the two texts, so a field left out of Print is not
// checked.
struct RoundTripCase {
  const char* Name;
  std::function<TCustomCommand*(TCommandListmanager*)> Make;
  TPrint Print;
};

// Takes no store access itself: the caller must hold it, as SetUp does around Make.
template <class T>
T* New(TCommandListmanager* S, int64_t Start, int64_t Dauer) {
  T* c = TCustomCommand::CreateCommand<T>(S);
  c->SetAddress(0);
  c->SetStartZeit(Start);
  c->SetDauer(Dauer);
  return c;
}

const RoundTripCase Cases[] = {
    {"Fade",
     [](TCommandListmanager* S) {
       auto* c = New<TPCOMLampCommand>(S, Sec, 2 * Sec);
       c->SetEndHelligkeit(64);
       return c;
     },
     [](TCustomCommand* C) { return Base(C) + QString::number(static_cast<TPCOMLampCommand*>(C)->EndHelligkeit()); }},
    {"Flash300s",
     [](TCommandListmanager* S) {
       // Fade-in and fade-out add up to 270 s, more than the 250 s period. Print reads the values
       // through the Possible getters, so the copy must give the same results from its stored
       // fields.
       auto* c = New<TPCOMFlashCommand>(S, Sec, 300 * Sec);
       c->SetEndHelligkeit(90);
       c->SetPeriod(250 * Sec);
       c->SetFadeIn(230 * Sec);
       c->SetFadeOut(40 * Sec);
       return c;
     },
     [](TCustomCommand* C) {
       auto* f = static_cast<TPCOMFlashCommand*>(C);
       return Base(C) + QStringLiteral("%1 %2 %3 %4").arg(f->EndHelligkeit()).arg(f->PossiblePeriod())
                            .arg(f->PossibleFadeIn()).arg(f->PossibleFadeOut());
     }},
    {"Transport",
     [](TCommandListmanager* S) {
       auto* c = New<TPCOMTransportCommand>(S, 4 * Sec, Sec);
       // The slide number is set although the transport is relative, and the steps are negative,
       // so a record that dropped the unused number or the sign would show.
       c->SetDirectReadWrite_SlideNr(12);
       c->SetDirectReadWrite_SlideSteps(-3);
       c->SetIsRelativeTransport(true);
       return c;
     },
     [](TCustomCommand* C) {
       auto* t = static_cast<TPCOMTransportCommand*>(C);
       return Base(C) + QStringLiteral("%1 %2 %3").arg(t->SlideNr()).arg(t->SlideSteps()).arg(t->IsRelativeTransport());
     }},
    {"Shutter", [](TCommandListmanager* S) { return New<TPCOMShutterCommand>(S, 6 * Sec, Sec); }, &Base},
    {"Standby", [](TCommandListmanager* S) { return New<TPCOMStandbyCommand>(S, 8 * Sec, Sec); }, &Base},
    {"Relay",
     [](TCommandListmanager* S) {
       auto* c = New<TPCOMRelaisCommand>(S, 9 * Sec, 0);
       // Entries 0 and 2 get different actions while 1 and 3 keep their defaults, so a shifted or
       // swapped index changes the printed text.
       c->SetRelaisAction(0, raRelaisClose);
       c->SetRelaisAction(2, raRelaisOpen);
       return c;
     },
     [](TCustomCommand* C) {
       auto* r = static_cast<TPCOMRelaisCommand*>(C);
       QString s = Base(C);
       for (int i = 0; i < 4; ++i) s += QString::number(r->RelaisAction(i));
       return s;
     }},
    {"RS232",
     [](TCommandListmanager* S) {
       auto* c = New<TPCOMRS232Command>(S, 10 * Sec, 0);
       // The length is given because the second byte is zero; without it the array would end after
       // one byte. Print shows the data in hex, where the zero stays visible.
       c->RS232Data = QByteArray("\x01\x00\xFFhello", 8);
       c->RS232Delay = 4;
       c->SetDauer(0);
       return c;
     },
     [](TCustomCommand* C) {
       auto* r = static_cast<TPCOMRS232Command*>(C);
       return Base(C) + QString::fromLatin1(r->RS232Data.toHex()) + QString::number(r->RS232Delay);
     }},
    {"IR",
     [](TCommandListmanager* S) {
       auto* c = New<TPCOMIRCommand>(S, 12 * Sec, 0);
       c->IR_Command_ID = 33;
       c->IR_Command_nRepeat = 2;
       return c;
     },
     [](TCustomCommand* C) {
       auto* r = static_cast<TPCOMIRCommand*>(C);
       return Base(C) + QStringLiteral("%1 %2").arg(r->IR_Command_ID).arg(r->IR_Command_nRepeat);
     }},
    {"DMX",
     [](TCommandListmanager* S) {
       auto* c = New<TDMXFadeValueCommand>(S, 13 * Sec, 2 * Sec);
       c->SetValue(0, 200.0f);
       return c;
     },
     [](TCustomCommand* C) {
       return Base(C) + QString::number(static_cast<TDMXFadeValueCommand*>(C)->GetValue(0));
     }},
};

class DeviceCommandsRoundTrip : public TransportStoreFixture, public testing::WithParamInterface<RoundTripCase> {
 protected:
  void SetUp() override {
    TransportStoreFixture::SetUp();
    // The registry is set up before the device classes are added to it, since both readers find a
    // command's class through it. TearDown sets it up again for the tests that follow.
    CommandClassRegistry_Init();
    InstallPCOMCommandClasses();
    InstallDMXCommandClasses();
    PCom = std::make_unique<TPComManager>([] { return int64_t(0); });
    // Every class on one address: an adapter that takes every PCOM command.
    PCom->GetPCOMDevive(0)->SetPCOMDeviceClass(PCOMDeviceClass_RS232_MIDI_Adapter);
    SetPCOMCommandsManager(PCom.get());
    Dir = lvtest::NewTempDir(QStringLiteral("device-roundtrip"));
    {
      // Write access lasts just for this block, so it is given back before Print runs and before
      // the test takes access to the second store.
      TStoreAccess edit(Store.get(), true);
      ASSERT_TRUE(edit.Held());
      Original = GetParam().Make(Store.get());
    }
    Expected = GetParam().Print(Original);
  }
  void TearDown() override {
    // Both stores and their commands go while the manager still exists. The global pointer is
    // cleared next, and the manager is freed last, so the pointer does not outlive it.
    Other.reset();
    Store.reset();
    SetPCOMCommandsManager(nullptr);
    PCom.reset();
    CommandClassRegistry_Init();
    TransportStoreFixture::TearDown();
  }
  std::unique_ptr<TPComManager> PCom;
  // A second, empty store, so that a command found there must have been built from the record.
  std::unique_ptr<TCommandListmanager> Other = std::make_unique<TCommandListmanager>(nullptr);
  TCustomCommand* Original = nullptr;
  QString Expected, Dir;
};

TEST_P(DeviceCommandsRoundTrip, UndoRecordGivesTheCommandBack) {
  const QString path = Dir + QStringLiteral("/undo.bin");
  {
    // The stream closes at the end of this block, so the reader below opens a finished file.
    TQMTFileStream out(path, fmCreate);
    Original->BinaryWriteCommand(out);
  }
  TQMTFileStream in(path, fmOpenRead);
  TStoreAccess edit(Other.get(), true);
  ASSERT_TRUE(edit.Held());
  TCustomCommand::TBinaryReadStatus st{};
  TCustomCommand* back = TCustomCommand::BinaryReadCommand(Other.get(), in, true, &st);
  edit.Release();
  EXPECT_EQ(st, TCustomCommand::TBinaryReadStatus::brsOK);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(GetParam().Print(back), Expected);
  // A reader that stopped short could still match the text, but would leave the next record of a
  // longer stream misplaced.
  EXPECT_EQ(in.Position(), in.Size()) << "the record read to its end";
}

TEST_P(DeviceCommandsRoundTrip, SectionGivesTheCommandBack) {
  const QString path = Dir + QStringLiteral("/clip.ini");
  {
    TSectionItemDatei f;
    f.SetDateiName(path);
    f.SetMode(pdmWriting);
    // The section name is the key: CreateLoadData below must be given the same one.
    Original->WriteData(f, QStringLiteral("Command0"));
    f.SetMode(pdmIdle);
  }
  TSectionItemDatei f;
  f.SetDateiName(path);
  f.SetMode(pdmReading);
  TStoreAccess edit(Other.get(), true);
  ASSERT_TRUE(edit.Held());
  TCustomCommand* back = TCustomCommand::CreateLoadData(Other.get(), f, QStringLiteral("Command0"));
  edit.Release();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(GetParam().Print(back), Expected);
}

// GoogleTest takes letters, digits and underscores in these names and wants them unique, which the
// Name entries of the table must keep to.
INSTANTIATE_TEST_SUITE_P(EveryClass, DeviceCommandsRoundTrip, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<RoundTripCase>& I) { return std::string(I.param.Name); });

}  // namespace
