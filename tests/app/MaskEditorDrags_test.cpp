// A soft-edge mask edited with the mouse as the operator does it: the real program under Xvfb in
// multi-head mode on a fresh presets folder (the two-head soft-edge preset, both heads fading
// their facing sides through mask "Default"), a yellow picture across the seam. The Screen menu's
// "Manage presets..." opens the settings dialog's preset editor; on its "Heads" page head 0's
// right-side mask "Edit" opens the "Softedge mask editor"; the curve's start dragged from the
// bottom up to the middle is saved and "Exit" closes the editor. The mask file holds the raised
// start, and the seam's darkest yellow on the Screen is brighter than before. Fault guarded: the
// head editor's mask editor could not be reached, and its edits reached neither the file nor the
// output.

#include "../multihead/WarpEditorSupport.h"
#include "PresetEditorSupport.h"
#include "ProgramTestSupport.h"
#include "XvfbSupport.h"
#include "multihead/QMT_SoftedgeMaskConfiguration.h"
#include "multihead/QMT_SoftedgeMaskConfiguration_Manager.h"
#include "multihead/QMT_SoftedgeMask_Editor_Dialog.h"
#include "multihead/QMT_SoftedgeMask_Editor_Frame.h"

#include <gtest/gtest.h>

#include <QStringTokenizer>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// In the mask editor of the size the program shows, from its top left: the curve's start, where
// it is dragged, and "Exit".
struct TMaskEditorPlaces {
  QPoint Start, Target, Exit;
};

TMaskEditorPlaces MaskEditorPlaces(QSize Editor) {
  TMaskEditorPlaces P;
  const QString oldMasks = SoftedgeMaskPresetsFolder;
  SoftedgeMaskPresetsFolder = lvtest::NewTempDir(QStringLiteral("maskview")) + QLatin1Char('/');
  {
    TForm_QMT_SoftedgeMask_Editor form;
    form.resize(Editor);
    form.show();
    QApplication::processEvents();
    QWidget* preview = form.findChild<QWidget*>(QStringLiteral("PaintBox_SoftedgeMask"));
    P.Exit = apptest::CentreIn(form.Frame_QMT_SoftedgeMaskEditor->Button_Exit, &form);
    // A fresh mask in its default view, as the program's "Default" is on a fresh folder.
    TQMT_SoftedgeMaskConfiguration_Manager masks(nullptr);
    TQMT_SoftedgeMaskConfiguration mask(&masks, QString());
    TQMT_D3D12_Renderer_CommandManager view;
    if (preview && mask.Prepare_Rendering(&view, 0, true)) {
      const QPoint origin = preview->mapTo(&form, QPoint(0, 0));
      const TQMT_MeshDataForCommandManager& d = *mask.Edited_SoftedgeMaskMeshData();
      P.Start = origin + mhtest::EditorPixelOf(d, mask.StartPoint()->DestPosition, preview->width(),
                                               preview->height());
      P.Target =
          origin + mhtest::EditorPixelOf(d, Vec3_Set(-0.5f, 0.0f, 0.0f), preview->width(), preview->height());
    }
    mask.ResetDelete(nullptr, 0, true);
  }
  SoftedgeMaskPresetsFolder = oldMasks;
  return P;
}

bool Yellow(QRgb C) { return std::abs(qRed(C) - qGreen(C)) <= 24 && qBlue(C) * 3 <= qRed(C) + 3; }

// The darkest yellow between the first and the last full-yellow pixel of Area's middle rows (the
// picture spans both heads; their facing sides fade toward the seam); -1 without a picture.
int DarkestSeam(const QImage& Shot, QRect Area) {
  Area = Area.intersected(Shot.rect());
  int darkest = -1;
  for (int y = Area.top() + Area.height() * 2 / 5; y <= Area.top() + Area.height() * 3 / 5; y += 4) {
    int first = -1, last = -1;
    for (int x = Area.left(); x <= Area.right(); ++x) {
      const QRgb c = Shot.pixel(x, y);
      if (Yellow(c) && qRed(c) > 230) {
        if (first < 0) first = x;
        last = x;
      }
    }
    if (last - first < 40) continue;
    int low = 255;
    for (int x = first; x <= last; ++x)
      low = std::min(low, std::max(qRed(Shot.pixel(x, y)), qGreen(Shot.pixel(x, y))));
    darkest = std::max(darkest, low);
  }
  return darkest;
}

