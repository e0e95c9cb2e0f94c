// The operator adds a picture filter to a video object: the real program under Xvfb opens a
// project whose load-object command plays a clip, a double click opens the command's editor,
// "Add..." on its "Additional filter (optional)" page opens the filter dialog, a category and
// a filter picked there by mouse and keys go onto the page's list, the editor's OK and "Save"
// write the list into the project file, and "Start" plays the clip through a graph that holds
// the filter (the build's log line says so). Fault guarded: the editor had no way to fill the
// list, a listed filter never reached the video's graph, and a player already open kept its
// graph when the list changed.

#include "LoadObjectEditorSupport.h"
#include "common/GstPipeline.h"
#include "media/QMT_DSFilterConfiguration_Frame.h"
#include "media/QMT_DirectShowFilterConfigurator_Dialog.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_DevEnum.h"
#include "media_types/QMT_GStreamer_Owners.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

#include <csignal>
#include <memory>

namespace {

using apptest::kSecond;
using F = TForm_LumaVISOObjectLoadObjectCommandEditor;
using D = TForm_DododizeDLG_DSFilterConfigurator;

constexpr unsigned long kHome = 0xff50, kEnd = 0xff57, kUp = 0xff52, kDown = 0xff54, kReturn = 0xff0d;

class VideoFilterAdded : public apptest::TLoadObjectEditorProgram {
 protected:
  // The editor's pages as the program shows them for this video (no sound, a media file, the
  // shader compiled), "Additional filter (optional)" in front.
  static void FilterPage(F* Form) {
    QTabWidget* main = Form->PageControl_Editor;
    main->setTabText(main->indexOf(Form->TabSheet_ObjectParameters), QStringLiteral("Type (Image)"));
    main->setTabText(main->indexOf(Form->TabSheet_ShaderRendering), QStringLiteral("Shader (default)"));
    main->setTabText(main->indexOf(Form->TabSheet_StreamingMediaSettings), QStringLiteral("streamingMEDIA (V)"));
    main->setCurrentWidget(Form->TabSheet_StreamingMediaSettings);
    QTabWidget* media = Form->PageControl_streamingMEDIA_Settings;
    for (QWidget* hidden : {Form->TabSheet_streamingMEDIA_Audio, Form->TabSheet_streamingMEDIA_Capture,
                            Form->TabSheet_streamingMEDIA_CaptureDevice, Form->TabSheet_streamingMEDIA_Crossbar,
                            Form->TabSheet_streamingMEDIA_GraphSettings})
      media->setTabVisible(media->indexOf(hidden), false);
    media->setCurrentWidget(Form->TabSheet_streamingMEDIA_AdditionalFilter);
    Form->Frame_QMT_DSFilterConfiguration_AdditionalVideoFilter->setVisible(false);
    Form->Button_ConfigDialog_AdditionalVideoFilter->setVisible(false);
  }
  // A control's centre in the filter dialog of Size.
  template <class TControl, class TOwner>
  static QPoint DialogPoint(QSize Size, TControl* TOwner::*Control) {
    return apptest::FormPoint<D>(Size, [](D*) {}, [Control](D* Dialog) { return apptest::CentreOf(Dialog->*Control, Dialog); });
  }
  // Whether an open list (a popup window) covers At.
  bool ListOpenAt(QPoint At) {
    for (const QRect& r : Input->MappedPopupRects())
      if (r.contains(At)) return true;
    return false;
  }
  // Opens Combo's list with the button held, moves to entry Index of Count from the nearer end
  // once the list is there, takes it with Return, then lets the button go. (A click's release
  // would take the entry under the pointer, and Return before the list is open is the dialog's OK.)
  void Choose(QPoint Combo, int Index, int Count) {
    Input->MoveTo(Combo.x(), Combo.y());
    Input->LeftButton(true);
    ASSERT_TRUE(apptest::WaitUntil([&] { return ListOpenAt(Combo); }, 20000)) << "the list did not open";
    const bool fromEnd = Count - 1 - Index < Index;
    Input->Press(fromEnd ? kEnd : kHome);
    for (int i = 0, n = fromEnd ? Count - 1 - Index : Index; i < n; ++i) Input->Press(fromEnd ? kUp : kDown);
    Input->Press(kReturn);
    EXPECT_TRUE(apptest::WaitUntil([&] { return !ListOpenAt(Combo); }, 20000)) << "the list stayed open";
    Input->LeftButton(false);
  }
  // The centre of the tool bar's "Start" button in a main window at the screen's corner, as the
  // same window made here lays it out.
  static QPoint StartButton() {
    QPoint at;
    apptest::WithBuiltMainWindow([&](TFormMehrspurEditor& Window) {
      for (QToolButton* b : Window.findChildren<QToolButton*>())
        if (b->defaultAction() == Window.Action_Playback_Start) at = b->mapTo(&Window, b->rect().center());
    });
    return at;
  }
  std::unique_ptr<apptest::TXvfbInput> Input;
};

TEST_F(VideoFilterAdded, TheDialogsChoiceIsSavedAndPlaysInTheVideosGraph) {
  EnsureGStreamer();
  if (!gstown::HasFactory("videoflip")) GTEST_SKIP() << "no videoflip element";
  const QString clip = Home + QStringLiteral("/clip.webm");
  if (!lvtest::RunPipeline(QStringLiteral("videotestsrc num-buffers=100 ! video/x-raw,width=160,height=120,framerate=25/1 ! "
                                          "vp8enc deadline=1 ! webmmux ! filesink location=") +
                           clip))
    GTEST_SKIP() << "no VP8 encoder";
  // Where the dialog lists the flipper: the filters of its first category, as this machine has them.
  const TSysDevEnum filters(TSysDevEnum::CategoryGUID(0));
  const int flipper = filters.IndexOfFactory("videoflip");
  ASSERT_GE(flipper, 0);
  // The clip has no sound: its inspection says so.
  ExpectedErrors << QStringLiteral("Render-Audio: No audio stream found");
  const QString show = WriteShow(
      QStringLiteral("Filtered"),
      QStringLiteral("StreamVideo=1\r\nStreamAudio=0\r\nVideoPlayback_0=1\r\nSMOD_SourceFile=%1\r\n").arg(clip), kSecond,
      {}, true);
  QRect editor;
  ASSERT_NO_FATAL_FAILURE(StartAndOpenEditor(show, Input, editor));
  StillShot(editor);

  // "streamingMEDIA", then "Additional filter (optional)", then "Add...".
  const QPoint mediaTab = apptest::EditorPoint(editor.size(), FilterPage, [](F* Form) {
    return apptest::TabCentre(Form->PageControl_Editor, Form->TabSheet_StreamingMediaSettings, Form);
  });
  const QPoint filterTab = apptest::EditorPoint(editor.size(), FilterPage, [](F* Form) {
    return apptest::TabCentre(Form->PageControl_streamingMEDIA_Settings, Form->TabSheet_streamingMEDIA_AdditionalFilter, Form);
  });
  const QPoint add = apptest::ControlPoint(editor.size(), FilterPage, &F::Button_AddFilterConfiguration);
  const QPoint ok = apptest::ControlPoint(editor.size(), FilterPage, &F::scButton_OK);
  Input->Click(editor.left() + mediaTab.x(), editor.top() + mediaTab.y());
  StillShot(editor);
  Input->Click(editor.left() + filterTab.x(), editor.top() + filterTab.y());
  StillShot(editor);
  const QString title = QStringLiteral("Select and configurate filter");
  Input->Click(editor.left() + add.x(), editor.top() + add.y());
  QRect dialog;
  const bool opened = apptest::WaitUntil([&] { return !(dialog = Input->MappedWindowRect(title)).isEmpty(); }, 30000);
  if (!opened && qEnvironmentVariableIsSet("LV_TEST_SHOTS"))
    Shot().save(qEnvironmentVariable("LV_TEST_SHOTS") + QStringLiteral("/nofilterdialog.png"));
  ASSERT_TRUE(opened)
      << "\"Add...\" opened no filter dialog; mapped: " << Input->MappedTitles().join(QStringLiteral(", ")).toStdString();
  StillShot(dialog);

  // The first category, then the flipper in its list; Return is OK.
  const QPoint category = DialogPoint(dialog.size(), &D::ComboBox_Category);
  const QPoint filter = DialogPoint(dialog.size(), &D::ComboBox_Filter);
  ASSERT_NO_FATAL_FAILURE(Choose(dialog.topLeft() + category, 0, TSysDevEnum::CountCategories()));
  StillShot(dialog);
  ASSERT_NO_FATAL_FAILURE(Choose(dialog.topLeft() + filter, flipper, filters.CountFilters()));
  StillShot(dialog);
  Input->Press(kReturn);  // the dialog's OK
  ASSERT_TRUE(apptest::WaitUntil([&] { return Input->MappedWindowRect(title).isEmpty(); }, 20000))
      << "OK did not close the filter dialog";
  StillShot(editor);

  // The editor's OK, then "Save": the project holds the list with the flipper.
  const QString editorTitle = QStringLiteral("Edit [Object: Load-object #0 at address 1]");
  Input->Click(editor.left() + ok.x(), editor.top() + ok.y());
  EXPECT_TRUE(apptest::WaitUntil([&] { return Input->MappedWindowRect(editorTitle).isEmpty(); }, 20000))
      << "OK did not close the editor";
  EXPECT_TRUE(Save(*Input, show, [](const QString& Text) {
    return Text.contains(QStringLiteral("\nSMOD_NumFilterConfigs=1")) &&
           Text.contains(QStringLiteral("\nDSFC_FilterName_0=Video flipper"));
  })) << "the project does not hold the flipper on the command's filter list";

  // "Start" plays the clip: its graph is built with the flipper after the decoder.
  const QPoint start = StartButton();
  ASSERT_FALSE(start.isNull()) << "the main window has no Start button";
  Input->Click(start.x(), start.y());
  EXPECT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Set playback status[Playing]...done"), 30000))
      << "Start did not start the show";
  EXPECT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("Additional video-filter: Video flipper OK"), 60000))
      << "the video's graph was built without the flipper";
  Input->Disconnect();
  ::kill(ProgramPid(), SIGTERM);
  EXPECT_TRUE(P.waitForFinished(90000));
}

}  // namespace
