#pragma once
// Fakes for the project document's tests: a timeline control with tracks that keep their own
// keys, a services recorder, stand-ins for the registered command classes, and a fixture that
// creates documents in a private list of open projects.

#include "StoreTestSupport.h"

#include "common/TestEnv.h"
#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Versions_Manager.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/MehrSpurProjekt.h"
#include "project/MehrSpurProjekt_Hooks.h"
#include "project/MehrSpurProjekt_Manager.h"

#include <QDir>
#include <QFile>

#include <map>
#include <memory>
#include <vector>

namespace projtest {

using cmdtest::Sec;

// Stand-ins for registered classes, installed into the slots of the same ID and name.
template <int32_t ID, int32_t MaxAddr, bool Channels>
class TRegInfo;
template <int32_t ID, int32_t MaxAddr, bool Channels>
class TReg : public TCustomCommand {
 public:
  static const char* Name();
  static const char* Track();
  static TCustomCommandClass StaticClass();
};
template <int32_t ID, int32_t MaxAddr, bool Channels>
class TRegInfo : public TCommandClassInfoOf<TReg<ID, MaxAddr, Channels>, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf<TReg<ID, MaxAddr, Channels>, TCommandClassInfo>::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return ID; }
  // The highest address, not a count: TControl has 7, and the large-project test draws its
  // addresses from 0 to 7 to stay within it.
  int32_t MAXAddress() const override { return MaxAddr; }
  bool UsesChannels() const override { return Channels; }
  // Classes with channels report 20, and the generated project draws channels 0 to 20 to match.
  int32_t Num_Channels_MAX() const override { return Channels ? 20 : 0; }
  QString CommandName() const override { return QString::fromLatin1(TReg<ID, MaxAddr, Channels>::Name()); }
  TSpurControlClass SpurControlClass() const override {
    return NamedClassIdentity(QString::fromLatin1(TReg<ID, MaxAddr, Channels>::Track()));
  }
  TCustomCommandClass CommandClass() const override { return this; }
};
template <int32_t ID, int32_t MaxAddr, bool Channels>
TCustomCommandClass TReg<ID, MaxAddr, Channels>::StaticClass() {
  // A function-local static gives one info object per parameter set, built at the first call and
  // kept to the end of the program. Its address is the class identity, so tests may compare
  // ClassType() with StaticClass() as pointers.
  static const TRegInfo<ID, MaxAddr, Channels> info(QString::fromLatin1(Name()),
                                                    TCustomCommand::StaticClass());
  return &info;
}

using TWaveRef = TReg<2, 299, false>;
using TControl = TReg<9, 7, true>;
using TLoadObject = TReg<13, 299, false>;
using TFadeRGB = TReg<14, 299, false>;
using TFadeA = TReg<17, 299, false>;
using TSetParams = TReg<27, 299, false>;
using TModifierLoad = TReg<37, 299, false>;

// Name() and Track() have no general definition, so a further alias needs its own pair or the link
// fails. The specialisations are inline because more than one test source includes this header.
template <>
inline const char* TWaveRef::Name() {
  return "TWaveReferenceCommand";
}
template <>
inline const char* TWaveRef::Track() {
  return "TWaveSpurControl";
}
template <>
inline const char* TControl::Name() {
  return "TControlCommand";
}
template <>
inline const char* TControl::Track() {
  return "TControlSpurControl";
}
template <>
inline const char* TLoadObject::Name() {
  return "TLumaVISOObjectLoadObjectCommand";
}
template <>
inline const char* TLoadObject::Track() {
  return "TLumaVISOObjectSpurControl";
}
template <>
inline const char* TFadeRGB::Name() {
  return "TLumaVISOObjectFadeColorRGBCommand";
}
template <>
inline const char* TFadeRGB::Track() {
  return "TLumaVISOObjectSpurControl";
}
template <>
inline const char* TFadeA::Name() {
  return "TLumaVISOObjectFadeColorACommand";
}
template <>
inline const char* TFadeA::Track() {
  return "TLumaVISOObjectSpurControl";
}
template <>
inline const char* TSetParams::Name() {
  return "TLumaVISOObjectSetParametersCommand";
}
template <>
inline const char* TSetParams::Track() {
  return "TLumaVISOObjectSpurControl";
}
template <>
inline const char* TModifierLoad::Name() {
  return "TLumaVISOModifierLoadObjectCommand";
}
template <>
inline const char* TModifierLoad::Track() {
  return "TLumaVISOObjectSpurControl";
}

