#pragma once
// A timeline on a real command store for the timeline tests: one test command class shown by
// one test track class, a project that records undo steps through a real TUndo_Manager on
// binary snapshots, and fakes of the main window and the services (password box).

#include "common/TestEnv.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Datei_SectionItem.h"
#include "core/Globale_Definitionen_Setup.h"
#include "project/CommandList_Manager_BinaryFile.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/Undo_Manager.h"
#include "timeline/CustomSubTracks_SpurControl.h"
#include "timeline/MehrSpur_Component.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTest>

#include <memory>
#include <mutex>
#include <vector>

namespace mstest {

constexpr int64_t Sec = 10'000'000;

inline TSpurControlClass TestTrackId() { return NamedClassIdentity(QStringLiteral("TTestSpurControl")); }

// Commands of the test track. Its class takes a registered slot (ID 2) so undo snapshots can
// read it back; the fixture restores the registry afterwards.
class TTLCommand;
class TTLCommandClassInfo : public TCommandClassInfoOf<TTLCommand, TCommandClassInfo> {
 public:
  using TCommandClassInfoOf::TCommandClassInfoOf;
  int32_t CommandClass_GUID() const override { return 2; }
  int32_t MAXAddress() const override { return 299; }
  TSpurControlClass SpurControlClass() const override { return TestTrackId(); }
  TCustomCommandClass CommandClass() const override { return this; }
};

class TTLCommand : public TCustomCommand {
 public:
  static TCustomCommandClass StaticClass() {
    static const TTLCommandClassInfo info(QStringLiteral("TWaveReferenceCommand"),
                                          TCustomCommand::StaticClass());
    return &info;
  }
  // Paint calls of all commands since the last reset.
  static int& Painted() {
    static int n = 0;
    return n;
  }
  void Paint(TCustomSpurControl*, int32_t, QPainter*) override { ++Painted(); }
  // Above 0: drawn as a marker this many pixels wide from its start pixel (a point in time's
  // square, with 2 pixels of grace to the left), which its own hit test reports.
  int32_t MarkerWidth = 0;
  bool IsPosInCommand(TCustomSpurControl* Track, QPoint P, TRect* Drawn, bool Tolerance) override {
    if (MarkerWidth <= 0) return TCustomCommand::IsPosInCommand(Track, P, Drawn, Tolerance);
    const int32_t x = Track->PositionToPixel(StartZeit());
    if (P.x() < x - 2 || P.x() > x + MarkerWidth) return false;
    if (Drawn) *Drawn = TRect{x, 0, x + MarkerWidth, Track->height()};
    return true;
  }
};

// The test track: shows the test command list of its address; a dropped file becomes a
// command of 2 s named after the file.
class TTestSpurControl;
class TTestSpurControlClassInfo : public TSpurControlClassInfoOf<TTestSpurControl, TSpurControlClassInfo> {
 public:
  using TSpurControlClassInfoOf::TSpurControlClassInfoOf;
  int32_t MaxAddress() const override { return 7; }
  QString SpurTypeDescription() const override { return QStringLiteral("Test"); }
};

class TTestSpurControl : public TCustomSpurControl {
 public:
  static const TSpurControlClassInfo* StaticClass() {
    static const TTestSpurControlClassInfo info(QStringLiteral("TTestSpurControl"),
                                                TCustomSpurControl::StaticClass());
    return &info;
  }
  TTestSpurControl(TMehrSpurControl* Owner, const TSpurControlClassInfo* Class)
      : TCustomSpurControl(Owner, Class) {}
  std::vector<TCustomCommandClass> UsedCommandClasses() const override { return {TTLCommand::StaticClass()}; }
  bool InsertFileAtPosition(const QString& FileName, int64_t& Position) override {
    TCommandListmanager* s = FMSControl->Store();
    {
      TStoreAccess edit(s, true);
      if (!edit) return false;
      TTLCommand* c = TCustomCommand::CreateCommand<TTLCommand>(s);
      c->SetAddress(FAddress);
      c->SetStartZeit(Position);
      c->SetDauer(2 * Sec);
      c->SetComment(QFileInfo(FileName).fileName());
    }
    Position += 2 * Sec;
    return true;
  }
};

// The project: store, undo on snapshots, edit password, macro inserts.
struct TTestProject : ITimelineProject, ICommandListManagerOwner, IBinaryFileProject {
  TTestProject() : Store(nullptr, this), Handlers(&Store, this, &Undo) {
    Undo.SetFileNameFirst(TUndo_Manager::ChangeToUndoPath(QStringLiteral("/p/Timeline.test")));
    Handlers.Bind();
  }
  // ITimelineProject
  TCommandListmanager* CommandListManager() override { return &Store; }
  QString EnableEditPassword() override { return Password; }
  void SetEnableEditPassword(const QString& V) override { Password = V; }
  int64_t ProjektLength() override { return Length; }
  void SetFileDirty(bool V) override { Dirty = V; }
  bool InsertMacroFile(const QString& F, int64_t P, TSpurControlClass, int32_t A) override {
    Macros << QStringLiteral("%1@%2:%3").arg(QFileInfo(F).fileName()).arg(P).arg(A);
    return true;
  }
  bool CanPasteClipboard() override { return PasteOK; }
  // ICommandListManagerOwner
  void Undo_Merken(const QString& D, bool Before, bool SetDirty, bool Deleted) override {
    Steps << (Before ? QStringLiteral("before:") : QStringLiteral("after:")) + D;
    Undo.Merken(D, Before, SetDirty, Deleted);
  }
  // IBinaryFileProject
  void SetProjektLength(int64_t V) override { Length = V; }

