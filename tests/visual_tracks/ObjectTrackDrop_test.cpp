// Files dropped on an object track.

#include "OneAddressDevices.h"
#include "VisualTrackFixture.h"

#include "core/Globale_Definitionen_FileTypes.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "playback/GlobalMedia_Manager.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "ui/Progress_Dlg.h"

#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <atomic>
#include <thread>

namespace {

using vttest::MS;
using vttest::Sec;

// Calls the track's drag and drop handlers directly with mime data built from temporary files,
// then reads the resulting commands back from the project store. Times reach the track as pixels,
// so a start time that comes from the mouse is compared with a tolerance, while lengths and
// distances between objects are compared exactly. T is the single object track at address 0 that a
// test starts with.
class ObjectTrackDrop : public vttest::VisualTimeline {
 protected:
  // A static suite setup hides the one of the base class, so the base has to be called by hand.
  // The file types are built once for the whole suite.
  static void SetUpTestSuite() {
    VisualTimeline::SetUpTestSuite();
    BuildAllFileTypes();
  }
  // The base setup comes first because it provides Timeline. T is added after the old tracks are
  // removed, so it points to a track that stays.
  void SetUp() override {
    VisualTimeline::SetUp();
    Dir = lvtest::NewTempDir(QStringLiteral("drop"));
    // Only object tracks, so the drop spreads over object tracks alone.
    Timeline->RemoveAllTracks();
    T = Add(0);
  }
  TLumaVISOObjectSpurControl* Add(int32_t Address) { return AddObjectTrack(Address, 200); }
  // Writes a real picture that can be decoded, 8 x 8 pixels of red. The returned path is the
  // string the tests later compare with GetImageFile.
  QString Png(const QString& Name) {
    const QString p = Dir + QLatin1Char('/') + Name;
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    img.save(p);
    return p;
  }
  // One byte of content is enough for tests where the name's extension picks the handling. QFile
  // closes when the function returns, so the content is on disk before the caller uses the path.
  QString File(const QString& Name, const QByteArray& Content = "x") {
    const QString p = Dir + QLatin1Char('/') + Name;
    QFile f(p);
    f.open(QIODevice::WriteOnly);
    f.write(Content);
    return p;
  }
  // The caller owns the mime data and must keep it alive while the handler runs, since the
  // handlers get a bare pointer.
  static std::unique_ptr<QMimeData> Urls(const QStringList& Files) {
    auto m = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& f : Files) urls << (f.contains(QLatin1String("://")) ? QUrl(f) : QUrl::fromLocalFile(f));
    m->setUrls(urls);
    return m;
  }
  // Aims at the middle of the row to stay clear of its borders: a row from 40 to 60 gives 50.
  int RowY(TLumaVISOObjectSpurControl* Track, TCustomCommandClass C) {
    const int row = Track->FSubTrackSettings.RowOfClass(C);
    return (Track->FSubTrackSettings.GetSubTrackY(row) + Track->FSubTrackSettings.GetSubTrackBottom(row)) / 2;
  }
  // Returns the commands in list order, including those marked as deleted; Count is the one that
  // leaves these out. Without a list for the address the result is empty.
  std::vector<TLumaVISOObjectLoadObjectCommand*> Objects(int32_t Address) {
    std::vector<TLumaVISOObjectLoadObjectCommand*> r;
    if (TCommandList* l = Project->Store.GetCommandList(TLumaVISOObjectLoadObjectCommand::StaticClass(), Address, false))
      for (int i = 0; i < l->CommandCount(); ++i) r.push_back(static_cast<TLumaVISOObjectLoadObjectCommand*>(l->GetCommand(i)));
    return r;
  }
  // A negative Y stands for the middle of the load-object row. The result is the handler's own
  // answer, so false means the drop was refused.
  bool Drop(TLumaVISOObjectSpurControl* Track, const QStringList& Files, int64_t At, int Y = -1) {
    auto m = Urls(Files);
    return Track->DragDropEvent(nullptr, m.get(), X(At),
                                Y >= 0 ? Y : RowY(Track, TLumaVISOObjectLoadObjectCommand::StaticClass()));
  }
  // Each call builds new mime data, so a preview that survives two calls is not tied to the mime
  // object of the first one.
  bool DragOver(TLumaVISOObjectSpurControl* Track, const QString& File, int64_t At, int Y = -1) {
    auto m = Urls({File});
    return Track->DragOverEvent(nullptr, m.get(), X(At),
                                Y >= 0 ? Y : RowY(Track, TLumaVISOObjectLoadObjectCommand::StaticClass()));
  }
  // Skips commands marked as deleted, so a preview that was taken back counts as gone even if it
  // still sits in the list. A missing list gives 0.
  int Count(TCustomCommandClass C, int32_t Address) {
    TCommandList* l = Project->Store.GetCommandList(C, Address, false);
    int n = 0;
    for (int i = 0; l && i < l->CommandCount(); ++i) n += l->GetCommand(i)->CommandDeleted() ? 0 : 1;
    return n;
  }
  QString Dir;
  TLumaVISOObjectSpurControl* T = nullptr;
};