// The timeline: tracks by class name, each with its own keys ("Name").
struct TFakeMehrSpurControl : IMehrSpurControlHook {
  struct TTrack {
    QString ClassName;
    QString Name;
  };
  // The position in this vector is the track index of the hook calls. The accessors below do not
  // check it, so a caller must stay below TrackCount().
  std::vector<TTrack> Tracks;
  int64_t AreaStartPos = 0, AreaStopPos = 0;
  int32_t HeaderWidth = 120;
  int32_t WidthPx = 800;
  bool Locked = false;
  int SettingsSaved = 0, SettingsLoaded = 0, Finished = 0;
  int64_t ScrollMax = -1;
  bool NewDialogAnswer = false;
  TNewMPSettings NewSettings;

  // The document wants a control pointer, so the fake hands out its own address under that type.
  // The fake compares it but never dereferences it as a control, and a test must not do so either.
  TBaseCustomMehrSpurControl* Handle() { return reinterpret_cast<TBaseCustomMehrSpurControl*>(this); }
  bool IsMehrSpurControl(TBaseCustomMehrSpurControl* C) override { return C == Handle(); }
  void AdjustScrollBar(TBaseCustomMehrSpurControl*, int64_t L) override { ScrollMax = L; }
  // Writes one key as a mark, by which the save test proves that the settings step ran as part of
  // the save.
  void Settings_SaveValues(TBaseCustomMehrSpurControl*, TSectionItemDatei& F) override {
    ++SettingsSaved;
    F.WriteInteger(QStringLiteral("GlobalMediaManager"), QStringLiteral("Syncmode"), 1);
  }
  void Settings_LoadValues(TBaseCustomMehrSpurControl*, TSectionItemDatei&) override { ++SettingsLoaded; }
  int64_t AreaStart(TBaseCustomMehrSpurControl*) override { return AreaStartPos; }
  int64_t AreaStop(TBaseCustomMehrSpurControl*) override { return AreaStopPos; }
  void SetArea(TBaseCustomMehrSpurControl*, int64_t A, int64_t B) override {
    AreaStartPos = A;
    AreaStopPos = B;
  }
  int32_t TrackHeaderPanelWidth(TBaseCustomMehrSpurControl*) override { return HeaderWidth; }
  void SetTrackHeaderPanelWidth(TBaseCustomMehrSpurControl*, int32_t W) override { HeaderWidth = W; }
  int32_t Width(TBaseCustomMehrSpurControl*) override { return WidthPx; }
  int32_t TrackCount(TBaseCustomMehrSpurControl*) override { return static_cast<int32_t>(Tracks.size()); }
  QString TrackClassName(TBaseCustomMehrSpurControl*, int32_t I) override {
    return Tracks[size_t(I)].ClassName;
  }
  void WriteTrackData(TBaseCustomMehrSpurControl*, int32_t I, TSectionItemDatei& F,
                      const QString& S) override {
    F.WriteString(S, QStringLiteral("Name"), Tracks[size_t(I)].Name);
  }
  // Accepts the five names listed here and returns false for others without adding a track. A
  // renamed track of an older file therefore shows up in Tracks only if the document converted its
  // name before this call.
  bool CreateAndAddTrack(TBaseCustomMehrSpurControl*, const QString& C, TSectionItemDatei& F,
                         const QString& S) override {
    static const QStringList known{"TControlSpurControl", "TWaveSpurControl", "TLumaVISOGlobalSpurControl",
                                   "TLumaVISOObjectSpurControl", "TPCOMSpurControl"};
    if (!known.contains(C)) return false;
    Tracks.push_back({C, F.ReadString(S, QStringLiteral("Name"), QString())});
    return true;
  }
  // Keeps the number A as the track's name, so a test can see which number a new track was given:
  // the second wave track reads back with the name 1.
  void AddNewTrack(TBaseCustomMehrSpurControl*, const QString& C, int32_t A) override {
    Tracks.push_back({C, QString::number(A)});
  }
  void SetLockedMode(TBaseCustomMehrSpurControl*) override { Locked = true; }
  void FinishOpening(TBaseCustomMehrSpurControl*) override { ++Finished; }
  // The settings are handed over even when the answer is false, so the caller has to go by the
  // return value.
  bool NewProjectDialog(TBaseCustomMehrSpurControl*, TNewMPSettings& S) override {
    S = NewSettings;
    return NewDialogAnswer;
  }
};