class MaskEditorDrags : public apptest::TXvfbProgram {
 protected:
  QString Edition() const { return Home + QStringLiteral("/Documents/lumaVISO/lumaVISO server/"); }
  QString MaskFile() const {
    return Edition() + QStringLiteral("Presets/SoftedgeMask/Default.ORV_Softedge_mask");
  }
  // A yellow picture on a show twice as wide as high: two 4:3 heads side by side overlap in x.
  QString WriteShow() {
    QImage picture(64, 64, QImage::Format_RGB32);
    picture.fill(qRgb(255, 255, 0));
    const QString png = Home + QStringLiteral("/yellow.png");
    EXPECT_TRUE(picture.save(png));
    return apptest::WritePictureShow(
        Home + QStringLiteral("/Yellow.ORV_Project_lumaVISO_dedovodedada"), png,
        QStringLiteral("[LumaVISO_GlobalDevice_0]\r\nAspectRatio_Screen=2\r\nAspectRatio_Project=2\r\n\r\n"));
  }
  // PositionY of the mask file's [Point_0] (the curve's start), when it has one.
  std::optional<float> StartY() {
    const QString text = apptest::ReadStoredText(MaskFile());
    bool inStart = false;
    for (QStringView line : QStringTokenizer(text, u'\n')) {
      line = line.trimmed();
      if (line.startsWith(u'['))
        inStart = line == u"[Point_0]";
      else if (inStart && line.startsWith(u"PositionY=")) {
        bool ok = false;
        const float v = line.mid(10).toFloat(&ok);
        if (ok) return v;
      }
    }
    return std::nullopt;
  }
};