// The first drop hits empty time and creates an object. The second, at 4 s, lies inside that
// object, which by then runs from about 2 s to 9 s, so it must not create another one.
TEST_F(ObjectTrackDrop, OnePictureOnAnEmptyStretchBecomesAnObjectOfThePictureLength) {
  const QString a = Png(QStringLiteral("a.png"));
  ASSERT_TRUE(Drop(T, {a}, 2 * Sec));
  auto objs = Objects(0);
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_EQ(objs[0]->GetImageFile(0), a);
  EXPECT_EQ(objs[0]->Dauer(), 5 * Sec);
  // The mouse position is a whole pixel, so the start can miss 2 s slightly. With 10 s in view the
  // allowance is 10 s / 800 = 12.5 ms.
  EXPECT_NEAR(static_cast<double>(objs[0]->StartZeit()), 2.0 * Sec, Timeline->FBereich / 800.0);

  // On the object itself: the picture changes, the length stays.
  {
    // The braces end the write access before the next drop starts.
    TStoreAccess edit(&Project->Store, true);
    // 7 s differs from the 5 s a new picture gets, so a drop that reset the length would show up
    // below.
    objs[0]->Setze_Dauer(7 * Sec);
  }
  const QString b = Png(QStringLiteral("b.png"));
  ASSERT_TRUE(Drop(T, {b}, 4 * Sec));
  ASSERT_EQ(Objects(0).size(), 1u);
  EXPECT_EQ(objs[0]->GetImageFile(0), b);
  EXPECT_EQ(objs[0]->Dauer(), 7 * Sec);
  // A drop onto an existing object is recorded as "Dropping(over)", a drop on empty time as plain
  // "Dropping".
  EXPECT_TRUE(Project->Steps.contains(QStringLiteral("before:lumaVISO-track: Dropping(over) 1 file(s): ") + b));
}

// Pictures of 5 s overlap by 1 s, so they start at about 1, 5, 9 and 13 s. Neighbours overlap and
// cannot share a track: the first and third go to address 0, the second and fourth to the added
// track.
TEST_F(ObjectTrackDrop, FourPicturesOnAnUnselectedTrackCrossfadeOverTwoTracksAsOneUndoStep) {
  QStringList files;
  for (const char* n : {"p1.png", "p2.png", "p3.png", "p4.png"}) files << Png(QLatin1String(n));
  ASSERT_EQ(Timeline->GetTrackCount(), 1);
  ASSERT_TRUE(Drop(T, files, 1 * Sec));
  ASSERT_EQ(Timeline->GetTrackCount(), 2) << "a second object track is added for the crossfades";
  // The address is read from the new track, so the test does not depend on which number it was
  // given.
  const int32_t second = Timeline->GetTrack(1)->FAddress;
  auto a = Objects(0), b = Objects(second);
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  // Interleaves both lists back into the order of the dropped files: track 0, second track, track
  // 0, second track.
  const TLumaVISOObjectLoadObjectCommand* order[4] = {a[0], b[0], a[1], b[1]};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(order[i]->GetImageFile(0), files[i]);
    EXPECT_EQ(order[i]->Dauer(), 5 * Sec);
    // Exact comparison works here because the distance is computed from the previous object and
    // not from a mouse pixel.
    if (i > 0) EXPECT_EQ(order[i]->StartZeit(), order[i - 1]->GetMaxPosition() - 1 * Sec);
  }
  EXPECT_FALSE(T->GetTrackSelected()) << "the tracks chosen for spreading are let go";
  // The step text holds the number of files and the name of the first one.
  const QString text = QStringLiteral("lumaVISO-track: Dropping 4 file(s): ") + files[0];
  // One "before" and one "after" entry for four inserts show that the whole drop is a single step.
  // That is why one Undo below must empty both tracks.
  EXPECT_EQ(Project->Steps.count(QStringLiteral("before:") + text), 1);
  EXPECT_EQ(Project->Steps.count(QStringLiteral("after:") + text), 1);
  ASSERT_TRUE(Project->Undo.Undo(1));
  EXPECT_TRUE(Objects(0).empty());
  EXPECT_TRUE(Objects(second).empty());
}