struct TFakeProjektServices : IProjektServicesHook {
  bool Visible = false;
  bool Forced = false;
  int Pcom = 0;
  int Esc = 0;  // presses still to report
  QStringList Opened;
  std::function<void(const QString&)> OnSheetOpen;
  int64_t MaxProgress = -2;  // -2: never set
  std::vector<int64_t> Progress;
  void ProgressSetMaxProgress(int64_t V) override { MaxProgress = V; }
  void ProgressSetProgress(int64_t V) override { Progress.push_back(V); }
  bool IsMainWindowVisible() override { return Visible; }
  bool ForcedExitPending() override { return Forced; }
  // Uses up one press per call: with Esc at 3 the next three calls return true and later ones
  // false. The comparison comes first so that the counter does not run below zero.
  bool EscPressed() override { return Esc > 0 && Esc-- > 0; }
  void ConvertPCOMAddresses16To32() override { ++Pcom; }
  void Sheet_Open(const QString& F) override {
    Opened << F;
    if (OnSheetOpen) OnSheetOpen(F);
  }
};

// The visual command classes of the conversions: a command's comment stands for its picture
// ("" = none) and for its set-parameters values ("nondefault").
struct TFakeVisual : IProjectVisualCommandsHook {
  // Keyed by GUID and not by pointer, so an entry can be looked up without the command object that
  // set it.
  std::map<int32_t, int64_t> Preload;  // by GUID
  QString LoadObjectImageFile(TCustomCommand* C) override { return C->GetComment(); }
  void SetPreloadTime(TCustomCommand* C, int64_t T) override { Preload[C->CommandGUID()] = T; }
  QString ModifierImageFile(TCustomCommand* C) override { return C->GetComment(); }
  // A comment other than nondefault, the empty one included, counts as default values. The reset
  // writes a third word, so a test can tell a command that was reset from one that had defaults
  // already.
  bool SetParametersAreDefault(TCustomCommand* C) override { return C->GetComment() != "nondefault"; }
  void SetParametersToDefault(TCustomCommand* C) override { C->SetComment("defaulted"); }
  TCustomCommand* FindReferenceLoadObjectCommand(TCustomCommand* C) override;
};

// The transport keeps its flags as the default does and counts its status changes.
struct TFakeTransport : IProjectTransportHook {
  int Stopped = 0, Paused = 0;
  void SetStatusStopped() override { ++Stopped; }
  void SetStatusPaused() override { ++Paused; }
};

struct TFakeVersionsSettings : IVersionsSettingsHook {
  // The highest backup number, not the count: with 9 the save test finds the numbers 0 to 9, which
  // are ten files.
  int Max = 9;
  int GetMaxVersions() const override { return Max; }
  void SetMaxVersions(int V) override { Max = V; }
};

class ProjectFixture : public testing::Test {
 protected:
  static void SetUpTestSuite() { CreateGlobalSyncThreadAccessManager(); }
  void SetUp() override {
    if (OpenableFileTypes.empty()) BuildAllFileTypes();
    // TempPath is global; the old value is put back by TearDown, or later tests would work in this
    // test's folder.
    OldTemp = TempPath;
    Dir = lvtest::NewTempDir("proj");
    TempPath = Dir + "/temp/";
    QDir().mkpath(TempPath);
    // A failed install leaves SetUp at once with the hooks unset. GoogleTest then skips the test
    // body but still runs TearDown.
    for (TCustomCommandClass c : {TWaveRef::StaticClass(), TControl::StaticClass(),
                                  TLoadObject::StaticClass(), TFadeRGB::StaticClass(), TFadeA::StaticClass(),
                                  TSetParams::StaticClass(), TModifierLoad::StaticClass()})
      ASSERT_TRUE(CommandClassRegistry_InstallClass(c));
    // The hooks hold raw pointers to members of this fixture, so TearDown must clear them before
    // the object goes away.
    SetMehrSpurControlHook(&Timeline);
    SetProjektServicesHook(&Services);
    SetProjectTransportHook(&Transport);
    SetProjectVisualCommandsHook(&Visual);
    SetStoreServicesHook(&Answers);
    SetVersionsSettingsHook(&Versions);
    SetTimelineHook(&StoreTimeline);
    SetSpurControlHook(&StoreTimeline);
    SetStoreTimelineHook(&StoreTimeline);
  }
  void TearDown() override {
    // Documents go before the list, because they were constructed with a raw pointer to it, and
    // both go before the hooks, because closing a document may still call them.
    Docs.clear();
    List.reset();
    SetMehrSpurControlHook(nullptr);
    SetProjektServicesHook(nullptr);
    SetProjectTransportHook(nullptr);
    SetProjectVisualCommandsHook(nullptr);
    SetStoreServicesHook(nullptr);
    SetVersionsSettingsHook(nullptr);
    SetTimelineHook(nullptr);
    SetSpurControlHook(nullptr);
    SetStoreTimelineHook(nullptr);
    CommandClassRegistry_Init();
    TempPath = OldTemp;
  }