  TCommandListmanager Store;
  TUndo_Manager Undo;
  TBinaryFileUndoHandlers Handlers;
  QString Password;
  int64_t Length = 60 * Sec;
  bool Dirty = false;
  bool PasteOK = false;
  QStringList Macros;
  QStringList Steps;
};

struct TFakeMainWindow : IMainWindowHook {
  bool SnapMode = false, GridOn = false;
  QStringList Hints;  // the edit hints handed to the hint window, in order
  bool Action_Modes_SwapSnapMode() override { return SnapMode; }
  bool Action_Modes_Grid_ON() override { return GridOn; }
  void SetEditHint(const QString& Text) override { Hints << Text; }
};

// Answers the text input boxes from a queue; records what was asked.
struct TFakeServices : ITimelineServicesHook {
  struct TAnswer {
    bool OK;
    QString Text;
  };
  std::vector<TAnswer> Answers;
  QStringList Asked;  // captions
  bool Presentation = false;
  int PresentationCalls = 0;
  bool InputText(const QString& Caption, const QString&, bool, QString& Text) override {
    Asked << Caption;
    if (Answers.empty()) return false;
    const TAnswer a = Answers.front();
    Answers.erase(Answers.begin());
    if (a.OK) Text = a.Text;
    return a.OK;
  }
  void SetPresentationMode(bool V) override {
    Presentation = V;
    ++PresentationCalls;
  }
};

// A shown timeline of 1000 x 400 bound to a fresh project, with two test tracks.
class TimelineTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { CreateGlobalSyncThreadAccessManager(); }
  void SetUp() override {
    OldTempPath = TempPath;
    TempPath = lvtest::NewTempDir(QStringLiteral("tl")) + QLatin1Char('/');
    ASSERT_TRUE(CommandClassRegistry_InstallClass(TTLCommand::StaticClass()));
    RegisterSpurControlClass(TTestSpurControl::StaticClass());
    InstallTimelineHooks();
    SetMainWindowHook(&MainWindow);
    SetTimelineServicesHook(&Services);
    Project = std::make_unique<TTestProject>();
    Timeline = std::make_unique<TMehrSpurControl>();
    Timeline->resize(1000, 400);
    Timeline->SetProject(Project.get());
    SetCurrentMehrSpurControl(Timeline.get());
    Timeline->show();
    Track0 = Timeline->AddTrack(-1, TTestSpurControl::StaticClass(), false, true);
    Track1 = Timeline->AddTrack(-1, TTestSpurControl::StaticClass(), false, true);
    // 10 s visible: 1000 - header - bar pixels.
    Timeline->SetPositionBereich(0, 10 * Sec);
    QApplication::processEvents();
  }
  void TearDown() override {
    SetCurrentMehrSpurControl(nullptr);
    Timeline.reset();
    Project.reset();
    SetTimelineServicesHook(nullptr);
    SetMainWindowHook(nullptr);
    RemoveTimelineHooks();
    CommandClassRegistry_Init();
    TempPath = OldTempPath;
  }

  TTLCommand* Make(int32_t Address, int64_t Start, int64_t Dauer) {
    TCommandListmanager* s = &Project->Store;
    TStoreAccess edit(s, true);
    EXPECT_TRUE(edit.Held());
    TTLCommand* c = TCustomCommand::CreateCommand<TTLCommand>(s);
    c->SetAddress(Address);
    c->SetStartZeit(Start);
    c->SetDauer(Dauer);
    return c;
  }
  // Pixel column of a position on a track, and the middle row.
  int X(int64_t Pos) const { return Timeline->PositionToPixel(Pos); }
  static int MidY(TCustomSpurControl* T) { return T->height() / 2; }

  TFakeMainWindow MainWindow;
  TFakeServices Services;
  std::unique_ptr<TTestProject> Project;
  std::unique_ptr<TMehrSpurControl> Timeline;
  TCustomSpurControl* Track0 = nullptr;
  TCustomSpurControl* Track1 = nullptr;
  QString OldTempPath;
};

// Mouse steps with the button state held between them.
inline void Press(QWidget* W, QPoint P, Qt::KeyboardModifiers M = Qt::NoModifier) {
  QTest::mousePress(W, Qt::LeftButton, M, P);
}
inline void Move(QWidget* W, QPoint P, Qt::KeyboardModifiers M = Qt::NoModifier) {
  QMouseEvent e(QEvent::MouseMove, P, W->mapToGlobal(P), Qt::NoButton, Qt::LeftButton, M);
  QApplication::sendEvent(W, &e);
}
inline void Release(QWidget* W, QPoint P, Qt::KeyboardModifiers M = Qt::NoModifier) {
  QTest::mouseRelease(W, Qt::LeftButton, M, P);
}

}  // namespace mstest