TEST_F(ObjectTrackDrop, ManyFilesShowTheirProgressAndTheViewFollows) {
  // Selecting the track beforehand changes the spreading: the pictures stay on this track with a 1
  // s gap instead of crossfading over two.
  T->SetTrackSelected(true);  // one after the other on this track: 6 s apiece
  QStringList files;
  for (const char* n : {"v1.png", "v2.png", "v3.png"}) files << Png(QLatin1String(n));
  ASSERT_EQ(Timeline->Position(), 0);
  ASSERT_TRUE(Drop(T, files, 1 * Sec));
  // The dialog is read after the drop has ended, so its texts and maximum are those left by the
  // last of the three files.
  EXPECT_EQ(TProgressDialog::Titel(), QStringLiteral("Inserting dropped images..."));
  EXPECT_EQ(TProgressDialog::Text1(), QStringLiteral("Processing image 3 of 3: ") + files[2]);
  EXPECT_EQ(TProgressDialog::Text2(), QStringLiteral("Press ESC to stop"));
  EXPECT_EQ(TProgressDialog::MaxProgress(), 3);
  EXPECT_FALSE(TProgressDialog::Showing());
  EXPECT_EQ(TProgressDialog::ShowRequests(), 0) << "the drop's show request is taken back";
  // The files go beyond the 10 s shown: the view keeps the next insert position in sight.
  const auto objs = Objects(0);
  ASSERT_EQ(objs.size(), 3u);
  // The objects lie at about 1 to 6, 7 to 12 and 13 to 18 s, so the next insert position is 19 s.
  // A view of 10 s has to start between 9 s and 19 s to contain it.
  const int64_t next = objs[2]->GetMaxPosition() + 1 * Sec;
  EXPECT_GT(Timeline->Position(), 0);
  EXPECT_LE(Timeline->Position(), next);
  EXPECT_GE(Timeline->Position() + Timeline->Bereich(), next);
}

TEST_F(ObjectTrackDrop, EscAnsweredYesKeepsWhatWasPlacedAndAsksWithoutTheLock) {
  T->SetTrackSelected(true);  // one selected track: one after the other
  QStringList files;
  for (const char* n : {"e1.png", "e2.png", "e3.png"}) files << Png(QLatin1String(n));
  // Written by the helper thread and read by the test, hence atomic.
  std::atomic<bool> lockFree{false};
  int asked = 0;
  // Stands in for the question to the user. While it is open, a second thread tries to get read
  // access; if the drop still held its write access, lockFree would stay false.
  T->AskAbortInsertion = [&] {
    ++asked;
    std::thread other([&] {
      TStoreAccess read(&Project->Store, false, 200);
      if (read) lockFree = true;
    });
    // Joining before the answer is given settles lockFree and keeps the thread from outliving the
    // variables it refers to.
    other.join();
    return true;
  };
  // The key counts as pressed from the start, yet the first picture is still placed. Exactly one
  // question follows, because "yes" ends the insertion.
  vttest::gEscape = vttest::KeyDown;
  ASSERT_TRUE(Drop(T, files, 1 * Sec));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(lockFree) << "another thread reads the commands while the question waits";
  auto objs = Objects(0);
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_EQ(objs[0]->GetImageFile(0), files[0]);
  // An aborted drop still closes its undo step, and the text keeps the number of files dropped, 3,
  // not the 1 that was placed.
  EXPECT_EQ(Project->Steps.count(QStringLiteral("after:lumaVISO-track: Dropping 3 file(s): ") + files[0]), 1);
}

