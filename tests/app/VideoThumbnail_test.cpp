// A video file dropped from a file manager on an object track becomes a load-object command
// whose block shows the clip's first frame as its thumbnail, between film-strip edges: the
// track's pixels take the clip's colour once the frame is decoded (off the main thread).

#include "LoadObjectEditorSupport.h"
#include "common/GstPipeline.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>

namespace {

constexpr int64_t Sec = apptest::kSecond;

class VideoThumbnail : public apptest::TLoadObjectEditorProgram {};

// Plain green pixels of the track area (the main window's upper left, where the tracks lie)
// that were not so before.
int GreenArea(const QImage& Now, const QImage& Before, const QRect& Area) {
  int n = 0;
  const QRect a = Area.intersected(Now.rect()).intersected(Before.rect());
  for (int y = a.top(); y <= a.bottom(); ++y)
    for (int x = a.left(); x <= a.right(); ++x) {
      const QRgb p = Now.pixel(x, y);
      n += p != Before.pixel(x, y) && qGreen(p) >= 150 && qRed(p) * 4 < qGreen(p) && qBlue(p) * 4 < qGreen(p);
    }
  return n;
}

TEST_F(VideoThumbnail, AVideoDroppedOnAnObjectTrackShowsItsFrame) {
  const QString clip = Home + QStringLiteral("/green.webm");
  if (!lvtest::RunPipeline(QStringLiteral("videotestsrc pattern=green num-buffers=50 ! video/x-raw,width=160,height=120,"
                                          "framerate=25/1 ! vp8enc deadline=1 ! webmmux ! filesink location=\"") +
                           clip + QLatin1Char('"')))
    GTEST_SKIP() << "no VP8 encoder";
  const QString red = Picture(QStringLiteral("red"), qRgb(255, 0, 0));
  // The clip has no sound; the drop's command streams it all the same and says so.
  ExpectedErrors << QStringLiteral("Render-Audio: No audio stream found");
  // The load-object row alone on the track, all its height: room for the block's thumbnail.
  QString rows;
  for (int i = 1; i < 64; ++i) rows += QStringLiteral("SubTrack_%1_Visible=0\r\n").arg(i);
  const QString show = Home + QStringLiteral("/DropVideo.ORV_Project_lumaVISO_dedovodedada");
  ASSERT_TRUE(lvtest::WriteFile(
      show, QStringLiteral("[ORV Caldrix 2 Multitrack Project]\r\nFiletype=lumaVISO server-Project \r\nVersion=5.80\r\n\r\n"
                           "[Global_Settings]\r\nLength=6000000000\r\nTrackCount=1\r\n\r\n"
                           "[TrackInfos_0]\r\nType=TLumaVISOObjectSpurControl\r\nAddress=1\r\nHeight=225\r\nEnabled=1\r\n"
                           "Name=object\r\n%1\r\n"
                           "[Project_Globals]\r\nCommandCount=1\r\n\r\n"
                           "[Command_0]\r\nType=13\r\nCommandGUID=1\r\nAddress=1\r\nStartTime=0\r\nDuration=%2\r\n"
                           "ImageFile=%3\r\n\r\n")
                .arg(rows)
                .arg(Sec)
                .arg(red)
                .toUtf8()));
  std::unique_ptr<apptest::TXvfbInput> input;
  QPoint end;  // right of the short command, on the same track
  ASSERT_NO_FATAL_FAILURE(StartUnlockedAtShortBlock(show, input, end));
  const QRect tracks(160, 60, 600, 400);
  const QImage before = StillShot(QRect(0, 0, 760, 640));
  ASSERT_EQ(GreenArea(before, before, tracks), 0);
  QString why;
  ASSERT_TRUE(input->DropFiles(QStringLiteral("Active: ["), end.x() + 120, end.y(), {clip}, &why))
      << "the track did not take the drop: " << why.toStdString();
  // The thumbnail's square at least a few hundred pixels large, in the clip's colour.
  int green = 0;
  EXPECT_TRUE(apptest::WaitUntil([&] { return (green = GreenArea(Shot(), before, tracks)) >= 400; }, 30000))
      << "the dropped video's block shows " << green << " green pixels";
  EXPECT_FALSE(apptest::ReadUtf16(LogFile()).contains(QStringLiteral("no video thumbnail")));
}

}  // namespace
