#pragma once
// The clip the player tests play: 3 s at 25 fps, frame n one flat grey made from n (raw I420 in
// Matroska, so values arrive exact).

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace lvtest {
// Frames: the clip's length at 25 fps (75: 3 s). Frames GapFrom up to GapTo (excluded) are left
// out: the stream has no picture there.
bool WriteNumberedClip(const QString& Path, int Frames = 75, int GapFrom = -1, int GapTo = -1);

// A suite that plays the numbered clip, written once for all its tests.
class TNumberedClipSuite : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    gst_init(nullptr, nullptr);
    ClipDir() = std::make_unique<QTemporaryDir>();
    ClipFile() = ClipDir()->filePath(QStringLiteral("clip.mkv"));
    ASSERT_TRUE(WriteNumberedClip(ClipFile()));
  }
  static void TearDownTestSuite() { ClipDir().reset(); }
  static QString& ClipFile() {
    static QString f;
    return f;
  }
  // A file beside the clip, removed with it.
  static QString InClipFolder(const QString& Name) { return ClipDir()->filePath(Name); }

 private:
  static std::unique_ptr<QTemporaryDir>& ClipDir() {
    static std::unique_ptr<QTemporaryDir> d;
    return d;
  }
};
}  // namespace lvtest
