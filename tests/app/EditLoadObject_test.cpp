// The operator edits a picture object as a user does: the real program under Xvfb opens a
// generated project with one load-object command on an object track, "Unlock" from the Modes
// menu allows editing, and a double click on the command opens its own editor ("Edit [Object:
// Load-object #0 at address 1]"), not the base editor it opened before; "Touch from outside"
// unticked and OK reach the command, which "Save" writes to the project.

#include "LoadObjectEditorSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QThread>

#include <csignal>
#include <functional>
#include <memory>
#include <tuple>

namespace {

using apptest::ControlPoint;
using apptest::EditorPoint;
using apptest::TabCentre;
using apptest::TabsBetween;

constexpr int64_t Sec = apptest::kSecond;

class EditLoadObject : public apptest::TLoadObjectEditorProgram {};

TEST(ProgramLogScan, FindsTheErrorLinesATestDidNotExpect) {
  const QString log = QStringLiteral(
      "12:00:01 OpenProject: a.ORV...OK\r\n"
      "12:00:02 TQMT_D3D_Image.Load(x.png) exception: no file\r\n"
      "12:00:03 Loading done: FAILED\r\n"
      "12:00:04 Shader (ERROR) fx.hlsl\r\n"
      "12:00:05 the render thread starts\r\n");
  EXPECT_EQ(apptest::UnexpectedErrorLines(log).size(), 3);
  const QStringList left = apptest::UnexpectedErrorLines(log, {QStringLiteral("x.png"), QStringLiteral("Shader (ERROR)")});
  EXPECT_EQ(left, QStringList{QStringLiteral("12:00:03 Loading done: FAILED")});
}

TEST_F(EditLoadObject, ADoubleClickOnThePictureOpensTheLoadObjectEditor) {
  const QString picture = Picture(QStringLiteral("red"), qRgb(255, 0, 0));
  const QString show =
      WriteShow(QStringLiteral("Picture"), QStringLiteral("ImageFile=%1\r\nImageTouchFromOutside=1\r\n").arg(picture));
  std::unique_ptr<apptest::TXvfbInput> input;
  QRect dialog;
  ASSERT_NO_FATAL_FAILURE(StartAndOpenEditor(show, input, dialog));
  // The dialog opens on its "Basics" page at the top of the screen (no window manager moves
  // it): "Touch from outside" is unticked, OK transfers, and "Save" writes the project.
  const auto basics = [](TForm_LumaVISOObjectLoadObjectCommandEditor* F) {
    F->PageControl_Editor->setCurrentWidget(F->TabSheet_Basic);
  };
  // "Touch from outside" is reached from the heads list by the keyboard; Space toggles it.
  using F = TForm_LumaVISOObjectLoadObjectCommandEditor;
  const QPoint heads = ControlPoint(dialog.size(), basics, &F::Edit_HeadsToLoadList);
  const int tabs = TabsBetween(dialog.size(), basics, &F::Edit_HeadsToLoadList, &F::CheckBox_lumaVISO_ScaleNewObjects_BIG);
  ASSERT_GT(tabs, 0);
  const QString title = QStringLiteral("Edit [Object: Load-object #0 at address 1]");
  const auto toggleTouch = [&] {
    input->Click(dialog.left() + heads.x(), dialog.top() + heads.y());
    input->FocusWindow(title);
    for (int i = 0; i < tabs; ++i) input->Press(0xff09);  // Tab
    input->Press(0x20);                                    // Space
  };
  const QPoint ok = ControlPoint(dialog.size(), basics, &TForm_LumaVISOObjectLoadObjectCommandEditor::scButton_OK);
  const QPoint cancel = ControlPoint(dialog.size(), basics, &TForm_LumaVISOObjectLoadObjectCommandEditor::scButton_Cancel);
  toggleTouch();
  StillShot(dialog);
  // A second edit ticks the box again (auto update sends it at once); Cancel takes it back.
  const auto closeWith = [&](QPoint Button) {
    input->Click(dialog.left() + Button.x(), dialog.top() + Button.y());
    EXPECT_TRUE(apptest::WaitUntil([&] { return input->MappedWindowRect(title).isEmpty(); }, 20000))
        << "the editor did not close";
  };
  closeWith(ok);
  ASSERT_NO_FATAL_FAILURE(OpenUnlockedEditor(*input, dialog));
  toggleTouch();
  StillShot(dialog);
  const auto holds = [](const char* Value) {
    return [Value](const QString& Text) { return Text.contains(QStringLiteral("\nImageTouchFromOutside=") + QLatin1String(Value)); };
  };
  EXPECT_TRUE(Save(*input, show, holds("1"))) << "the second edit's tick did not reach the command";
  closeWith(cancel);
  SaveAndExpect(*input, show, holds("0"), QStringLiteral("ImageTouchFromOutside=0 again after Cancel"));
}

// A picture dragged from a file manager onto the open editor's picture edit replaces the red
// picture; after OK the Screen window shows the new one at the object's centre.
TEST_F(EditLoadObject, APictureDroppedOnThePictureEditIsShownAfterOk) {
  const QString red = Picture(QStringLiteral("red"), qRgb(255, 0, 0)), blue = Picture(QStringLiteral("blue"), qRgb(0, 0, 255));
  // From 0 s: the locator's frame shows the object.
  const QString show = WriteShow(QStringLiteral("Dropped"), QStringLiteral("ImageFile=%1\r\n").arg(red), 0, {}, true);
  std::unique_ptr<apptest::TXvfbInput> input;
  QRect dialog;
  ASSERT_NO_FATAL_FAILURE(StartAndOpenEditor(show, input, dialog));
  const QRect screen = input->MappedWindowRect(QStringLiteral("Screen"));
  ASSERT_FALSE(screen.isEmpty()) << "no Screen window; mapped: " << input->MappedTitles().join(QStringLiteral(", ")).toStdString();

  // The Screen window's middle, where the object stands.
  const auto centre = [&] {
    const QImage shot = Shot();
    const QPoint c = screen.center();
    return shot.rect().contains(c) ? shot.pixel(c) : QRgb(0);
  };
  const auto isRed = [](QRgb P) { return qRed(P) > 200 && qBlue(P) < 60 && qGreen(P) < 60; };
  const auto isBlue = [](QRgb P) { return qBlue(P) > 200 && qRed(P) < 60 && qGreen(P) < 60; };
  ASSERT_TRUE(apptest::WaitUntil([&] { return isRed(centre()); }, 30000))
      << "the red picture is not on the Screen window: " << std::hex << centre();

  // The tabs before "Textures" as the program captions them for a picture.
  const auto captions = [](TForm_LumaVISOObjectLoadObjectCommandEditor* F) {
    F->PageControl_Editor->setTabText(F->PageControl_Editor->indexOf(F->TabSheet_ObjectParameters), QStringLiteral("Type (Image)"));
  };
  const QPoint tab = EditorPoint(dialog.size(), captions, [](TForm_LumaVISOObjectLoadObjectCommandEditor* F) {
    return TabCentre(F->PageControl_Editor, F->TabSheet_Textures, F);
  });
  const auto textures = [captions](TForm_LumaVISOObjectLoadObjectCommandEditor* F) {
    captions(F);
    F->PageControl_Editor->setCurrentWidget(F->TabSheet_Textures);
    F->PageControl_Textures->setCurrentIndex(0);
  };
  const QPoint edit = ControlPoint(dialog.size(), textures, &TForm_LumaVISOObjectLoadObjectCommandEditor::Edit_Imagefile);
  const QPoint ok = ControlPoint(dialog.size(), textures, &TForm_LumaVISOObjectLoadObjectCommandEditor::scButton_OK);
  input->Click(dialog.left() + tab.x(), dialog.top() + tab.y());
  StillShot(dialog);
  const QString title = QStringLiteral("Edit [Object: Load-object #0 at address 1]");
  QString why;
  const bool taken = input->DropFiles(title, dialog.left() + edit.x(), dialog.top() + edit.y(), {blue}, &why);
  if (!taken && qEnvironmentVariableIsSet("LV_TEST_SHOTS"))
    Shot().save(qEnvironmentVariable("LV_TEST_SHOTS") + QStringLiteral("/drop%1_%2.png").arg(edit.x()).arg(edit.y()));
  ASSERT_TRUE(taken)
      << "the picture edit did not take the drop: " << why.toStdString();
  StillShot(dialog);
  OkSaveAndExpect(*input, ok, dialog, show, QStringLiteral("ImageFile=") + blue, [&] {
    EXPECT_TRUE(apptest::WaitUntil([&] { return isBlue(centre()); }, 30000))
        << "the Screen window's centre is " << std::hex << centre();
  });
}

// A picture dropped from a file manager onto the track's free part becomes a new command that
// starts from the project's settings for new pictures: its maximum size and "Touch from
// outside" (both unlike the built-in defaults).
TEST_F(EditLoadObject, ADroppedPictureStartsFromTheProjectsNewPictureSettings) {
  const QString red = Picture(QStringLiteral("red"), qRgb(255, 0, 0)), green = Picture(QStringLiteral("green"), qRgb(0, 255, 0));
  const QString show = WriteShow(QStringLiteral("NewPicture"), QStringLiteral("ImageFile=%1\r\n").arg(red), 0,
                                 QStringLiteral("[LumaVISO_GlobalDevice_0]\r\nName=Global\r\nEnabled=1\r\n"
                                                "NewImageMAX_Width=1000\r\nNewImageMAX_Height=700\r\n"
                                                "NewImageTouchFromOutside=1\r\n\r\n"),
                                 false, Sec);
  std::unique_ptr<apptest::TXvfbInput> input;
  QPoint end;  // right of the short command, on the same track
  ASSERT_NO_FATAL_FAILURE(StartUnlockedAtShortBlock(show, input, end));
  QString why;
  ASSERT_TRUE(input->DropFiles(QStringLiteral("Active: ["), end.x() + 120, end.y(), {green}, &why))
      << "the track did not take the drop: " << why.toStdString()
      << "; mapped: " << input->MappedTitles().join(QStringLiteral(", ")).toStdString();
  StillShot(QRect(0, 0, 760, 640));
  // The new command's section.
  const auto dropped = [&](const QString& Text) {
    for (const QString& section : Text.split(QStringLiteral("\n[")))
      if (section.contains(QStringLiteral("\nImageFile=") + green)) return section;
    return QString();
  };
  SaveAndExpect(
      *input, show,
      [&](const QString& Text) {
        const QString s = dropped(Text);
        return s.contains(QStringLiteral("\nMaxImageWidth=1000")) && s.contains(QStringLiteral("\nMaxImageHeight=700")) &&
               s.contains(QStringLiteral("\nImageTouchFromOutside=1"));
      },
      QStringLiteral("a command of ") + green + QStringLiteral(" with the project's new-picture settings"));
}

// "Hello" typed into an empty text object reaches the command, and the Screen window then
// shows its letters at the object's centre.
TEST_F(EditLoadObject, TextTypedIntoATextObjectReachesTheCommandAndIsDrawn) {
  const QString show =
      WriteShow(QStringLiteral("Text"), QStringLiteral("LayoutType=2\r\nSurfaceFont_Text=\r\n"), 0, {}, true);
  std::unique_ptr<apptest::TXvfbInput> input;
  QRect dialog;
  ASSERT_NO_FATAL_FAILURE(StartAndOpenEditor(show, input, dialog));
  const QRect screen = input->MappedWindowRect(QStringLiteral("Screen"));
  ASSERT_FALSE(screen.isEmpty()) << "no Screen window; mapped: " << input->MappedTitles().join(QStringLiteral(", ")).toStdString();
  // Pixels unlike the window's background in a box around its middle. The background is read at
  // the left edge's middle: the caption bar, up for 2 s after the pointer last passed the top
  // (the X server starts it at the screen's centre, there), covers the top corners.
  const auto inked = [&] {
    const QImage shot = Shot();
    const QRect box = QRect(screen.center() - QPoint(screen.width() / 8, screen.height() / 8),
                            QSize(screen.width() / 4, screen.height() / 4)).intersected(shot.rect());
    if (box.isEmpty()) return 0;
    const QRgb background = shot.pixel(screen.topLeft() + QPoint(4, screen.height() / 2));
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
      for (int x = box.left(); x <= box.right(); ++x)
        if (shot.pixel(x, y) != background) ++n;
    return n;
  };
  EXPECT_EQ(inked(), 0) << "the empty text object is drawn";

  // "Type" shows the text's own page; the content takes the typed text, OK transfers it.
  const auto typePage = [](TForm_LumaVISOObjectLoadObjectCommandEditor* F) {
    F->PageControl_Editor->setCurrentWidget(F->TabSheet_ObjectParameters);
    F->PageControl_LayoutType->setCurrentIndex(1);
  };
  const QPoint tab = EditorPoint(dialog.size(), [](auto*) {}, [](TForm_LumaVISOObjectLoadObjectCommandEditor* F) {
    return TabCentre(F->PageControl_Editor, F->TabSheet_ObjectParameters, F);
  });
  // The content lies below the dialog's visible part: the font size edit is clicked, and Tab
  // goes on to the content as often as the same form's focus chain says.
  const QPoint size = ControlPoint(dialog.size(), typePage, &TForm_LumaVISOObjectLoadObjectCommandEditor::SpinEdit_Text_FontHeight);
  const int tabs = TabsBetween(dialog.size(), typePage, &TForm_LumaVISOObjectLoadObjectCommandEditor::SpinEdit_Text_FontHeight,
                               &TForm_LumaVISOObjectLoadObjectCommandEditor::Memo_Text_Content);
  ASSERT_GT(tabs, 0);
  const QPoint ok = ControlPoint(dialog.size(), typePage, &TForm_LumaVISOObjectLoadObjectCommandEditor::scButton_OK);
  input->Click(dialog.left() + tab.x(), dialog.top() + tab.y());
  StillShot(dialog);
  input->Click(dialog.left() + size.x(), dialog.top() + size.y());
  input->FocusWindow(QStringLiteral("Edit [Object: Load-object #0 at address 1]"));
  for (int i = 0; i < tabs; ++i) input->Press(0xff09);  // Tab
  input->Key(0x0048, false, true);                       // H
  for (unsigned long k : {0x0065ul, 0x006cul, 0x006cul, 0x006ful}) input->Press(k);
  StillShot(dialog);
  OkSaveAndExpect(*input, ok, dialog, show, QStringLiteral("SurfaceFont_Text=Hello"), [&] {
    EXPECT_TRUE(apptest::WaitUntil([&] { return inked() > 20; }, 30000)) << "no letters at the Screen window's centre";
  });
}

// A picture object with a basic form or a mipmap count other than the defaults still loads
// and draws: the Screen window's centre, where the object stands, shows the red picture.
struct TPictureFormCase {
  const char* Name;
  const char* Keys;
};
class PictureFormDraws : public EditLoadObject, public testing::WithParamInterface<TPictureFormCase> {};

TEST_P(PictureFormDraws, ThePictureIsOnTheScreen) {
  // The first load may be overtaken by the address's reset as the output comes up; the next load
  // shows the picture, which the case checks on the screen.
  ExpectedErrors << QStringLiteral("FAILED (aborted)");
  const QString red = Picture(QStringLiteral("red"), qRgb(255, 0, 0));
  const QString show = WriteShow(QStringLiteral("Form"),
                                 QStringLiteral("ImageFile=%1\r\n").arg(red) + QString::fromLatin1(GetParam().Keys), 0, {}, true);
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  // The tracks read off the screen as a wide screen shows them.
  ASSERT_TRUE(apptest::WideMainWindow(input, QStringLiteral("Active: ["), Display)) << "the main window kept its width";
  QRect screen;
  apptest::WaitUntil([&] { return !(screen = input.MappedWindowRect(QStringLiteral("Screen"))).isEmpty(); }, 30000);
  ASSERT_FALSE(screen.isEmpty()) << "no Screen window; mapped: " << input.MappedTitles().join(QStringLiteral(", ")).toStdString();
  const auto centre = [&] {
    const QImage shot = Shot();
    const QPoint c = screen.center();
    return shot.rect().contains(c) ? shot.pixel(c) : QRgb(0);
  };
  const auto isRed = [](QRgb P) { return qRed(P) > 200 && qBlue(P) < 60 && qGreen(P) < 60; };
  EXPECT_TRUE(apptest::WaitUntil([&] { return isRed(centre()); }, 30000))
      << "the Screen window's centre is " << std::hex << centre();
  input.Disconnect();
  ::kill(ProgramPid(), SIGTERM);
  EXPECT_TRUE(P.waitForFinished(90000));
}

const TPictureFormCase kPictureForms[] = {
    {"BallFormInSubQuads", "ImageForm=8\r\nNumSubQuadratsPerTextureX=3\r\nNumSubQuadratsPerTextureY=2\r\n"},
    {"FiveMipmaps", "ImageMipmapCount=5\r\n"},
};
INSTANTIATE_TEST_SUITE_P(Forms, PictureFormDraws, testing::ValuesIn(kPictureForms),
                         [](const testing::TestParamInfo<TPictureFormCase>& I) { return std::string(I.param.Name); });

}  // namespace
