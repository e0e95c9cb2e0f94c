// The edit lock: while locked nothing is edited (no mouse edit, no drop, no undo step), the
// password is kept only as a salted verifier, and leaving the lock needs it.

#include "project/MehrSpurProjekt.h"
#include "MehrSpurTestSupport.h"

#include "core/Globale_Definitionen_Settings.h"

#include <QMimeData>
#include <QUrl>

namespace {

using namespace mstest;

using TAnswer = TFakeServices::TAnswer;

struct TFakeLANGroup : ILANGroupHook {
  bool Client = false;
  bool ClientIsEnabled() override { return Client; }
};

class EditLock : public TimelineTest {
 protected:
  void Lock(const QString& Password) {
    Services.Answers.push_back(TAnswer{true, Password});
    Timeline->SetSpurBearbeitungsModus(SBM_Locked);
    ASSERT_TRUE(Timeline->EditingLocked());
  }
};

TEST_F(EditLock, LockStoresOnlyAVerifierAndUnlockNeedsThePassword) {
  TTLCommand* a = Make(0, 2 * Sec, 1 * Sec);
  Project->Store.Select(a);
  Lock(QStringLiteral("Stage-Left 7"));
  EXPECT_EQ(Services.Asked, QStringList("Lock editing with a password?"));
  EXPECT_TRUE(EditPassword_IsVerifier(Project->Password));
  EXPECT_FALSE(Project->Password.contains(QStringLiteral("Stage-Left")));
  EXPECT_FALSE(a->Selected());  // locking unselects
  EXPECT_TRUE(Services.Presentation);

  Services.Answers = {TAnswer{true, QStringLiteral("wrong")}};
  Timeline->SetSpurBearbeitungsModus(SBM_Normal);
  EXPECT_TRUE(Timeline->EditingLocked());
  Services.Answers = {TAnswer{false, QString()}};  // Cancel
  Timeline->SetSpurBearbeitungsModus(SBM_Normal);
  EXPECT_TRUE(Timeline->EditingLocked());
  EXPECT_EQ(Services.Asked.count(QStringLiteral("Password check")), 2);

  Services.Answers = {TAnswer{true, QStringLiteral("Stage-Left 7")}};
  Timeline->SetSpurBearbeitungsModus(SBM_Normal);
  EXPECT_EQ(Timeline->SpurBearbeitungsModus(), SBM_Normal);
  EXPECT_FALSE(Services.Presentation);
}

TEST_F(EditLock, LockedTimelineRefusesMouseEditsAndDrops) {
  TTLCommand* a = Make(0, 2 * Sec, 1 * Sec);
  Lock(QString());
  EXPECT_TRUE(Project->Password.isEmpty());  // an empty entry locks without a password
  const QPoint p(X(2 * Sec + Sec / 2), MidY(Track0));
  Press(Track0, p);
  Move(Track0, p + QPoint(80, 0));
  Release(Track0, p + QPoint(80, 0));
  EXPECT_EQ(a->StartZeit(), 2 * Sec);
  EXPECT_FALSE(a->Selected());
  // The click only placed the locator.
  EXPECT_EQ(Timeline->Locator(), Timeline->PixelToPosition(p.x()));

  const QString dir = lvtest::NewTempDir(QStringLiteral("lockdrop"));
  ASSERT_TRUE(lvtest::WriteFile(dir + "/clip.wav", "RIFF"));
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(dir + "/clip.wav")});
  EXPECT_FALSE(Track1->DragOverEvent(nullptr, &mime, X(4 * Sec), 5));
  EXPECT_FALSE(Track1->DragDropEvent(nullptr, &mime, X(4 * Sec), 5));
  EXPECT_EQ(Project->Store.GetCommandList(TTLCommand::StaticClass(), Track1->FAddress, false), nullptr);
  EXPECT_TRUE(Project->Steps.isEmpty());

  // No password was set: unlocking asks nothing.
  Services.Asked.clear();
  Timeline->SetSpurBearbeitungsModus(SBM_Normal);
  EXPECT_EQ(Timeline->SpurBearbeitungsModus(), SBM_Normal);
  EXPECT_TRUE(Services.Asked.isEmpty());
}

TEST_F(EditLock, CancelAtTheLockPromptKeepsEditing) {
  Services.Answers = {TAnswer{false, QString()}};
  Timeline->SetSpurBearbeitungsModus(SBM_Locked);
  EXPECT_EQ(Timeline->SpurBearbeitungsModus(), SBM_Normal);
  EXPECT_FALSE(Services.Presentation);
}

// The lock marker locks without asking and is cleared; a LAN-group client cannot leave the lock.
TEST_F(EditLock, MarkerAndLANGroupClientLockWithoutAsking) {
  Project->Password = EnableEditPasswordLockMarker;
  Timeline->SetSpurBearbeitungsModus(SBM_Locked);
  EXPECT_TRUE(Timeline->EditingLocked());
  EXPECT_TRUE(Project->Password.isEmpty());
  EXPECT_TRUE(Services.Asked.isEmpty());
  Timeline->SetSpurBearbeitungsModus(SBM_Normal);
  ASSERT_FALSE(Timeline->EditingLocked());

  TFakeLANGroup lan;
  lan.Client = true;
  SetLANGroupHook(&lan);
  Timeline->SetSpurBearbeitungsModus(SBM_MarkArea);
  EXPECT_TRUE(Timeline->EditingLocked());
  EXPECT_TRUE(Services.Asked.isEmpty());
  Timeline->SetSpurBearbeitungsModus(SBM_Normal);
  EXPECT_TRUE(Timeline->EditingLocked());
  SetLANGroupHook(nullptr);
  // Client role off: the marker left by the client asks for nothing.
  Timeline->SetSpurBearbeitungsModus(SBM_Normal);
  EXPECT_FALSE(Timeline->EditingLocked());
  EXPECT_TRUE(Services.Asked.isEmpty());
}

// Modes that need something refuse without it; every call sets the presentation mode.
TEST_F(EditLock, ModesThatNeedSomethingAreRefusedWithoutIt) {
  struct Case {
    TSBMModus Mode;
    bool Allowed;
  };
  Project->PasteOK = false;
  for (const Case c : {Case{SBM_PasteClipboard, false}, Case{SBM_StretchSelectedCommands, false},
                       Case{SBM_AutoFadeDown, false}, Case{SBM_MarkArea, true}, Case{SBM_SelectRect, true}}) {
    Timeline->SetSpurBearbeitungsModus(SBM_Normal);
    const int calls = Services.PresentationCalls;
    Timeline->SetSpurBearbeitungsModus(c.Mode);
    EXPECT_EQ(Timeline->SpurBearbeitungsModus() == c.Mode, c.Allowed) << int(c.Mode);
    EXPECT_EQ(Services.PresentationCalls, calls + 1);
  }
  Project->PasteOK = true;
  Timeline->SetSpurBearbeitungsModus(SBM_PasteClipboard);
  EXPECT_EQ(Timeline->SpurBearbeitungsModus(), SBM_PasteClipboard);
  Timeline->SetSpurBearbeitungsModus(static_cast<TSBMModus>(99));
  EXPECT_EQ(Timeline->SpurBearbeitungsModus(), SBM_PasteClipboard);
}

}  // namespace