  // The list is made with the first document, so project numbers start afresh in each test. Docs
  // owns the document; the returned pointer stays valid until CloseDoc() or TearDown, also when
  // the vector grows, since then just the owning pointers move.
  TMehrSpurProjekt* NewDoc(const QString& FileName) {
    if (!List) List = std::make_unique<TGlobalMehrspurProjektDateiManager>();
    Docs.push_back(std::make_unique<TMehrSpurProjekt>(List.get()));
    TMehrSpurProjekt* p = Docs.back().get();
    p->SetProjektDateiName(FileName);
    return p;
  }
  // Destroys the document, so P and its commands must not be used afterwards. The return right
  // after erase avoids the iterator that erase made invalid; a pointer not found in Docs changes
  // nothing.
  void CloseDoc(TMehrSpurProjekt* P) {
    for (auto it = Docs.begin(); it != Docs.end(); ++it)
      if (it->get() == P) {
        Docs.erase(it);
        return;
      }
  }
  // Places a command in one exclusive edit.
  template <class T>
  T* Add(TMehrSpurProjekt* P, int32_t Address, int64_t Start, int64_t Dauer, int32_t Channel = 0) {
    TCommandListmanager* s = P->CommandListManager();
    // Access ends when edit goes out of scope at the return. A function that returns a value
    // cannot use ASSERT, so a refused access is recorded as a failure and the code runs on.
    TStoreAccess edit(s, true);
    EXPECT_TRUE(edit.Held());
    T* c = TCustomCommand::CreateCommand<T>(s);
    c->SetAddress(Address);
    // Channel is dropped for a class without channels, so callers may leave it out.
    if (c->ClassType()->UsesChannels()) c->SetChannelNr(Channel);
    c->SetStartZeit(Start);
    c->SetDauer(Dauer);
    return c;
  }
  QString Path(const QString& Name) const { return Dir + "/" + Name; }
  // Copies a fixture into the test folder (fixtures are never opened in place).
  QString FromFixture(const QString& Name) {
    const QString dest = Path(Name);
    QFile::remove(dest);
    EXPECT_TRUE(QFile::copy(lvtest::Fixture("project/" + Name), dest)) << Name.toStdString();
    return dest;
  }
  // Walks by index until the store returns null. The result is a snapshot of raw pointers that the
  // store owns, so fetch it again after a deletion, an undo or a redo.
  std::vector<TCustomCommand*> Commands(TMehrSpurProjekt* P) {
    std::vector<TCustomCommand*> r;
    TCustomCommand* last = nullptr;
    for (int32_t i = 0; TCustomCommand* c = P->CommandListManager()->Commands(i, last); ++i) r.push_back(c);
    return r;
  }

  QString Dir, OldTemp;
  TFakeMehrSpurControl Timeline;
  TFakeProjektServices Services;
  TFakeTransport Transport;
  TFakeVisual Visual;
  storetest::TFakeServices Answers;
  storetest::TFakeTimeline StoreTimeline;
  TFakeVersionsSettings Versions;
  // Declared after the fakes and before Docs: members are destroyed in reverse order, so even
  // without TearDown the documents go before the list and the list before the fakes.
  std::unique_ptr<TGlobalMehrspurProjektDateiManager> List;
  std::vector<std::unique_ptr<TMehrSpurProjekt>> Docs;
};

// Asks the document's own store for the last load-object command at the same address and at the
// command's start, so the conversion tests follow the real relation between commands and not a
// scripted answer.
inline TCustomCommand* TFakeVisual::FindReferenceLoadObjectCommand(TCustomCommand* C) {
  return C->ParentCommandListManager()->LastCommandOfClassAndAddressAtPosition(TLoadObject::StaticClass(),
                                                                               C->Address(), C->StartZeit());
}

}  // namespace projtest
