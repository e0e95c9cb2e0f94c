// The capture-input, interactivity-settings and audio-volume commands: class answers, stored
// forms, the web markup and the evaluation of the limits into the devices' live-input values.

#include "VisualTracksTestSupport.h"

#include "visual/Custom_Device.h"
#include "visual/QMT_InteractivityManagementClasses_CaptureInput.h"
#include "visual/QMT_InteractivityManagementClasses_ValueClass.h"
#include "visual_tracks/LumaVISO_InteractivityCommands.h"
#include "visual_tracks/LumaVISO_WebCommands.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <map>
#include <thread>

using namespace vttest;

namespace {

using TIA = TLumaVISOInteractivitySettingsCommand;
// Section name under which the commands are written and read; the dataset sections are formed by
// appending to it.
const QString S = QStringLiteral("IA");

// Records what is published; Access_Enter/Leave must pair.
class TWebRecorder final : public IVisualTracksWebCommands {
 public:
  struct TEntry {
    QString ID, Commands, Comment;
  };
  void Access_Enter() override { ++Depth; }
  void Access_Leave() override { --Depth; }
  // The returned tags start at 101, so they cannot be mistaken for the 0 of a memory that has not
  // published yet.
  int32_t AddOrUpdateCommandsForObjectByID(const QString& ID, const QString& C, const QString& Comment) override {
    EXPECT_EQ(Depth, 1) << "published outside the store's access";
    Published.push_back({ID, C, Comment});
    return int32_t(Published.size()) + 100;
  }
  int Depth = 0;
  std::vector<TEntry> Published;
};

// The live-input value objects of two addresses' devices.
class TValues final : public IInteractivityValueLookup {
 public:
  // Creates the value object on first request, with as many values as the default of its kind. The
  // map keeps it, so the evaluation and the checks afterwards get the same object for the same
  // kind and address.
  TQMT_InteractivityValueClass* FindInteractivityValue(TQMT_InteractivityValueClassType Kind, int32_t Address) override {
    auto& v = FValues[{int32_t(Kind), Address}];
    if (!v) v = std::make_unique<TQMT_InteractivityValueClass>(DefaultInteractivityValue(Kind)->NumValues(), Address, Kind);
    return v.get();
  }