TEST_F(ObjectTrackDrop, AVideoOnTheDropTargetOffersThreeSlotsAndPlaysOnMaskOne) {
  ASSERT_TRUE(Drop(T, {Png(QStringLiteral("base.png"))}, 1 * Sec));
  // at() throws on an empty list, so a failed drop ends the test here instead of reading past the
  // end.
  auto* c = Objects(0).at(0);
  {
    TStoreAccess edit(&Project->Store, true);
    // Mask 1 gets a picture first, so that finding it empty after the drop proves the video took
    // its place.
    c->SetImageFile(1, Png(QStringLiteral("mask.png")));
  }
  const QString video = File(QStringLiteral("clip.mp4"));
  // The number of offers depends on the kind of file: three for a video, seven for a picture and
  // none for a text file.
  EXPECT_EQ(TLumaVISOObjectSpurControl::DropSlotMenuItems(c, video).size(), 3);
  EXPECT_EQ(TLumaVISOObjectSpurControl::DropSlotMenuItems(c, Png(QStringLiteral("n.png"))).size(), 7);
  EXPECT_TRUE(TLumaVISOObjectSpurControl::DropSlotMenuItems(c, File(QStringLiteral("t.txt"))).isEmpty());
  QStringList offered;
  // Replaces the menu the user would see and keeps the items offered, so they can be checked after
  // the drop.
  T->ChooseDropSlot = [&](TLumaVISOObjectLoadObjectCommand* C, const QString& F) {
    offered = TLumaVISOObjectSpurControl::DropSlotMenuItems(C, F);
    // The answer counts from 1, so 2 picks offered[1].
    return 2;  // "Play video on mask1"
  };
  // The drop target is a strip inside the object's block. The drop is aimed by pixel, 2 px in from
  // its corner, because a time on the object's row could miss the strip.
  const TRect r = c->Rect_DropTarget(T);
  ASSERT_GT(r.Right, r.Left);
  auto m = Urls({video});
  ASSERT_TRUE(T->DragDropEvent(nullptr, m.get(), r.Left + 2, r.Top + 2));
  ASSERT_EQ(offered.size(), 3);
  EXPECT_EQ(offered[1], QStringLiteral("Play video on mask1"));
  EXPECT_TRUE(c->GetImageFile(1).isEmpty());
  // The stand-in clip holds no stream, so the parameter check may switch its playback off again.
  EXPECT_EQ(c->StreamingMediaDataObject()->SourceName(), video);
  EXPECT_EQ(c->GetImageFile(0), Dir + QStringLiteral("/base.png"));
}

// Both later drops at 3 s fall on the object that starts at 1 s, so the same command switches to
// text and then to a 3D model. The files hold a single "x", so their content plays no part in the
// choice.
TEST_F(ObjectTrackDrop, TextAndModelFilesSwitchTheLayout) {
  ASSERT_TRUE(Drop(T, {Png(QStringLiteral("l.png"))}, 1 * Sec));
  auto* c = Objects(0).at(0);
  ASSERT_TRUE(Drop(T, {File(QStringLiteral("words.txt"))}, 3 * Sec));
  EXPECT_EQ(c->LayoutType(), lvltText);
  EXPECT_EQ(c->SurfaceFont_TextSourceFileNameURL(), Dir + QStringLiteral("/words.txt"));
  ASSERT_TRUE(Drop(T, {File(QStringLiteral("thing.x"))}, 3 * Sec));
  EXPECT_EQ(c->LayoutType(), lvlt3DModel);
  EXPECT_EQ(c->ThreeDeeModelFile(), Dir + QStringLiteral("/thing.x"));
}

// A refusal has to leave the track untouched: the handler answers false and no object is created.
TEST_F(ObjectTrackDrop, UrlsThatAreNoLocalFilesAreRefused) {
  EXPECT_FALSE(Drop(T, {QStringLiteral("http://example.invalid/a.png")}, 1 * Sec));
  EXPECT_TRUE(Objects(0).empty());
}

