// A timeline bound to a real project document: what the timeline shows goes into the project
// file and comes back on reopening (tracks in their order with their keys, commands of every
// class, area, header width), the edit password leaves the timeline only as a verifier and
// still unlocks after the reopen, and area repaints from the store reach only the tracks that
// show the command's class.

#include "MehrSpurTestSupport.h"

#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "core/Globale_Definitionen_Settings.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/MehrSpurProjekt.h"
#include "project/MehrSpurProjekt_Manager.h"
#include "timeline/Control_Manager.h"
#include "timeline/Control_SpurControl.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <tuple>

namespace {

using namespace mstest;

// Counts the paint events of the widgets it watches.
struct TPaintCounter : QObject {
  std::map<QObject*, int> Paints;
  bool eventFilter(QObject* O, QEvent* E) override {
    if (E->type() == QEvent::Paint) ++Paints[O];
    return false;
  }
};

// The main window's new-project dialog, answered with a control track.
struct TServices : TFakeServices {
  bool NewProjectAnswer = false;
  int NewProjectAsked = 0;
  bool NewProjectDialog(TMehrSpurControl*, TNewMPSettings& S) override {
    ++NewProjectAsked;
    S.AnzNewControlTracks = 1;
    return NewProjectAnswer;
  }
};

// A track whose making throws while Throws() is set, as a track would that runs out of memory.
class TThrowingSpurControl : public TTestSpurControl {
 public:
  static const TSpurControlClassInfo* StaticClass() {
    static const TSpurControlClassInfoOf<TThrowingSpurControl, TTestSpurControlClassInfo> info(
        QStringLiteral("TThrowingSpurControl"), TTestSpurControl::StaticClass());
    return &info;
  }
  static bool& Throws() {
    static bool on = false;
    return on;
  }
  TThrowingSpurControl(TMehrSpurControl* Owner, const TSpurControlClassInfo* Class) : TTestSpurControl(Owner, Class) {
    if (Throws()) throw std::runtime_error("no room for the track");
  }
};

class TimelineProjekt : public testing::Test {
 protected:
  static void SetUpTestSuite() { CreateGlobalSyncThreadAccessManager(); }
  void SetUp() override {
    if (OpenableFileTypes.empty()) BuildAllFileTypes();
    OldTempPath = TempPath;
    Dir = lvtest::NewTempDir(QStringLiteral("tlproj"));
    TempPath = Dir + QStringLiteral("/temp/");
    QDir().mkpath(TempPath);
    ASSERT_TRUE(CommandClassRegistry_InstallClass(TTLCommand::StaticClass()));
    RegisterSpurControlClass(TTestSpurControl::StaticClass());
    RegisterSpurControlClass(TThrowingSpurControl::StaticClass());
    RegisterControlTrackClasses();
    InstallTimelineHooks();
    SetMainWindowHook(&MainWindow);
    SetTimelineServicesHook(&Services);
    List = std::make_unique<TGlobalMehrspurProjektDateiManager>();
    File = Dir + QStringLiteral("/Show.ORV_Project_lumaVISO_dedovodedada");
  }
  void TearDown() override {
    Close();
    List.reset();
    SetTimelineServicesHook(nullptr);
    SetMainWindowHook(nullptr);
    RemoveTimelineHooks();
    CommandClassRegistry_Init();
    TempPath = OldTempPath;
  }
  // A document in a shown timeline, as a project tab holds them.
  void Show() {
    Doc = std::make_unique<TMehrSpurProjekt>(List.get());
    Doc->SetProjektDateiName(File);
    Timeline = std::make_unique<TMehrSpurControl>();
    Timeline->resize(1000, 400);
    Timeline->BindMehrSpurProjekt(Doc.get());
    SetCurrentMehrSpurControl(Timeline.get());
    Timeline->show();
  }
  // The tab closes: the timeline lets go of the document first.
  void Close() {
    SetCurrentMehrSpurControl(nullptr);
    if (Timeline) Timeline->BindMehrSpurProjekt(nullptr);
    Timeline.reset();
    Doc.reset();
  }
  template <class T>
  T* Add(int32_t Address, int64_t Start, int64_t Dauer, const QString& Comment) {
    TCommandListmanager* s = Doc->CommandListManager();
    TStoreAccess edit(s, true);
    EXPECT_TRUE(edit.Held());
    T* c = TCustomCommand::CreateCommand<T>(s);
    c->SetAddress(Address);
    c->SetStartZeit(Start);
    c->SetDauer(Dauer);
    c->SetComment(Comment);
    return c;
  }
  using TSeen = std::tuple<QString, int32_t, int64_t, int64_t, QString>;
  std::vector<TSeen> Seen() {
    std::vector<TSeen> r;
    TCustomCommand* last = nullptr;
    for (int32_t i = 0; TCustomCommand* c = Doc->CommandListManager()->Commands(i, last); ++i)
      r.emplace_back(c->ClassType()->ClassName(), c->Address(), c->StartZeit(), c->Dauer(), c->GetComment());
    std::sort(r.begin(), r.end());
    return r;
  }
  struct TTrackSeen {
    QString Class;
    int32_t Address;
    QString Name;
    int32_t Height;
    bool operator==(const TTrackSeen&) const = default;
  };
  std::vector<TTrackSeen> Tracks() {
    std::vector<TTrackSeen> r;
    for (int32_t i = 0; i < Timeline->GetTrackCount(); ++i) {
      TCustomSpurControl* t = Timeline->GetTrack(i);
      r.push_back({t->ClassInfo()->ClassName(), t->FAddress, t->TrackName(), t->FSpurPanel->height()});
    }
    return r;
  }
  int PaintedOn(TCustomSpurControl* T) {
    QImage img(T->size(), QImage::Format_ARGB32);
    QPainter p(&img);
    T->RenderTrack(&p, T->rect());
    return T->LastPaint_CommandsPainted;
  }