 private:
  std::map<std::pair<int32_t, int32_t>, std::unique_ptr<TQMT_InteractivityValueClass>> FValues;
};

// The device side takes a plain function for finding the store, and such a function cannot carry a
// fixture with it, so the pointer is kept here for the length of a test.
TCommandListmanager* gStore = nullptr;
TCommandListmanager* TestStore() { return gStore; }

class InteractivityCommands : public VisualStore {
 protected:
  // The base has to run first because it provides the store that gStore points to.
  void SetUp() override {
    VisualStore::SetUp();
    gStore = Store.get();
    SetVisualDevicesCommandStore(&TestStore);
    SetInteractivityValueLookup(&Values);
    SetVisualTracksWebCommands(&Web);
  }
  // The hooks are taken back before the base ends, so nothing can reach the recorder, the values
  // or the store through them afterwards.
  void TearDown() override {
    SetVisualTracksWebCommands(nullptr);
    SetInteractivityValueLookup(nullptr);
    SetVisualDevicesCommandStore(nullptr);
    gStore = nullptr;
    VisualStore::TearDown();
  }
  // One device's memory of its last publishing.
  struct TMemory {
    const TCustomCommand* LoadObject = nullptr;
    const TCustomCommand* Command = nullptr;
    bool Within = false;
    int32_t Tag = 0;
  };
  // The limits are calculated under read access to the store, which is held for the whole call.
  void Evaluate(int32_t Address, int64_t Position, TMemory& M, const TCustomCommand* LoadObject = nullptr) {
    TStoreAccess read(Store.get(), false);
    ASSERT_TRUE(read.Held());
    TIA::CalcInteractivityLimits(Address, Position, LoadObject, M.LoadObject, M.Command, M.Within, M.Tag);
  }
  TWebRecorder Web;
  TValues Values;
};

TEST_F(InteractivityCommands, ClassesAnswerAsTheirRows) {
  struct TRow {
    TCustomCommandClass Class;
    int32_t ID;
    const char* Name;
    int32_t Theme;
    const char* Device;
  };
  const TRow rows[] = {
      {TLumaVISOGlobalSetCaptureCommandsCommand::StaticClass(), 93, "Global: Capture-input commands", 0,
       "TLumaVISO_GlobalDevice"},
      {TIA::StaticClass(), 190, "Interactivity: settings", 11, "TLumaVISO_ObjectDevice"},
      {TLumaVISOAudioVolumeCommand::StaticClass(), 200, "Audio: volume", 1, "TLumaVISO_ObjectDevice"},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.Name);
    EXPECT_EQ(r.Class->CommandClass_GUID(), r.ID);
    EXPECT_EQ(r.Class->CommandName(), QString::fromLatin1(r.Name));
    EXPECT_EQ(r.Class->CompatibleParamsCommandClass(), r.Class);
    EXPECT_EQ(SubtrackThemeOf(r.Class, 1), r.Theme);
    EXPECT_EQ(SubtrackThemeOf(r.Class, 0), 0);
    EXPECT_EQ(r.Class->DeviceControlClass(), NamedClassIdentity(QString::fromLatin1(r.Device)));
  }
  EXPECT_EQ(TLumaVISOGlobalSetCaptureCommandsCommand::StaticClass()->MAXAddress(), 0);
  EXPECT_TRUE(TLumaVISOGlobalSetCaptureCommandsCommand::StaticClass()->Dauer_IsFixed());

  auto* v = Make<TLumaVISOAudioVolumeCommand>(3, 0, Sec);
  EXPECT_EQ(v->Num_Values(), 20);
  EXPECT_EQ(v->Value_Names(19), QStringLiteral("Value_19"));
  EXPECT_FLOAT_EQ(v->GetValue(7), 1.0f);
  v->SetValue(0, 150.0f);
  v->SetValue(1, -1.0f);
  // Volumes are kept between 0 and 100: 150 is stored as 100 and -1 as 0.
  EXPECT_FLOAT_EQ(v->GetValue(0), 100.0f);
  EXPECT_FLOAT_EQ(v->GetValue(1), 0.0f);
  EXPECT_EQ(v->AnfasserMode(), amUpDown);
  EXPECT_GE(v->Used_Num_Values(), 1);
  EXPECT_LE(v->Used_Num_Values(), 20);

  auto* ia = Make<TIA>(3, 0, Sec);
  EXPECT_EQ(ia->GetDataSetCount(), 9);
  // The nine datasets have the indexes 0 to 8, so 9 is the first one outside and answers null.
  EXPECT_EQ(ia->GetDataSet(9), nullptr);
  // The index of a dataset is not the number of its kind: scaling is dataset 3 but kind 4, and
  // rotation is dataset 4 but kind 3.
  EXPECT_EQ(ia->GetDataSet(3)->ProcessingDestination(), ivct_Object_Scaling);
  EXPECT_EQ(ia->GetDataSet(8)->LimitsCount(), 200);
  EXPECT_TRUE(ia->AllValuesAreDefault());
  // The value is read first and not assumed, since the test is about SetValue leaving it alone.
  const float before = ia->GetValue(0);
  ia->SetValue(0, 5.0f);
  EXPECT_EQ(ia->GetValue(0), before) << "setting a value through the fade operations changes nothing";
}