// The strip is 12 px wide and needs a block of at least 24 px. A block of 20 px therefore gives an
// empty rectangle, one of 60 px gives a strip over its last 12 px.
TEST_F(ObjectTrackDrop, TheDropTargetNeedsTwiceItsWidth) {
  ASSERT_TRUE(Drop(T, {Png(QStringLiteral("s.png"))}, 1 * Sec));
  auto* c = Objects(0).at(0);
  // 10 s over the visible width: find a length whose block (preload included) is under 24 px.
  const double perPixel = T->SamplesPerPixel();
  {
    TStoreAccess edit(&Project->Store, true);
    // The preload counts towards the block's width and would push the 20 px block over the limit.
    c->SetPreloadTime(0);
    c->Setze_Dauer(static_cast<int64_t>(20 * perPixel));
  }
  EXPECT_EQ(c->Rect_DropTarget(T), TRect{});
  {
    TStoreAccess edit(&Project->Store, true);
    c->Setze_Dauer(static_cast<int64_t>(60 * perPixel));
  }
  const TRect r = c->Rect_DropTarget(T);
  EXPECT_EQ(r.Right - r.Left, 12);
  EXPECT_EQ(r.Right, T->PositionToPixel(c->GetMaxPosition()));
}

// ---- the preview while dragging ----

TEST_F(ObjectTrackDrop, APreviewFollowsTheMouseAndGoesWhenTheDragLeaves) {
  const QString a = Png(QStringLiteral("a.png"));
  ASSERT_TRUE(DragOver(T, a, 2 * Sec));
  auto objs = Objects(0);
  ASSERT_EQ(objs.size(), 1u);
  TLumaVISOObjectLoadObjectCommand* preview = objs[0];
  EXPECT_EQ(Timeline->DragDrop_Insert_Command(), preview);
  EXPECT_TRUE(Project->Store.IsCommandInProgress(preview));
  EXPECT_EQ(preview->Dauer(), 5 * Sec) << "the picture length";
  EXPECT_NEAR(double(preview->StartZeit()), 2.0 * Sec, T->SamplesPerPixel() * 2);
  EXPECT_TRUE(T->FHint.startsWith(QStringLiteral("Create ") + TLumaVISOObjectLoadObjectCommand::StaticClass()->CommandName() +
                                  QStringLiteral(" with image: ") + a + QStringLiteral("\r\n at ")))
      << T->FHint.toStdString();
  // Otherwise merely dragging across the track would fill the undo list.
  EXPECT_TRUE(Project->Steps.isEmpty()) << "a preview records no undo step";

  ASSERT_TRUE(DragOver(T, a, 4 * Sec));
  ASSERT_EQ(Objects(0).size(), 1u) << "the same preview moves";
  // Comparing the pointers shows that the command was moved and not replaced by a new one at 4 s.
  EXPECT_EQ(Objects(0)[0], preview);
  EXPECT_NEAR(double(preview->StartZeit()), 4.0 * Sec, T->SamplesPerPixel() * 2);

  T->DragLeaveEvent();
  EXPECT_EQ(Timeline->DragDrop_Insert_Command(), nullptr);
  // Count is used here instead of Objects, since a removed preview may still be listed as deleted.
  EXPECT_EQ(Count(TLumaVISOObjectLoadObjectCommand::StaticClass(), 0), 0);
  EXPECT_EQ(Project->Store.CommandsInProgressCount(), 0);
}

// The drop turns the preview itself into the final object, so pointer and start time must match
// exactly, without a pixel tolerance.
TEST_F(ObjectTrackDrop, DroppingKeepsThePreviewWhereItWasShown) {
  const QString a = Png(QStringLiteral("a.png"));
  ASSERT_TRUE(DragOver(T, a, 3 * Sec));
  auto* preview = Objects(0).at(0);
  const int64_t shownAt = preview->StartZeit();
  ASSERT_TRUE(Drop(T, {a}, 3 * Sec));
  auto objs = Objects(0);
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_EQ(objs[0], preview);
  EXPECT_EQ(preview->StartZeit(), shownAt);
  EXPECT_EQ(preview->GetImageFile(0), a);
  EXPECT_EQ(preview->Dauer(), 5 * Sec);
  EXPECT_EQ(Timeline->DragDrop_Insert_Command(), nullptr);
  EXPECT_FALSE(Project->Store.DragDropDropping());
  EXPECT_EQ(Project->Steps.count(QStringLiteral("after:lumaVISO-track: Dropping 1 file(s): ") + a), 1);
  ASSERT_TRUE(Project->Undo.Undo(1));
  EXPECT_TRUE(Objects(0).empty()) << "undo removes the filled preview too";
}