  QString Dir, OldTempPath, File;
  TFakeMainWindow MainWindow;
  TServices Services;
  std::unique_ptr<TGlobalMehrspurProjektDateiManager> List;
  std::unique_ptr<TMehrSpurProjekt> Doc;
  std::unique_ptr<TMehrSpurControl> Timeline;
};

TEST_F(TimelineProjekt, SavedTracksAndCommandsShowAgainAfterReopeningAndThePasswordStillUnlocks) {
  Show();
  TCustomSpurControl* cues = Timeline->AddTrack(-1, TControlSpurControl::StaticClass(), false, true);
  TCustomSpurControl* music = Timeline->AddTrack(-1, TTestSpurControl::StaticClass(), false, true);
  TCustomSpurControl* voice = Timeline->AddTrack(-1, TTestSpurControl::StaticClass(), false, true);
  ASSERT_TRUE(music && voice && cues);
  music->SetTrackName(QStringLiteral("music"));
  voice->SetTrackName(QStringLiteral("voice = over"));
  voice->FSpurPanel->Setze_Height(90);
  Add<TTLCommand>(music->FAddress, 1 * Sec, 4 * Sec, QStringLiteral("intro"));
  Add<TTLCommand>(voice->FAddress, 3 * Sec, 2 * Sec, QStringLiteral("line\r\ntwo"));
  auto* stop = Add<TControlCommand>(0, 8 * Sec, 1 * Sec, QStringLiteral("end"));
  stop->SetControlAction(ccaStop);
  // A show of half an hour, its last command at 20 min.
  Add<TTLCommand>(music->FAddress, 20 * 60 * Sec, 1 * Sec, QStringLiteral("finale"));
  Doc->SetProjektLength(30 * 60 * Sec);
  Timeline->SetAreaStart(2 * Sec);
  Timeline->SetAreaStop(6 * Sec);
  Timeline->SetHeaderPanelWidth(150);
  Services.Answers = {{true, QStringLiteral("Sesame")}};
  Timeline->SetSpurBearbeitungsModus(SBM_Locked);
  ASSERT_TRUE(Timeline->EditingLocked());
  EXPECT_TRUE(EditPassword_IsVerifier(Doc->EnableEditPassword));
  EXPECT_TRUE(Doc->FileDirty());
  const auto commands = Seen();
  const auto tracks = Tracks();
  const int64_t length = Doc->ProjektLength();
  ASSERT_EQ(length, 30 * 60 * Sec);
  ASSERT_EQ(commands.size(), 4u);
  ASSERT_EQ(tracks.size(), 3u);

  ASSERT_TRUE(Doc->SaveProjekt(Timeline.get()));
  EXPECT_FALSE(Doc->FileDirty());
  {
    TSectionItemDatei f;
    f.SetDateiName(File);
    ASSERT_TRUE(f.PrepareReading());
    const QString stored = f.ReadString("Global_Settings", "EnableEditPassword", "");
    EXPECT_TRUE(EditPassword_IsVerifier(stored)) << stored.toStdString();
    EXPECT_EQ(f.ReadInteger("Global_Settings", "TrackCount", 0), 3);
    EXPECT_EQ(f.ReadString("TrackInfos_0", "Type", ""), "TControlSpurControl");
    EXPECT_EQ(f.ReadString("TrackInfos_2", "Name", ""), "voice = over");
    f.ResetMode();
  }
  QFile raw(File);
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  const QByteArray bytes = raw.readAll();
  EXPECT_FALSE(bytes.contains(QStringLiteral("Sesame").toUtf8()));
  EXPECT_FALSE(bytes.contains(QByteArray("S\0e\0s\0a\0m\0e\0", 12)));
  Close();

  Show();
  ASSERT_TRUE(Doc->OpenProjekt(Timeline.get()));
  EXPECT_EQ(Tracks(), tracks);
  EXPECT_EQ(Seen(), commands);
  EXPECT_EQ(Timeline->AreaStart(), 2 * Sec);
  EXPECT_EQ(Timeline->AreaStop(), 6 * Sec);
  EXPECT_EQ(Timeline->HeaderPanelWidth(), 150);
  // The saved length is the project's, not the scroll range with its margin.
  EXPECT_EQ(Doc->ProjektLength(), length);
  EXPECT_FALSE(Doc->FileDirty());
  // The reopened tracks show the commands again.
  Timeline->SetPositionBereich(0, 10 * Sec);
  EXPECT_EQ(PaintedOn(Timeline->GetTrack(0)), 1);
  EXPECT_EQ(PaintedOn(Timeline->GetTrack(1)), 1);
  EXPECT_EQ(PaintedOn(Timeline->GetTrack(2)), 1);

  // Every opened project starts locked; only the saved password unlocks it.
  ASSERT_TRUE(Timeline->EditingLocked());
  Services.Answers = {{true, QStringLiteral("sesame")}};
  Timeline->SetSpurBearbeitungsModus(SBM_Normal);
  EXPECT_TRUE(Timeline->EditingLocked());
  Services.Answers = {{true, QStringLiteral("Sesame")}};
  Timeline->SetSpurBearbeitungsModus(SBM_Normal);
  EXPECT_FALSE(Timeline->EditingLocked());
}

TEST_F(TimelineProjekt, ReopeningIntoAShownTimelineReplacesItsTracks) {
  Show();
  Timeline->AddTrack(-1, TTestSpurControl::StaticClass(), false, true);
  Add<TTLCommand>(0, 1 * Sec, 1 * Sec, QStringLiteral("a"));
  ASSERT_TRUE(Doc->SaveProjekt(Timeline.get()));
  Timeline->AddTrack(-1, TControlSpurControl::StaticClass(), false, true);
  Timeline->AddTrack(-1, TTestSpurControl::StaticClass(), false, true);
  auto doc = std::make_unique<TMehrSpurProjekt>(List.get());
  doc->SetProjektDateiName(File);
  Timeline->BindMehrSpurProjekt(doc.get());
  ASSERT_TRUE(doc->OpenProjekt(Timeline.get()));
  ASSERT_EQ(Timeline->GetTrackCount(), 1);
  EXPECT_EQ(Timeline->GetTrack(0)->ClassInfo()->ClassName(), "TTestSpurControl");
  EXPECT_EQ(Timeline->MehrSpurProjekt(), doc.get());
  Timeline->BindMehrSpurProjekt(nullptr);
  doc.reset();
}

// A track that throws while it is made fails that open only: the timeline still lays out its
// tracks, and the next open is not refused as one still running.
TEST_F(TimelineProjekt, ATrackThatThrowsWhileOpeningFailsThatOpenOnly) {
  Show();
  Timeline->AddTrack(-1, TTestSpurControl::StaticClass(), false, true);
  Timeline->AddTrack(-1, TThrowingSpurControl::StaticClass(), false, true);
  ASSERT_TRUE(Doc->SaveProjekt(Timeline.get()));
  Close();
  Show();
  TThrowingSpurControl::Throws() = true;
  EXPECT_FALSE(Doc->OpenProjekt(Timeline.get()));
  TThrowingSpurControl::Throws() = false;
  ASSERT_EQ(Timeline->GetTrackCount(), 1);
  const int wide = Timeline->GetTrack(0)->width();
  Timeline->resize(Timeline->width() + 300, 400);
  EXPECT_EQ(Timeline->GetTrack(0)->width(), wide + 300);
  EXPECT_TRUE(Timeline->isVisible());
  ASSERT_TRUE(Doc->OpenProjekt(Timeline.get()));
  EXPECT_EQ(Timeline->GetTrackCount(), 2);
}

// The store names the command class of a changed range; tracks that do not show that class
// keep their pixels. Checked on a new project, whose opening connects the document anew.
TEST_F(TimelineProjekt, AreaRepaintsReachOnlyTracksShowingTheCommandClass) {
  Show();
  Services.NewProjectAnswer = true;
  ASSERT_TRUE(Doc->OpenProjekt(Timeline.get()));  // no file yet: a new project
  EXPECT_EQ(Services.NewProjectAsked, 1);
  ASSERT_EQ(Timeline->GetTrackCount(), 1);
  TCustomSpurControl* cues = Timeline->GetTrack(0);
  EXPECT_EQ(cues->ClassInfo()->ClassName(), "TControlSpurControl");
  TCustomSpurControl* music = Timeline->AddTrack(-1, TTestSpurControl::StaticClass(), false, true);
  Timeline->SetPositionBereich(0, 10 * Sec);
  QApplication::processEvents();
  TPaintCounter counter;
  music->installEventFilter(&counter);
  cues->installEventFilter(&counter);
  struct TCase {
    TCustomCommandClass CommandClass;
    bool Music, Cues;
  };
  const TCase cases[] = {{TControlCommand::StaticClass(), false, true},
                         {TTLCommand::StaticClass(), true, false},
                         {TCustomCommand::StaticClass(), true, true},
                         {nullptr, true, true}};
  for (const TCase& c : cases) {
    counter.Paints.clear();
    ASSERT_TRUE(Doc->CommandListManager()->OnRePaintAreaInTracks);
    Doc->CommandListManager()->OnRePaintAreaInTracks(1 * Sec, 2 * Sec, nullptr, -1, c.CommandClass);
    QApplication::processEvents();
    const QString name = c.CommandClass ? c.CommandClass->ClassName() : QStringLiteral("(any)");
    EXPECT_EQ(counter.Paints[music] > 0, c.Music) << name.toStdString();
    EXPECT_EQ(counter.Paints[cues] > 0, c.Cues) << name.toStdString();
  }
  // The document's own call names only the track class.
  counter.Paints.clear();
  MehrSpurControlHook().InvalidateArea_TracksOfClassAndAddress(Timeline.get(), 1 * Sec, 2 * Sec,
                                                               QStringLiteral("TControlSpurControl"), -1);
  QApplication::processEvents();
  EXPECT_EQ(counter.Paints[music], 0);
  EXPECT_GT(counter.Paints[cues], 0);
}

// A macro file dropped onto a track goes through the document's macro reader: its commands
// land at the drop position on the track's address.
TEST_F(TimelineProjekt, AMacroDroppedOnATrackIsReadByTheDocument) {
  Show();
  Timeline->SetSpurBearbeitungsModus(SBM_Normal);
  TCustomSpurControl* a = Timeline->AddTrack(-1, TTestSpurControl::StaticClass(), false, true);
  TCustomSpurControl* b = Timeline->AddTrack(-1, TTestSpurControl::StaticClass(), false, true);
  Timeline->SetPositionBereich(0, 10 * Sec);
  TTLCommand* c = Add<TTLCommand>(a->FAddress, 1 * Sec, 2 * Sec, QStringLiteral("hit"));
  TCommandListmanager* store = Doc->CommandListManager();
  store->SetActualCommand(c);
  c->SetSelected(true);
  store->UpdateLists(false, true);
  const QString macro = Dir + QStringLiteral("/hit.ORV_Macro");
  ASSERT_TRUE(Doc->SaveMacro(macro));
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(macro)});
  const int x = Timeline->PositionToPixel(6 * Sec);
  ASSERT_TRUE(b->DragDropEvent(b, &mime, x, b->height() / 2));
  std::vector<TSeen> expected{
      {"TWaveReferenceCommand", a->FAddress, 1 * Sec, 2 * Sec, "hit"},
      {"TWaveReferenceCommand", b->FAddress, Timeline->PixelToPosition(x), 2 * Sec, "hit"}};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Seen(), expected);
}

// The document's calls for a timeline that is gone, or for something that is no timeline,
// change nothing and answer neutrally.
TEST_F(TimelineProjekt, TheDocumentsCallsForAGoneTimelineAreIgnored) {
  Show();
  IMehrSpurControlHook& hook = MehrSpurControlHook();
  TBaseCustomMehrSpurControl* live = Timeline.get();
  EXPECT_TRUE(hook.IsMehrSpurControl(live));
  Close();
  EXPECT_FALSE(hook.IsMehrSpurControl(live));
  EXPECT_FALSE(hook.IsMehrSpurControl(nullptr));
  EXPECT_EQ(hook.TrackCount(live), 0);
  TSectionItemDatei f;
  EXPECT_FALSE(
      hook.CreateAndAddTrack(live, QStringLiteral("TTestSpurControl"), f, QStringLiteral("TrackInfos_0")));
  hook.SetLockedMode(live);
  hook.ResetView(live, 10 * Sec);
}

}  // namespace