TEST_F(InteractivityCommands, NineDatasetSectionsAndTheSnapshotRoundTrip) {
  auto* ia = Make<TIA>(4, 0, Sec);
  ia->GetDataSet(1)->SetLimit_Max(0, 0.5f);
  // The shader dataset has 200 limits, so 199 is the last one and shows that the whole range is
  // stored.
  ia->GetDataSet(8)->SetLimit_Description(199, QStringLiteral("last"));
  const QString path = Write([&](TSectionItemDatei& d) { ia->WriteData(d, S); });
  Read(path, 5.8, [&](TSectionItemDatei& d) {
    for (const char* kind : {"Object_RGB", "Object_A", "Object_Position", "Object_Scaling", "Object_Rotation",
                             "Mask_Position", "Mask_Scaling", "Mask_Rotation", "Shader"})
      EXPECT_TRUE(d.FindSection(S + QStringLiteral("InteractivityDataset[") + QString::fromLatin1(kind) +
                                  QLatin1Char(']')))
          << kind;
  });
  auto* back = Make<TIA>(4, 2 * Sec, Sec);
  Read(path, 5.8, [&](TSectionItemDatei& d) { back->LoadData(d, S); });
  EXPECT_FLOAT_EQ(back->GetDataSet(1)->Limit_Max(0), 0.5f);
  EXPECT_EQ(back->GetDataSet(8)->Limit_Description(199), QStringLiteral("last"));
  EXPECT_FALSE(back->AllValuesAreDefault());

  // Changed after the text file was written, so a speed of 3 can come only from the binary
  // snapshot. The limit of 0.5 has to be in it as well.
  ia->GetDataSet(5)->SetSpeed(3.0f);
  const QString bin = Dir + QStringLiteral("/ia.bin");
  {
    // The stream is closed at the end of the block, so the file is complete before it is opened
    // for reading.
    TQMTFileStream f(bin, fmCreate);
    ia->BinaryWriteData(f);
  }
  auto* snap = Make<TIA>(4, 4 * Sec, Sec);
  {
    TQMTFileStream f(bin, fmOpenRead);
    snap->BinaryReadData(f);
  }
  EXPECT_FLOAT_EQ(snap->GetDataSet(5)->Speed(), 3.0f);
  EXPECT_FLOAT_EQ(snap->GetDataSet(1)->Limit_Max(0), 0.5f);
}

TEST_F(InteractivityCommands, MarkupIsExactAndEscapesProjectTexts) {
  auto* ia = Make<TIA>(2, 0, Sec);
  TQMT_InteractivityCommandSettingsDataset& rgb = *ia->GetDataSet(0);
  EXPECT_EQ(TIA::DatasetMarkup(rgb), QString()) << "all limits locked";
  rgb.SetDatasetDescription(QStringLiteral("locked"));
  EXPECT_EQ(TIA::DatasetMarkup(rgb), QString()) << "a description alone adds nothing";
  // The description is emptied again, otherwise it would appear in the exact text compared below.
  rgb.SetDatasetDescription(QString());
  // A channel whose limits are both 0 is locked and left out, so channel 1 is missing from the
  // text. 0.1f is written with 15 digits, which shows the float's real value 0.100000001490116.
  rgb.SetLimit_Max(0, 0.1f);
  rgb.SetLimit_Min(2, -1.0f);
  rgb.SetLimit_Max(2, 2.0f);
  rgb.SetLimit_Description(2, QStringLiteral("Blue"));
  EXPECT_EQ(TIA::DatasetMarkup(rgb),
            QStringLiteral("<Command Type='IA_Object_RGB'><Channel='0' Limit_Min='0' Limit_Max='0.100000001490116'>"
                           "<Channel='2' Description='Blue' Limit_Min='-1' Limit_Max='2'></Command>"));
  rgb.SetDatasetDescription(QStringLiteral("a<b>'c\"&"));
  // Without escaping, the quote would end the attribute early and the rest of the description
  // would be read as a further attribute.
  rgb.SetLimit_Description(0, QStringLiteral("x' onload='y"));
  const QString m = TIA::DatasetMarkup(rgb);
  EXPECT_TRUE(m.contains(QStringLiteral("<Description='a&lt;b&gt;&#39;c&quot;&amp;'>"))) << m.toStdString();
  EXPECT_TRUE(m.contains(QStringLiteral("<Channel='0' Description='x&#39; onload=&#39;y' Limit_Min"))) << m.toStdString();
}

