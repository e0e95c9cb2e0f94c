// The main window's 3D-model, shader and streaming-media dialogs: each opens on the preset name
// with its title and the file-type table's filters of its kind, and hands back the choice.

#include "common/TestEnv.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "main_window/MainWindow_OpenDialogs.h"
#include "ui/QMT_Components.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs a table of cases through the real modal dialogs. Each open call blocks, so a callback
// queued beforehand inspects and answers the dialog from inside its event loop, and the returned
// flag and name are checked afterwards.
TEST(MainWindowOpenDialogs, EachOpensOnItsKindAndHandsBackTheChoice) {
  BuildAllFileTypes();
  const QString dir = lvtest::NewTempDir("opendialogs");
  // Declared before the dialogs object that receives its address, so it outlives that object; the
  // closing lookup searches its children.
  QObject main;
  TMainWindowOpenDialogs dialogs(&main);
  using TOpen = std::function<bool(QString&)>;
  struct Case {
    const char* Name;
    const char* Ending;
    // Empty means the window title is not checked, as in the 3D model case.
    QString Title;
    TOpen Open;
    bool Cancel;
  };
  const Case cases[] = {
      {"3D model", ".3ds", QString(), [&](QString& N) { return dialogs.Open3DModelFile(N); }, false},
      {"shader", ".orvfx", QStringLiteral("Open a shader file..."), [&](QString& N) { return dialogs.OpenShaderFile(N); },
       false},
      {"media", ".mp4", QStringLiteral("Open a streaming media file..."),
       [&](QString& N) { return dialogs.OpenStreamingMediaFile(N); }, false},
      {"media Cancel", ".mp4", QStringLiteral("Open a streaming media file..."),
       [&](QString& N) { return dialogs.OpenStreamingMediaFile(N); }, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    const QString preset = dir + QStringLiteral("/preset") + QString::fromLatin1(k.Ending);
    const QString chosen = dir + QStringLiteral("/chosen") + QString::fromLatin1(k.Ending);
    // Both names must exist on disk so the dialog can preselect one and accept the other; empty
    // files are enough.
    for (const QString& n : {preset, chosen}) {
      QFile f(n);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Queued before the open call, since nothing after that call runs until the dialog closes. The
    // locals captured by reference stay alive meanwhile.
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      if (!k.Title.isEmpty()) EXPECT_EQ(d->windowTitle(), k.Title);
      EXPECT_EQ(d->selectedFiles().value(0), preset);
      // The first filter is the kind's group of the table; the last shows every file.
      EXPECT_TRUE(d->nameFilters().value(0).contains(QStringLiteral("*") + QString::fromLatin1(k.Ending),
                                                     Qt::CaseInsensitive))
          << d->nameFilters().value(0).left(200).toStdString();
      EXPECT_TRUE(d->nameFilters().constLast().contains(QStringLiteral("(*)")));
      if (k.Cancel) {
        // Queued, so this callback returns before the dialog starts closing.
        QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
        return;
      }
      d->selectFile(chosen);
      QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    });
    QString name = preset;
    // The name goes in as the preset and comes out as the answer: "media" yields true and
    // chosen.mp4, "media Cancel" yields false and leaves preset.mp4.
    EXPECT_EQ(k.Open(name), !k.Cancel);
    EXPECT_EQ(name, k.Cancel ? preset : chosen);
  }
  for (const char* n : {"QMTOpenDialog_3DModelFiles", "QMTOpenDialog_Shaderfile", "OpenDialog_StreamingMediaFiles"})
    EXPECT_NE(main.findChild<TQMTOpenDialog*>(QString::fromLatin1(n)), nullptr) << n;
}

}  // namespace