TEST_F(MaskEditorDrags, TheStartRaisedInTheHeadsMaskEditorIsSavedAndBrightensTheSeam) {
  const apptest::TPresetEditorPlaces places = apptest::PresetEditorPlaces();
  ASSERT_FALSE(places.MaskEdit.isNull()) << "the preset editor built here shows no head";
  ASSERT_NO_FATAL_FAILURE(apptest::WriteMultiheadProgramSettings(Home));
  Env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("lumaviso.maskeditor.input.debug=true"));
  const QString show = WriteShow();
  ASSERT_NO_FATAL_FAILURE(StartProgram({show}));
  ASSERT_TRUE(
      apptest::WaitForText(LogFile(), QStringLiteral("OpenProject: ") + show + QStringLiteral("...OK")));
  ASSERT_TRUE(
      apptest::WaitForText(LogFile(), QStringLiteral("[ORV lumaVISO manager]: Initializing Screen OK")));
  apptest::TXvfbInput input(ProgramVariable("DISPLAY"), ProgramVariable("XAUTHORITY"));
  ASSERT_TRUE(input) << "no XTest connection to the program's X server";
  apptest::MoveLANWindowsBelowMenuBar(input);
  const std::function<QImage()> shot = [this] { return Shot(); };

  // The Screen window below the menu bar; the seam once both heads show it (the masks load at an
  // idle step after the first frame asks for them).
  QRect out;
  int before = -1;
  for (QDeadlineTimer d(60000); !d.hasExpired() && (before < 0 || before > 42); QThread::msleep(100)) {
    input.MoveWindow(QStringLiteral("Screen"), 0, 380);
    out = input.MappedWindowRect(QStringLiteral("Screen"));
    before = DarkestSeam(Shot(), out);
  }
  ASSERT_GE(before, 0) << "the picture never showed in the Screen window " << out.width() << "x"
                       << out.height();
  ASSERT_LE(before, 42) << "the two heads' seam does not fade to dark";
  const std::optional<float> startY = StartY();
  ASSERT_TRUE(startY.has_value()) << "no mask file " << MaskFile().toStdString();
  EXPECT_NEAR(*startY, -0.5f, 0.01f);

  bool menuRead = false;
  const QRect dialog = apptest::OpenPresetEditor(input, shot, menuRead);
  ASSERT_TRUE(menuRead) << "the Screen menu could not be read from the screen";
  ASSERT_FALSE(dialog.isEmpty()) << "Manage presets... opened no settings dialog";
  ASSERT_EQ(dialog.size(), apptest::kPresetDialogSize) << "the settings dialog did not take its stored size";

  // "Heads", then head 0's right-side mask "Edit".
  apptest::StillShot(shot, dialog);
  input.Click(dialog.left() + places.HeadsTab.x(), dialog.top() + places.HeadsTab.y());
  apptest::StillShot(shot, dialog);
  input.Click(dialog.left() + places.MaskEdit.x(), dialog.top() + places.MaskEdit.y());
  QRect editor = apptest::WaitForWindow(input, QStringLiteral("Softedge mask editor"), 30000);
  ASSERT_FALSE(editor.isEmpty()) << "the head's mask Edit did not open the mask editor";
  // The settings dialog stays on top: to the right edge, where only its last column is left on
  // the screen (over the editor's column, not its preview or "Exit", nor the Screen window).
  editor = apptest::MoveWindowAndWait(input, QStringLiteral("Softedge mask editor"), 1280 - editor.width(), 0);
  ASSERT_EQ(apptest::MoveWindowAndWait(input, QStringLiteral("Global settings"), 1200, 0).topLeft(), QPoint(1200, 0));
  const TMaskEditorPlaces in = MaskEditorPlaces(editor.size());
  ASSERT_FALSE(in.Start.isNull());

  // The start handle, hovered first (the editor picks on moves), dragged up to the middle.
  apptest::StillShot(shot, editor);
  const QPoint from = editor.topLeft() + in.Start, to = editor.topLeft() + in.Target;
  input.MoveTo(from.x(), from.y() - 1);
  QThread::msleep(200);
  input.MoveTo(from.x(), from.y());
  QThread::msleep(200);
  input.LeftButton(true);
  QThread::msleep(200);
  for (int i = 1; i <= 10; ++i) {
    input.MoveTo(from.x() + (to.x() - from.x()) * i / 10, from.y() + (to.y() - from.y()) * i / 10);
    QThread::msleep(50);
  }
  input.LeftButton(false);
  // The drag's end is saved by the editor's autosave (the program's state, not a pause).
  std::optional<float> y;
  for (QDeadlineTimer d(30000); !d.hasExpired(); QThread::msleep(100))
    if ((y = StartY()) && std::abs(*y) < 0.1f) break;
  EXPECT_TRUE(y && std::abs(*y) < 0.1f) << "the drag's end was not saved while the editor was open";

  // "Exit", once its window has the keyboard: the program logs the button's own press and
  // release (debug lines), so a click the X server or a busy program lost is told from one the
  // button did not take.
  const QString editorTitle = QStringLiteral("Softedge mask editor");
  const auto editorShown = [&] { return !input.MappedWindowRect(editorTitle).isEmpty(); };
  const auto logged = [&](const QString& What) {
    return apptest::ReadUtf16(LogFile()).count(QStringLiteral("Exit button ") + What);
  };
  ASSERT_TRUE(apptest::FocusGoesTo(input, editorTitle));
  const qsizetype releases = logged(QStringLiteral("release"));
  input.Click(editor.left() + in.Exit.x(), editor.top() + in.Exit.y());
  apptest::WaitUntil([&] { return !editorShown() || logged(QStringLiteral("release")) > releases; }, 30000);
  const bool seen = logged(QStringLiteral("release")) > releases;
  apptest::WaitUntil([&] { return !editorShown(); }, 30000);
  // The windows then shown tell what held the editor open (a question, a window over "Exit").
  EXPECT_FALSE(editorShown()) << "Exit did not close the editor (" << (seen ? "the button saw" : "no button got")
                              << " the click); shown: " << input.MappedTitles().join(QStringLiteral(" | ")).toStdString()
                              << "; focus: " << input.FocusedTitle().toStdString();

  // The file still holds the raised start.
  for (QDeadlineTimer d(10000); !d.hasExpired(); QThread::msleep(100))
    if ((y = StartY()) && std::abs(*y) < 0.1f) break;
  ASSERT_TRUE(y.has_value()) << "the mask file went";
  EXPECT_NEAR(*y, 0.0f, 0.1f) << "the mask file kept the old start";

  // The seam's darkest yellow now about half.
  int after = -1;
  for (QDeadlineTimer d(20000); !d.hasExpired() && after < before + 60; QThread::msleep(100)) {
    input.MoveWindow(QStringLiteral("Screen"), 0, 380);
    after = DarkestSeam(Shot(), input.MappedWindowRect(QStringLiteral("Screen")));
  }
  EXPECT_GE(after, before + 60) << "the seam kept its blend: " << before << " then " << after;
  input.Disconnect();
  Terminate();
}

}  // namespace