TEST_F(InteractivityCommands, EachDeviceGetsItsOwnValuesAndPublishesOnlyOnChange) {
  auto* a = Make<TIA>(3, Sec, Sec);
  auto* b = Make<TIA>(4, Sec, Sec);
  a->GetDataSet(1)->SetLimit_Max(0, 0.25f);  // alpha
  // Rotation and scaling get different speeds because their dataset and kind numbers are crossed;
  // mixing up the two numberings would swap 7 and 9.
  a->GetDataSet(4)->SetSpeed(7.0f);          // rotation (kind 3)
  a->GetDataSet(3)->SetSpeed(9.0f);          // scaling (kind 4)
  a->GetDataSet(4)->SetCalculationType(ivcalcType_Linear);
  a->SetComment(QStringLiteral("show <A>"));
  b->GetDataSet(1)->SetLimit_Max(0, 0.75f);
  b->GetDataSet(7)->SetSpeed(2.0f);  // mask rotation (kind 6)
  TMemory ma, mb;
  // Both commands end at 2 s and are still in force at 3 s: the last command before the position
  // counts until another one follows.
  Evaluate(3, 3 * Sec, ma);
  Evaluate(4, 3 * Sec, mb);
  EXPECT_EQ(TInteractivityKindScope::Current(), 0) << "the selection ends with the evaluation";
  // Reads one number of a device's live value. The checks use slot 3, where the speed arrives, and
  // slot 5, where the upper limit of alpha arrives.
  const auto limit = [&](int32_t Kind, int32_t Address, int32_t Index) {
    return Values.FindInteractivityValue(TQMT_InteractivityValueClassType(Kind), Address)->AValue(Index);
  };
  EXPECT_FLOAT_EQ(limit(ivct_Object_A, 3, 5), 0.25f);
  EXPECT_FLOAT_EQ(limit(ivct_Object_A, 4, 5), 0.75f);
  EXPECT_FLOAT_EQ(limit(ivct_Object_Rotation, 3, 3), 7.0f);
  EXPECT_FLOAT_EQ(limit(ivct_Object_Scaling, 3, 3), 9.0f);
  EXPECT_FLOAT_EQ(limit(ivct_Mask_Rotation, 4, 3), 2.0f);
  // The speed of 2 was set on the command at address 4 and must not reach the device of address 3.
  EXPECT_FLOAT_EQ(limit(ivct_Mask_Rotation, 3, 3), 0.0f);
  EXPECT_EQ(Values.FindInteractivityValue(ivct_Object_Rotation, 3)->CalculationType(), ivcalcType_Linear);
  ASSERT_EQ(Web.Published.size(), 2u);
  EXPECT_EQ(Web.Published[0].ID, QStringLiteral("D[3]"));
  EXPECT_EQ(Web.Published[0].Commands, QStringLiteral("<Command Type='IA_Object_A'><Channel='0' Limit_Min='0' "
                                                      "Limit_Max='0.25'></Command>"));
  EXPECT_EQ(Web.Published[0].Comment, QStringLiteral("show <A>"));
  EXPECT_EQ(Web.Published[1].ID, QStringLiteral("D[4]"));
  // The memory keeps the tag returned by the first publishing, 100 + 1.
  EXPECT_EQ(ma.Tag, 101);
  EXPECT_EQ(ma.Command, a);
  EXPECT_TRUE(ma.Within);
  EXPECT_EQ(Web.Depth, 0);

  // Nothing changed: nothing published.
  Evaluate(3, 3 * Sec + 1000, ma);
  EXPECT_EQ(Web.Published.size(), 2u);
  // Before the first command: no command, the empty markup replaces what was published.
  Evaluate(3, 0, ma);
  ASSERT_EQ(Web.Published.size(), 3u);
  EXPECT_EQ(Web.Published[2].Commands, QString());
  EXPECT_EQ(Web.Published[2].Comment, QString());
  EXPECT_FLOAT_EQ(limit(ivct_Object_A, 3, 5), DefaultInteractivityValue(ivct_Object_A)->AValue(5));
  // An address without interactivity commands evaluates nothing and publishes nothing.
  TMemory mc;
  // A fresh memory alone is no reason to publish if the address has no such command.
  Evaluate(9, 3 * Sec, mc);
  EXPECT_EQ(Web.Published.size(), 3u);
}