// The existing object covers about 1 to 6 s, so 8 s is free and 3 s is on it. Moving from one to
// the other must take the preview back before the object is marked.
TEST_F(ObjectTrackDrop, AnObjectUnderTheMouseReplacesThePreviewAsDropTarget) {
  ASSERT_TRUE(Drop(T, {Png(QStringLiteral("base.png"))}, 1 * Sec));
  auto* existing = Objects(0).at(0);
  const QString b = Png(QStringLiteral("b.png"));
  ASSERT_TRUE(DragOver(T, b, 8 * Sec));  // empty stretch: a preview
  ASSERT_EQ(Count(TLumaVISOObjectLoadObjectCommand::StaticClass(), 0), 2);
  ASSERT_TRUE(DragOver(T, b, 3 * Sec));  // over the object
  EXPECT_EQ(Timeline->DragDrop_Insert_Command(), nullptr);
  EXPECT_EQ(Count(TLumaVISOObjectLoadObjectCommand::StaticClass(), 0), 1);
  // The single entry left in progress is the existing object, now marked as the drop target and
  // not as an insertion.
  ASSERT_EQ(Project->Store.CommandsInProgressCount(), 1);
  EXPECT_EQ(Project->Store.GetCommandsInProgress(0), existing);
  EXPECT_EQ(Project->Store.GetCommandsInProgressAction(0), cipaIsDropTarget);
  EXPECT_EQ(T->FHint, QStringLiteral("Change image of ") + existing->ClassType()->CommandName() + QStringLiteral("[0]"));
}

TEST_F(ObjectTrackDrop, OverTheModifierRowAModifierPreviewTakesThePicture) {
  const QString a = Png(QStringLiteral("m.png"));
  // The row is made visible first, because RowY needs a place in it to aim at.
  T->FSubTrackSettings.SetSubTrackVisible(T->FSubTrackSettings.RowOfClass(TLumaVISOModifierLoadObjectCommand::StaticClass()), true);
  ASSERT_TRUE(DragOver(T, a, 2 * Sec, RowY(T, TLumaVISOModifierLoadObjectCommand::StaticClass())));
  EXPECT_EQ(Count(TLumaVISOModifierLoadObjectCommand::StaticClass(), 0), 1);
  // The cast gives null both for a missing preview and for one of another kind, so the next check
  // covers both cases.
  auto* preview = dynamic_cast<TLumaVISOModifierLoadObjectCommand*>(Timeline->DragDrop_Insert_Command());
  ASSERT_NE(preview, nullptr);
  // Back on the load-object row: the preview changes its kind.
  ASSERT_TRUE(DragOver(T, a, 2 * Sec));
  EXPECT_EQ(Count(TLumaVISOModifierLoadObjectCommand::StaticClass(), 0), 0);
  EXPECT_EQ(Count(TLumaVISOObjectLoadObjectCommand::StaticClass(), 0), 1);
  // And on the modifier row again, dropped: the preview holds the picture.
  ASSERT_TRUE(DragOver(T, a, 2 * Sec, RowY(T, TLumaVISOModifierLoadObjectCommand::StaticClass())));
  // The preview has to be fetched again: the earlier one was removed when the mouse went to the
  // load-object row.
  auto* m = dynamic_cast<TLumaVISOModifierLoadObjectCommand*>(Timeline->DragDrop_Insert_Command());
  ASSERT_NE(m, nullptr);
  ASSERT_TRUE(Drop(T, {a}, 2 * Sec, RowY(T, TLumaVISOModifierLoadObjectCommand::StaticClass())));
  EXPECT_EQ(Count(TLumaVISOModifierLoadObjectCommand::StaticClass(), 0), 1);
  EXPECT_EQ(Count(TLumaVISOObjectLoadObjectCommand::StaticClass(), 0), 0);
  EXPECT_EQ(m->ModifierImageFile(), a);
}

// Snapping works across tracks: the edge belongs to an object at address 1 while the drag runs
// over address 0.
TEST_F(ObjectTrackDrop, ThePreviewSnapsToANearbyCommandEdge) {
  TLumaVISOObjectSpurControl* other = Add(1);
  ASSERT_TRUE(Drop(other, {Png(QStringLiteral("o.png"))}, 6 * Sec));
  auto* o = Objects(1).at(0);
  const int64_t edge = o->StartZeit();
  // 6 px before the edge is near enough to snap, yet far enough that the unsnapped start is
  // clearly a different one.
  const int64_t near = edge - int64_t(T->SamplesPerPixel() * 6);
  const QString a = Png(QStringLiteral("s.png"));
  ASSERT_TRUE(DragOver(T, a, near));
  EXPECT_NE(Objects(0).at(0)->StartZeit(), edge) << "without snapping the position under the mouse";
  // Ends the first drag, so the second one starts with a new preview under the changed snap mode.
  T->DragLeaveEvent();
  MainWindow.SnapMode = true;
  ASSERT_TRUE(DragOver(T, a, near));
  EXPECT_EQ(Objects(0).at(0)->StartZeit(), edge);
}

