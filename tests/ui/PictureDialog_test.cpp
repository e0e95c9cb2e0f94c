// The picture open dialog previews the picture under the cursor beside its file list: scaled
// into its square keeping the aspect ratio, never enlarged, with the picture's size below; a
// file that is no picture shows "No preview".

#include "ui/QMT_Components.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

namespace {

TEST(PictureDialog, PreviewsThePictureUnderTheCursor) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString wide = dir.filePath(QStringLiteral("wide.png")), small = dir.filePath(QStringLiteral("small.png")),
                fake = dir.filePath(QStringLiteral("fake.png"));
  ASSERT_TRUE(QImage(400, 100, QImage::Format_RGB32).save(wide));
  ASSERT_TRUE(QImage(64, 64, QImage::Format_RGB32).save(small));
  {
    QFile f(fake);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no picture");
  }
  struct Case {
    const char* Name;
    QString File;  // empty: the preset name, shown on opening
    QSize Shown;   // empty: no picture
    const char* Size;
  };
  const Case cases[] = {
      {"the preset picture, scaled down", QString(), QSize(200, 50), "400 x 100"},
      {"a small picture keeps its size", small, QSize(64, 64), "64 x 64"},
      {"a file that is no picture", fake, QSize(), ""},
      {"a folder", dir.path(), QSize(), ""},
  };
  TQMTOpenPictureDialog dialog;
  dialog.FileName = wide;
  dialog.InitialDir = dir.path();
  bool checked = false;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    auto* preview = d->findChild<QLabel*>(QStringLiteral("Label_PicturePreview"));
    auto* size = d->findChild<QLabel*>(QStringLiteral("Label_PicturePreviewSize"));
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(size, nullptr);
    EXPECT_TRUE(preview->isVisible());
    for (const Case& k : cases) {
      SCOPED_TRACE(k.Name);
      if (!k.File.isEmpty()) emit d->currentChanged(k.File);
      EXPECT_EQ(preview->pixmap().size(), k.Shown.isEmpty() ? QSize(0, 0) : k.Shown);
      EXPECT_EQ(size->text(), QString::fromLatin1(k.Size));
      if (k.File == fake) {
        EXPECT_EQ(preview->text(), QStringLiteral("No preview"));
      }
    }
    checked = true;
    d->reject();
  });
  EXPECT_FALSE(dialog.Execute());
  EXPECT_TRUE(checked);
}

}  // namespace