TEST_F(InteractivityCommands, AReadOnAnotherThreadSeesItsOwnSelection) {
  auto* a = Make<TIA>(3, Sec, Sec);
  a->GetDataSet(0)->SetSpeed(1.0f);
  a->GetDataSet(8)->SetSpeed(8.0f);
  // The scope decides which dataset GetValue reads, here number 8 with speed 8. The choice belongs
  // to the thread, so the new thread below starts with kind 0 and reads the speed 1 of dataset 0.
  TInteractivityKindScope shader(ivct_Shader);
  EXPECT_FLOAT_EQ(a->GetValue(3), 8.0f);
  float seen = -1;
  // join waits for the thread to end, so seen is written before it is compared.
  std::thread([&] { seen = a->GetValue(3); }).join();
  EXPECT_FLOAT_EQ(seen, 1.0f) << "a paint on another thread reads kind 0, not the shader dataset";
  {
    // An unknown kind reads as 0. When this inner scope ends, the outer choice of the shader is
    // back, as the last check shows.
    TInteractivityKindScope none(42);
    EXPECT_FLOAT_EQ(a->GetValue(3), 0.0f);
  }
  EXPECT_FLOAT_EQ(a->GetValue(3), 8.0f);
}

TEST_F(InteractivityCommands, CaptureListsLiveAsLongAsTheirCommand) {
  TQMT_CaptureInputCommandsManager manager;
  // The manager is set before the command is made, because the command's list comes from it.
  TLumaVISOGlobalSetCaptureCommandsCommand::SetCaptureInputCommandsManager(&manager);
  auto* c = Make<TLumaVISOGlobalSetCaptureCommandsCommand>(0, Sec, 0);
  ASSERT_NE(c->CaptureInputCommandList(), nullptr);
  c->CaptureInputCommandList()->Add();
  // The file holds the section with an unrelated key, so loading finds the section but no capture
  // entries. The entry added before must be gone afterwards and not be kept.
  const QString empty = Write([&](TSectionItemDatei& d) { d.WriteString(S, QStringLiteral("x"), "1"); });
  Read(empty, 5.8, [&](TSectionItemDatei& d) { c->LoadData(d, S); });
  EXPECT_EQ(c->CaptureInputCommandList()->Count(), 0) << "no capture keys: an empty list";
  c->CaptureInputCommandList()->Add();
  const QString path = Write([&](TSectionItemDatei& d) { c->WriteData(d, S); }, QStringLiteral("cap.txt"));
  auto* back = Make<TLumaVISOGlobalSetCaptureCommandsCommand>(0, 2 * Sec, 0);
  Read(path, 5.8, [&](TSectionItemDatei& d) { back->LoadData(d, S); });
  EXPECT_EQ(back->CaptureInputCommandList()->Count(), 1);
  // Made current so that deleting the command has something to take back from the manager.
  manager.SetCurrentCommandList(back->CaptureInputCommandList());
  // The commands go (and give their lists back to this manager before it ends).
  Edit([&] { Store->DeleteAllCommands(true); });
  EXPECT_EQ(manager.CurrentCommandList(), nullptr) << "a deleted command's list is no longer current";
  // The manager is a local variable, so the class must let go of the pointer before the test
  // returns.
  TLumaVISOGlobalSetCaptureCommandsCommand::SetCaptureInputCommandsManager(nullptr);
}

}  // namespace