TEST_F(ObjectTrackDrop, WithSnapToGridTheDropGoesToTheNearestGridPoint) {
  TGlobalMediaManager transport(true, false);
  // The global points to a local object, so it has to be cleared before the test returns.
  GlobalMediaManager = &transport;
  transport.SetGrid_Length(double(2 * Sec));
  transport.SetGrid_Offset(int32_t(Sec / 2));
  MainWindow.SnapMode = true;
  MainWindow.GridOn = true;
  const QString a = Png(QStringLiteral("g.png"));
  // 3.3 s lies nearest the grid point 2.5 s (offset 0.5 s, length 2 s); command edges do not count.
  ASSERT_TRUE(DragOver(T, a, 3 * Sec + 3 * Sec / 10));
  // The grid points are 0.5, 2.5 and 4.5 s; 3.3 s is 0.8 s from the second and 1.2 s from the
  // third. If the offset were ignored, the result would be 4 s.
  EXPECT_EQ(Objects(0).at(0)->StartZeit(), 2 * Sec + Sec / 2);
  T->DragLeaveEvent();
  MainWindow.GridOn = false;
  GlobalMediaManager = nullptr;
}

// ---- end to end: dropped pictures on the engine's object devices ----

TCommandListmanager* gDropStore = nullptr;
// The devices take a plain function, which cannot capture the fixture, so the store is passed
// through gDropStore.
TCommandListmanager* DropStore() { return gDropStore; }

TEST_F(ObjectTrackDrop, DroppedPicturesReachTheObjectDevicesOfTheirTracks) {
  SetRendererToolsLibraryFolder(QStringLiteral(LV_PROGRAM_LIBS_DIR));
  ASSERT_TRUE(QMT_Renderer_Types_Startup());
  QStringList files;
  for (const char* n : {"d1.png", "d2.png", "d3.png", "d4.png"}) files << Png(QLatin1String(n));
  ASSERT_TRUE(Drop(T, files, 1 * Sec));
  ASSERT_EQ(Timeline->GetTrackCount(), 2);
  const int32_t second = Timeline->GetTrack(1)->FAddress;
  auto a = Objects(0), b = Objects(second);
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);

  // The pointer is set before the function is registered, so the devices never get a null store
  // from it.
  gDropStore = &Project->Store;
  SetVisualDevicesCommandStore(&DropStore);
  vttest::TOneAddress first(0), other(second);
  // Asks for a complete update and runs it under read access, which ends with the lambda, so the
  // next frame can take its own.
  auto frame = [&](vttest::TOneAddress& D, int64_t Position) {
    D.Object.NeedsUpdate_CompleteStatus = true;
    TStoreAccess read(&Project->Store, false);
    EXPECT_TRUE(read.Held());
    D.Object.Update_Object(Position);
  };
  // At 2 s the first picture is showing and the second, which starts at about 5 s, is not.
  frame(first, 2 * Sec);
  const auto* shown = dynamic_cast<const TLumaVISOObjectLoadObjectCommand*>(first.Object.Actual_LoadObjectCommand());
  ASSERT_NE(shown, nullptr) << "at 2 s the first track's device shows its object";
  EXPECT_EQ(shown, a[0]);
  EXPECT_EQ(shown->GetImageFile(0), files[0]);
  // The second picture is held from its preload start on, before it is shown.
  const int64_t preloadStart = b[0]->GetMinPosition();
  ASSERT_LT(preloadStart, b[0]->StartZeit());
  frame(other, preloadStart);
  const auto* held = dynamic_cast<const TLumaVISOObjectLoadObjectCommand*>(other.Object.Actual_LoadObjectCommand());
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(held, b[0]);
  EXPECT_EQ(held->GetImageFile(0), files[1]);
  // The function is taken away before its pointer is cleared, while the project still exists.
  SetVisualDevicesCommandStore(nullptr);
  gDropStore = nullptr;
}

}  // namespace
