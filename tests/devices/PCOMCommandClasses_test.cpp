// The slide-transport, relay, RS232/MIDI, IR and flash commands: their setters and limits, the
// sequence the device works out (steps, durations, relay states), their computed durations,
// texts, project keys and binary forms, and the flash's brightness over its period.

#include "TransportStoreFixture.h"
#include "devices/PCOM_Commands.h"
#include "devices/PCom_Manager.h"
#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "common/TestEnv.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <future>
#include <stdexcept>

namespace {

using namespace devtest;

// Sets up a projector manager beside a command store and runs the slide-transport, relay, RS232,
// IR and flash commands against its first device. Tests that need worked-out values make commands
// in the store, raise the device's recalculation flag and call IdleAction, which writes steps,
// slides, relay states and durations back into the commands. BinaryCopy and LoadFromSection take a
// command through its two stored forms. Times count 10,000,000 to the second, so one millisecond
// is 10,000.
class PCOMCommandClasses : public TransportStoreFixture {
 protected:
  void SetUp() override {
    TransportStoreFixture::SetUp();
    M = std::make_unique<TPComManager>([] { return int64_t(0); });
    // The commands reach their device through this registered manager, so it is set before a test
    // makes any.
    SetPCOMCommandsManager(M.get());
    D = M->GetPCOMDevive(0);
    D->SetEnabled(true);
    Dir = lvtest::NewTempDir(QStringLiteral("pcom-classes"));
  }
  void TearDown() override {
    // Unregistered before it is freed, so the commands are not left with a pointer to a dead
    // manager.
    SetPCOMCommandsManager(nullptr);
    M.reset();
    TransportStoreFixture::TearDown();
  }
  // The command written to a binary file and read back into a new one of its class.
  template <class T>
  std::unique_ptr<T> BinaryCopy(T* C) {
    const QString path = Dir + QStringLiteral("/c.bin");
    {
      // The inner scope closes the written file before it is opened again for reading.
      TQMTFileStream f(path, fmCreate);
      C->BinaryWriteData(f);
    }
    // Made without a store, so the unique_ptr is its owner.
    std::unique_ptr<T> back(TCustomCommand::CreateCommand<T>(nullptr));
    TQMTFileStream f(path, fmOpenRead);
    back->BinaryReadData(f);
    // A reader that takes fewer bytes than the writer put down would shift every record behind it
    // in a real file.
    EXPECT_EQ(f.Position(), f.Size()) << "every byte read";
    return back;
  }
  // Keys written by Write into a section, then the command of T loaded from it.
  template <class T>
  T* LoadFromSection(const std::function<void(TSectionItemDatei&, const QString&)>& Write, double Version = 5.80) {
    const QString path = Dir + QStringLiteral("/c.ini");
    const QString section = QStringLiteral("Cmd");
    {
      TSectionItemDatei f;
      f.SetDateiName(path);
      f.SetMode(pdmWriting);
      Write(f, section);
      f.SetMode(pdmIdle);
    }
    TSectionItemDatei f;
    f.SetDateiName(path);
    f.SetMode(pdmReading);
    // Set before LoadData, because the loader reads old versions differently: with 4.53 the flash
    // times are converted from samples.
    f.Version_Merker = Version;
    // The store is held while the command is added and loaded, and let go on return.
    TStoreAccess edit(Store.get(), true);
    EXPECT_TRUE(edit.Held());
    T* c = TCustomCommand::CreateCommand<T>(Store.get());
    c->LoadData(f, section);
    return c;
  }
  std::unique_ptr<TPComManager> M;
  TPCOMDevice* D = nullptr;
  QString Dir;
};

TEST_F(PCOMCommandClasses, TransportSetterLimitsAndDescription) {
  auto* c = Make<TPCOMTransportCommand>(0, 0, 0);
  struct Case {
    int32_t Set, Stored;
  };
  // Slides end at 250, and negative numbers become 0. 255 lies above the limit but is kept,
  // because it means a new tray.
  for (const Case& k : {Case{253, 250}, Case{255, 255}, Case{-3, 0}, Case{17, 17}}) {
    c->SetSlideNr(k.Set);
    EXPECT_EQ(c->SlideNr(), k.Stored) << k.Set;
  }
  // The direct setters store a value without adjusting the other one. Slide 78 reached by 2 steps
  // means the slide before was 76, so going to 81 takes 5 steps.
  c->SetDirectReadWrite_SlideNr(78);
  c->SetDirectReadWrite_SlideSteps(2);
  c->SetSlideNr(81);
  EXPECT_EQ(c->SlideSteps(), 5) << "(81 + 2 - 78) mod (80 + 2)";
  c->SetDirectReadWrite_SlideSteps(10);
  // The steps are held at 100. They grew from 10 to 100, and the slide moves by the same 90, from
  // 81 to 171.
  c->SetSlideSteps(150);
  EXPECT_EQ(c->SlideSteps(), 100);
  EXPECT_EQ(c->SlideNr(), 171) << "raised by the steps' change, beyond the tray";
  EXPECT_TRUE(D->RecalcTransportCommandsBeforeDisplaying);
  c->SetSlideNr(255);
  c->SetIsRelativeTransport(true);
  // The new tray is described as such even when the transport is relative.
  EXPECT_TRUE(c->CommandDescription(true).startsWith(QStringLiteral("New tray")));
  c->SetSlideNr(3);
  EXPECT_TRUE(c->CommandDescription(true).startsWith(QStringLiteral("Relative")));
  EXPECT_TRUE(c->ClassType()->Dauer_IsFixed());
  EXPECT_EQ(c->ClassType()->CommandClass_GUID(), 7);
}

TEST_F(PCOMCommandClasses, TheDeviceWorksOutStepsSlidesAndDurations) {
  // Without random access the steps are plain differences: 0 to 10 gives 10, and 10 to 4 gives -6.
  // A duration is the number of steps without its sign times 1000 ms, plus the 800 ms afterglow,
  // so the first lasts 10,800 ms.
  D->SetRandomAccess(false);
  D->SetTransportTimeMS(1000);
  D->SetAfterglowTimeMS(800);
  auto* a = Make<TPCOMTransportCommand>(0, 0, 0);
  a->SetDirectReadWrite_SlideNr(10);
  auto* b = Make<TPCOMTransportCommand>(0, 20 * Sec, 0);
  b->SetDirectReadWrite_SlideNr(4);
  auto* r = Make<TPCOMTransportCommand>(0, 40 * Sec, 0);
  r->SetIsRelativeTransport(true);
  r->SetDirectReadWrite_SlideSteps(-5);
  // Raised by hand to ask for the calculation; IdleAction lowers it when it is done.
  D->RecalcTransportCommandsBeforeDisplaying = true;
  D->IdleAction();
  EXPECT_FALSE(D->RecalcTransportCommandsBeforeDisplaying);
  EXPECT_EQ(a->SlideSteps(), 10);
  EXPECT_EQ(b->SlideSteps(), -6);
  EXPECT_EQ(r->SlideNr(), -1) << "relative -5 after slide 4 keeps the sign";
  EXPECT_EQ(a->Dauer(), (10 * 1000 + 800) * 10000LL);
  EXPECT_EQ(b->Dauer(), (6 * 1000 + 800) * 10000LL);
}

// A throw while the device works out its slides under the store (here from the transport's
// clock) must leave the store free: a store left taken stops every later edit and play step.
TEST_F(PCOMCommandClasses, AThrowWhileTheSlidesAreWorkedOutLeavesTheStoreFree) {
  // Hands out the real store, so the device takes it as usual, and throws only when a time is to
  // be converted.
  struct TThrowingTransport final : ITransportHook {
    TCommandListmanager* Store = nullptr;
    TCommandListmanager* CommandListManager() override { return Store; }
    int64_t MSToPosition(int64_t) override { throw std::runtime_error("no clock"); }
  } throwing;
  throwing.Store = Store.get();
  Make<TPCOMTransportCommand>(0, 0, 0)->SetDirectReadWrite_SlideNr(3);
  SetTransportHook(&throwing);
  D->RecalcTransportCommandsBeforeDisplaying = true;
  EXPECT_THROW(D->IdleAction(), std::runtime_error);
  // The throwing hook is a local object, so the usual one is put back before it goes and before
  // the calculation is tried again.
  SetTransportHook(&Transport);
  // Asked from another thread, so that a hold left behind on this one shows up as a refusal.
  const auto freeElsewhere = [&] {
    return std::async(std::launch::async, [&] { return TStoreAccess(Store.get(), true, 0).Held(); }).get();
  };
  EXPECT_TRUE(freeElsewhere());
  // Asked for again after the throw, to show that the device can still finish its calculation.
  D->RecalcTransportCommandsBeforeDisplaying = true;
  D->IdleAction();
  EXPECT_FALSE(D->RecalcTransportCommandsBeforeDisplaying);
  EXPECT_TRUE(freeElsewhere());
}

TEST_F(PCOMCommandClasses, TransportAndRelayBinaryAndSectionForms) {
  auto* t = Make<TPCOMTransportCommand>(0, 3 * Sec, 0);
  t->SetDirectReadWrite_SlideNr(42);
  t->SetDirectReadWrite_SlideSteps(-7);
  t->SetIsRelativeTransport(true);
  auto tb = BinaryCopy(t);
  EXPECT_EQ(tb->SlideNr(), 42);
  EXPECT_EQ(tb->SlideSteps(), -7);
  EXPECT_TRUE(tb->IsRelativeTransport());
  // Only the address is written, so the checks below show what missing keys give: slide 0, one
  // step, and a relative transport.
  auto* ts = LoadFromSection<TPCOMTransportCommand>([](TSectionItemDatei& f, const QString& s) {
    f.WriteInteger(s, QStringLiteral("Address"), 0);
  });
  EXPECT_EQ(ts->SlideNr(), 0);
  EXPECT_EQ(ts->SlideSteps(), 1);
  EXPECT_TRUE(ts->IsRelativeTransport());

  D->SetPCOMDeviceClass(PCOMDeviceClass_Relais_Adapter);
  auto* rel = LoadFromSection<TPCOMRelaisCommand>([](TSectionItemDatei& f, const QString& s) {
    f.WriteInteger(s, QStringLiteral("Relais_0_Action"), raRelaisClose);
    f.WriteInteger(s, QStringLiteral("Relais_1_Action"), raRelaisNoAction);
    f.WriteInteger(s, QStringLiteral("Relais_3_Action"), raRelaisClose);
  });
  EXPECT_EQ(rel->RelaisAction(0), raRelaisClose);
  EXPECT_EQ(rel->RelaisAction(1), raRelaisNoAction);
  EXPECT_EQ(rel->RelaisAction(2), raRelaisOpen) << "a missing key opens the relay";
  // No key was written for index 7, which also lies beyond the four relay states; it reads as
  // open.
  EXPECT_EQ(rel->RelaisAction(7), raRelaisOpen);
  rel->SetRelaisAction(-1, raRelaisClose);  // nothing
  // A relay switches at once, so a duration set on it is dropped and stays 0.
  rel->SetDauer(5 * Sec);
  EXPECT_EQ(rel->Dauer(), 0);
  auto rb = BinaryCopy(rel);
  EXPECT_EQ(rb->RelaisActions(), rel->RelaisActions());
}

TEST_F(PCOMCommandClasses, RelayStatesAccumulateInListOrder) {
  D->SetPCOMDeviceClass(PCOMDeviceClass_Relais_Adapter);
  auto* a = Make<TPCOMRelaisCommand>(0, 1 * Sec, 0);
  a->SetRelaisAction(0, raRelaisClose);
  auto* b = Make<TPCOMRelaisCommand>(0, 2 * Sec, 0);
  // The second command has no action set and so passes on the state it finds: relay 0 stays
  // closed. The third opens relay 0 and closes relay 3, which gives its own state.
  auto* c = Make<TPCOMRelaisCommand>(0, 3 * Sec, 0);
  c->SetRelaisAction(0, raRelaisOpen);
  c->SetRelaisAction(3, raRelaisClose);
  D->RecalcRelaisCommandsBeforeDisplaying = true;
  D->IdleAction();
  EXPECT_EQ(a->RelaisState.Closed, (std::array<bool, 4>{true, false, false, false}));
  EXPECT_EQ(b->RelaisState.Closed, (std::array<bool, 4>{true, false, false, false}));
  EXPECT_EQ(c->RelaisState.Closed, (std::array<bool, 4>{false, false, false, true}));
  // The same command is accepted or refused by the class its device has at that moment.
  EXPECT_TRUE(a->CanUseAddress(0));
  D->SetPCOMDeviceClass(PCOMDeviceClass_Projector);
  EXPECT_FALSE(a->CanUseAddress(0));
}

// The device's values at play positions, each table evaluated in order (the byte streams
// depend on the step before): the slide a lamp-dark afterglow after its transport, the relays
// as the last command left them, an RS232 command streamed byte by byte once reached (within its
// 50 ms raster or exactly at its start, never when first seen later), an IR command sent once.
TEST_F(PCOMCommandClasses, EvaluationsAtPlayPositions) {
  constexpr int64_t Ms = Sec / 1000;
  D->SetAfterglowTimeMS(800);
  auto* a = Make<TPCOMTransportCommand>(0, 0, 0);
  a->SetDirectReadWrite_SlideNr(10);
  auto* b = Make<TPCOMTransportCommand>(0, 20 * Sec, 0);
  b->SetDirectReadWrite_SlideNr(4);
  // The slide changes 800 ms after each transport starts: 799 ms still gives 0 and 800 ms gives
  // 10. In the same way slide 10 stays until 20.8 s.
  const std::pair<int64_t, int32_t> slides[] = {
      {0, 0}, {799 * Ms, 0}, {800 * Ms, 10}, {20 * Sec + 500 * Ms, 10}, {20 * Sec + 800 * Ms, 4}, {60 * Sec, 4}};
  for (const auto& [at, want] : slides) EXPECT_EQ(D->CalcSlideNrAtPos(at), want) << at;

  auto* close = Make<TPCOMRelaisCommand>(0, 1 * Sec, 0);
  close->SetRelaisAction(0, raRelaisClose);
  auto* swap = Make<TPCOMRelaisCommand>(0, 3 * Sec, 0);
  swap->SetRelaisAction(0, raRelaisOpen);
  swap->SetRelaisAction(2, raRelaisClose);
  // The evaluation below reads the states kept in the commands, so they are worked out first.
  D->RecalcRelaisCommandsBeforeDisplaying = true;
  D->IdleAction();
  const std::pair<int64_t, std::array<bool, 4>> relays[] = {{500 * Ms, {false, false, false, false}},
                                                            {1 * Sec, {true, false, false, false}},
                                                            {3 * Sec + 1, {false, false, true, false}}};
  for (const auto& [at, want] : relays) EXPECT_EQ(D->CalcRelaisStateAtPos(at).Closed, want) << at;

  auto* first = Make<TPCOMRS232Command>(0, 1 * Sec, 0);
  first->RS232Data = QByteArray("AB");
  first->RS232Delay = 3;
  auto* second = Make<TPCOMRS232Command>(0, 5 * Sec, 0);
  second->RS232Data = QByteArray("C");
  auto* late = Make<TPCOMRS232Command>(0, 8 * Sec, 0);
  late->RS232Data = QByteArray("D");
  // Each call gives at most one value of the stream, so the rows must run in this order. The first
  // command gives 257, its two bytes, its delay of 3 and then 513; the second gives 258, its byte,
  // a delay of 0 and 514. After that -1 means nothing to send.
  const std::pair<int64_t, int32_t> bytes[] = {
      {500 * Ms, -1},                                            // before the first
      {1 * Sec, 257},           {1 * Sec + 20 * Ms, 'A'}, {1 * Sec + 40 * Ms, 'B'},
      {1 * Sec + 60 * Ms, 3},   {1 * Sec + 80 * Ms, 513}, {1 * Sec + 100 * Ms, -1},
      {5 * Sec + 40 * Ms, 258}, {5 * Sec + 60 * Ms, 'C'},  // first seen within its raster
      {5 * Sec + 80 * Ms, 0},   {5 * Sec + 100 * Ms, 514}, {5 * Sec + 120 * Ms, -1},
      {8 * Sec + 60 * Ms, -1},  {8 * Sec + 80 * Ms, -1}};  // first seen past it: skipped
  for (const auto& [at, want] : bytes) EXPECT_EQ(D->CalcRS232ByteAtPos(at), want) << at;
  // A skipped command still becomes the current one, so later calls do not take it for newly
  // reached.
  EXPECT_EQ(D->RS232_ActualCommand, late);

  auto* ir = Make<TPCOMIRCommand>(0, 2 * Sec, 0);
  ir->IR_Command_ID = 7;
  auto* irSoon = Make<TPCOMIRCommand>(0, 4 * Sec, 0);
  irSoon->IR_Command_ID = 9;
  auto* irLate = Make<TPCOMIRCommand>(0, 6 * Sec, 0);
  irLate->IR_Command_ID = 11;
  // Each code comes out once. At 2 s the first gives 7, and 20 ms later there is nothing more. The
  // second is first seen 40 ms after its start, within the raster, and is sent; the third is seen
  // after 60 ms and is skipped.
  const std::pair<int64_t, int32_t> codes[] = {{1 * Sec, -1},           {2 * Sec, 7},  {2 * Sec + 20 * Ms, -1},
                                               {4 * Sec + 40 * Ms, 9},  {5 * Sec, -1}, {6 * Sec + 60 * Ms, -1}};
  for (const auto& [at, want] : codes) EXPECT_EQ(D->CalcIRCommandAtPos(at), want) << at;
  EXPECT_TRUE(D->IsParameterFlagged(ppIR_SendCommandByteToAdapter));

  // A disabled device gives the neutral values.
  D->SetEnabled(false);
  EXPECT_EQ(D->CalcSlideNrAtPos(60 * Sec), 0);
  EXPECT_EQ(D->CalcRelaisStateAtPos(3 * Sec + 1).Closed, (std::array<bool, 4>{}));
  EXPECT_EQ(D->CalcRS232ByteAtPos(1 * Sec), -1);
  EXPECT_EQ(D->CalcIRCommandAtPos(2 * Sec), -1);
}

TEST_F(PCOMCommandClasses, RS232AndIRDurationsTextsAndForms) {
  D->SetPCOMDeviceClass(PCOMDeviceClass_RS232_MIDI_Adapter);
  auto* c = Make<TPCOMRS232Command>(0, Sec, Sec);
  // The one second given to Make does not count, since the duration comes from the data.
  EXPECT_EQ(c->Dauer(), 1500000) << "an empty command lasts 150 ms";
  c->RS232Data = QByteArray("\x41\x42\x43\x44", 4);
  c->RS232Delay = 2;
  int64_t sending = 0;
  // Sending takes 350 ms, which agrees with the empty command's 150 ms and 50 ms for each of four
  // bytes. The delay of 2 brings the whole to 950 ms.
  EXPECT_EQ(c->CalcDauer(&sending), 9500000);
  EXPECT_EQ(sending, 3500000);
  c->SetDauer(123);
  EXPECT_EQ(c->Dauer(), 9500000) << "any duration set gives the computed one";
  // The length is given because the data holds a zero byte, which would end a plain string. The
  // STR line leaves that byte out, while the INT and HEX lines show it.
  c->RS232Data = QByteArray("\x41\x00\x0A", 3);
  c->RS232Delay = 0;
  const QString text = c->DataText();
  EXPECT_TRUE(text.startsWith(QStringLiteral(" STR: A\n\r\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral(" INT: 65 0 10 ")));
  EXPECT_TRUE(text.contains(QStringLiteral(" HEX: 41 00 0A ")));
  // A delay of 0 is not mentioned in the text.
  EXPECT_FALSE(text.contains(QStringLiteral("Delay")));
  c->RS232Delay = 9;
  auto cb = BinaryCopy(c);
  EXPECT_EQ(cb->RS232Data, c->RS232Data);
  EXPECT_EQ(cb->RS232Delay, 9);
  EXPECT_EQ(cb->StartZeit(), Sec);
  EXPECT_EQ(cb->ClassType()->CommandClass_GUID(), 51);

  D->SetPCOMDeviceClass(PCOMDeviceClass_IR_Adapter);
  // Only the ID is written; the missing repeat count loads as 0.
  auto* ir = LoadFromSection<TPCOMIRCommand>([](TSectionItemDatei& f, const QString& s) {
    f.WriteInteger(s, QStringLiteral("IR_Command_ID"), 70);
  });
  EXPECT_EQ(ir->IR_Command_ID, 70);
  EXPECT_EQ(ir->IR_Command_nRepeat, 0);
  ir->SetDauer(Sec);
  EXPECT_EQ(ir->Dauer(), 0);
  const QString mode = ir->GetModeDescription(msmMoveCommand, GmdlSet(gmdlMiddle));
  EXPECT_TRUE(mode.contains(QStringLiteral("IR-command #70"))) << mode.toStdString();
  // Command 70 has no description, so the text has no brackets. Command 5 below has one and shows
  // it.
  EXPECT_FALSE(mode.contains(QStringLiteral("(")));
  D->SetIRCommandDescription(5, QStringLiteral("Power"));
  ir->IR_Command_ID = 5;
  ir->IR_Command_nRepeat = 3;
  EXPECT_TRUE(ir->GetModeDescription(msmMoveCommand, GmdlSet(gmdlMiddle)).contains(QStringLiteral("#5  (Power)")));
  auto ib = BinaryCopy(ir);
  EXPECT_EQ(ib->IR_Command_ID, 5);
  EXPECT_EQ(ib->IR_Command_nRepeat, 3);
}

// A truncated record must not read counted data past its end.
TEST_F(PCOMCommandClasses, RS232ReadsNoCountPastTheEnd) {
  const QString path = Dir + QStringLiteral("/cut.bin");
  {
    TQMTFileStream f(path, fmCreate);
    f.WriteInteger(1000000);  // a byte count with nothing behind it
  }
  std::unique_ptr<TPCOMRS232Command> c(TCustomCommand::CreateCommand<TPCOMRS232Command>(nullptr));
  TQMTFileStream f(path, fmOpenRead);
  c->BinaryReadData(f);
  // The count asks for a million bytes and the file ends right after it, so the command must stay
  // empty.
  EXPECT_TRUE(c->RS232Data.isEmpty());
}

// One row of the table: the duration and the times that are set, then the times the flash really
// uses.
struct FlashCase {
  const char* Name;
  int64_t Dauer, Period, FadeIn, FadeOut;
  int64_t PeriodInUse, FadeInInUse, FadeOutInUse;
};
class FlashTimes : public PCOMCommandClasses, public testing::WithParamInterface<FlashCase> {};

TEST_P(FlashTimes, TimesInUseFollowTheDuration) {
  const FlashCase& k = GetParam();
  auto* f = Make<TPCOMFlashCommand>(0, Sec, k.Dauer);
  // The setters may be given times that do not fit the flash; the Possible functions fit them to
  // its duration when asked.
  f->SetPeriod(k.Period);
  f->SetFadeIn(k.FadeIn);
  f->SetFadeOut(k.FadeOut);
  EXPECT_EQ(f->PossiblePeriod(), k.PeriodInUse);
  EXPECT_EQ(f->PossibleFadeIn(), k.FadeInInUse);
  EXPECT_EQ(f->PossibleFadeOut(), k.FadeOutInUse);
}

// A 300 ms flash cuts its 500 ms period to 300 ms, and a 50 ms period is raised to 100 ms. In a
// one-second flash a fade-in of 800 ms leaves 200 ms, so the fade-out of 500 ms is cut to that.
INSTANTIATE_TEST_SUITE_P(
    Table, FlashTimes,
    testing::Values(FlashCase{"ShorterThanPeriodFlashesOnce", 3000000, 5000000, 0, 0, 3000000, 0, 0},
                    FlashCase{"PeriodBelow100msUses100ms", 5000000, 500000, 0, 0, 1000000, 0, 0},
                    FlashCase{"FadesNeverOverlap", 10000000, 2000000, 8000000, 5000000, 2000000, 8000000, 2000000}),
    [](const testing::TestParamInfo<FlashCase>& I) { return std::string(I.param.Name); });

TEST_F(PCOMCommandClasses, FlashBrightnessOverItsPeriod) {
  auto* f = Make<TPCOMFlashCommand>(0, 0, 10 * Sec);
  f->SetEndHelligkeit(100);
  f->SetFadeIn(0);
  f->SetFadeOut(0);
  // Within each two-second period the brightness climbs to 100 at one second and falls again, so
  // 0.5 s and 1.5 s both give 50.
  f->SetPeriod(2 * Sec);
  EXPECT_FLOAT_EQ(f->BrightnessAtPosition(0), 0.0f);
  EXPECT_FLOAT_EQ(f->BrightnessAtPosition(Sec / 2), 50.0f);
  EXPECT_FLOAT_EQ(f->BrightnessAtPosition(Sec), 100.0f);
  EXPECT_FLOAT_EQ(f->BrightnessAtPosition(Sec + Sec / 2), 50.0f);
  // Ten seconds are five whole periods, where the wave would be back at 0; at the very end the end
  // brightness counts instead.
  EXPECT_FLOAT_EQ(f->BrightnessAtPosition(10 * Sec), 100.0f) << "the end brightness at the end";
  auto* z = Make<TPCOMFlashCommand>(0, 20 * Sec, 0);
  EXPECT_EQ(z->PossiblePeriod(), 0);
  // With no duration the period is 0, so these two calls, just before and at the start, must get
  // through without dividing by it. Their results are not checked.
  z->CalcBrightness(20 * Sec - 1, 0.0f);
  z->CalcBrightness(20 * Sec, 0.0f);
  EXPECT_EQ(z->ClassType()->CommandClass_GUID(), 6);
  EXPECT_EQ(z->ClassType()->CommandClass(), TPCOMLampCommand::StaticClass()) << "flashes share the fades' list";
}

TEST_F(PCOMCommandClasses, OldFilesKeepFlashTimesInMixerSamples) {
  auto* f = LoadFromSection<TPCOMFlashCommand>(
      [](TSectionItemDatei& d, const QString& s) {
        d.WriteInteger(s, QStringLiteral("Duration"), 5000000);
        // At 44,100 samples a second 2205 samples are 50 ms, or 500000. That value is kept as
        // loaded, and only the period in use is raised to 100 ms.
        d.WriteInteger(s, QStringLiteral("Period"), 2205);
        d.WriteInteger(s, QStringLiteral("FadeIn"), 0);
        d.WriteInteger(s, QStringLiteral("FadeOut"), 0);
      },
      4.53);
  EXPECT_EQ(f->Period(), 500000);
  EXPECT_EQ(f->PossiblePeriod(), 1000000);
}

TEST_F(PCOMCommandClasses, LongFlashTimesSurviveTheBinaryForm) {
  // At 10,000,000 to the second a 32-bit field ends near 214 s. The duration, period and fade-in
  // lie above that and the fade-out of 30 s below, so one record holds both the long and the short
  // form.
  auto* f = Make<TPCOMFlashCommand>(0, Sec, 300 * Sec);
  f->SetPeriod(250 * Sec);
  f->SetFadeIn(220 * Sec);
  f->SetFadeOut(30 * Sec);
  auto back = BinaryCopy(f);
  EXPECT_EQ(back->Dauer(), 300 * Sec);
  EXPECT_EQ(back->Period(), 250 * Sec);
  EXPECT_EQ(back->FadeIn(), 220 * Sec);
  EXPECT_EQ(back->FadeOut(), 30 * Sec);
}

}  // namespace
