// The fade-values editor. Typed values must stay in the form until a transfer writes them,
// clamped to their limits; the "D" of the factor once wrote the command at once, outside any
// undo step, so Cancel could not revert it; a double click on a value edit only refreshed.
// The graph must show the command in red between grey marks, teal around it.

#include "CommandEditorsTestSupport.h"

#include "audio_tracks/WaveTrack_Commands.h"
#include "editors/CustomSubtrackFadeValuesCommandEditor.h"
#include "editors/Frame_CustomSubtrackValueEdit.h"
#include "ui/QMT_Components.h"
#include "ui/ScrollZoomBar.h"
#include "visual_tracks/LumaVISO_ShaderCommands.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QTimer>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

namespace {

using namespace edtest;
using vttest::TObjectColor;
using vttest::TObjectPosition;

// One number with the two texts made from it: Edit as the value edits show it, Undo as the undo
// steps name it.
struct FormatCase {
  float Value;
  const char* Edit;
  const char* Undo;
};
class ValueNumberFormat : public testing::TestWithParam<FormatCase> {};
TEST_P(ValueNumberFormat, EditsPrefixTheSevenDecimals) {
  EXPECT_EQ(ValueEditText(GetParam().Value), QString::fromLatin1(GetParam().Edit));
  EXPECT_EQ(ValueText7(GetParam().Value), QString::fromLatin1(GetParam().Undo));
}
INSTANTIATE_TEST_SUITE_P(Numbers, ValueNumberFormat,
                         testing::Values(FormatCase{1.0f, "001.0000000", "1.0000000"},
                                         FormatCase{1.5f, "001.5000000", "1.5000000"},
                                         FormatCase{-0.25f, "-000.2500000", "-0.2500000"}));

struct SwatchCase {
  const char* Text;
  int32_t Want;
};
class SwatchChannel : public testing::TestWithParam<SwatchCase> {};
// A channel is the number times 255, rounded and held within 0 to 255: 0.5 gives 127.5 and so 128,
// 1.2 gives 306 and so 255, -0.1 falls below the range and gives 0. A text that is no number also
// gives 0.
TEST_P(SwatchChannel, RoundsHalvesToEvenWithinTheByte) {
  EXPECT_EQ(ColorChannelFromText(QString::fromLatin1(GetParam().Text)), GetParam().Want);
}
INSTANTIATE_TEST_SUITE_P(Texts, SwatchChannel,
                         testing::Values(SwatchCase{"0.5", 128}, SwatchCase{"001.2000000", 255},
                                         SwatchCase{"-000.1000000", 0}, SwatchCase{"abc", 0},
                                         SwatchCase{"1", 255}));

// Fixture for the tests that drive the form as an operator would: they open a command, type or
// click, transfer, and then compare the form's values with the command's.
class FadeValuesEditor : public EditorStore {
 protected:
  TCustomSubtrackFadeValuesCommandEditor* Editor() { return FadeValuesCommandEditor(); }
  TForm_CustomSubtrackFadeValuesCommandEditor* Form() { return Editor()->Form(); }
  TFrame_CustomSubtrackValueEdit* Frame(int32_t I) { return Form()->FrameOf(I); }
  // Checks first that the command's class really leads to this editor, then refreshes the form so
  // that its edits show the command. A failed ASSERT in here returns from this helper only, not
  // from the test that called it.
  void Open(TCustomCommand* C) {
    ASSERT_EQ(CommandEditorFor(C), Editor());
    ASSERT_TRUE(Editor()->Execute(C));
    Form()->Alles_Anzeigen(Form());
  }
  // The edit has the focus before its text changes, as it would when an operator types.
  static void Type(TMouseUpDownEdit* E, const QString& Text) {
    E->setFocus();
    E->SetText(Text);
  }
  // The time axis of the graphs: its position is the time at the left edge and its Bereich the
  // length shown.
  TScrollZoomBar* Bar() { return Form()->ScrollZoomBar_Simulation_Scale_X; }
};

// Follows a typed value through its two stages. The form clamps it as soon as it is typed, 2.5 to
// the colour's limit of 1, while the command keeps its 0 until TransferToCommands runs.
TEST_F(FadeValuesEditor, ATypedValueIsClampedAtOnceAndWrittenAtTheTransfer) {
  auto* c = Make<TObjectColor>(1, 10 * Sec, 4 * Sec);
  Open(c);
  ASSERT_EQ(Form()->Frame_Value.size(), 3u);
  Type(Frame(0)->MouseUpDownEdit_Value, QStringLiteral("2.5"));
  EXPECT_EQ(Frame(0)->MouseUpDownEdit_Value->text(), QStringLiteral("001.0000000"));
  EXPECT_EQ(c->GetValue(0), 0.0f) << "nothing reaches the command before the transfer";
  Type(Frame(1)->MouseUpDownEdit_Value, QStringLiteral("abc"));
  EXPECT_EQ(Form()->Value[1], 0.0f);
  Type(Frame(2)->MouseUpDownEdit_Value, QStringLiteral("0.25"));
  EXPECT_TRUE(Editor()->TransferToCommands());
  EXPECT_EQ(c->GetValue(0), 1.0f);
  EXPECT_EQ(c->GetValue(1), 0.0f);
  EXPECT_EQ(c->GetValue(2), 0.25f);
  // The transfer writes several values but records one undo step, whose text ends with the red
  // value.
  ASSERT_EQ(After().size(), 1) << After().join('|').toStdString();
  EXPECT_TRUE(After()[0].endsWith(QStringLiteral(": Red[1.0000000]"))) << After()[0].toStdString();
}

// A class that stores values past its drag range (as a 2-byte DMX channel does).
class TWideColor : public TObjectColor {
 public:
  // The class info is a function-local static, so each call returns the same address and that
  // address can stand for the class. TObjectColor is named as the parent, and Open then checks
  // that the fade-values editor is still the one found for it.
  static TCustomCommandClass StaticClass() {
    static const TLumaVISOClassInfoOf<TWideColor> info(QStringLiteral("TTestWideColor"), TObjectColor::StaticClass(), 14);
    return &info;
  }
  // Raises the stored limit for each index and leaves MaxValue alone, so the two limits differ: 1
  // for dragging, 60000 for storing.
  float StoredValueMax(int32_t /*Index*/) const override { return 60000.0f; }
};

TEST_F(FadeValuesEditor, ATypedValueMayUseTheWholeStoredRange) {
  auto* c = Make<TWideColor>(1, 10 * Sec, 4 * Sec);
  // A precondition of the test: if the drag range had grown along with the stored one, the checks
  // below could not tell which of the two limits a typed value.
  ASSERT_EQ(c->MaxValue(0), 1.0f) << "the drag range stays the colour's";
  Open(c);
  ASSERT_EQ(Form()->Frame_Value.size(), 3u);
  // 40000 lies between the two limits and must come through unchanged; 70000 lies above both and
  // must stop at 60000.
  Type(Frame(0)->MouseUpDownEdit_Value, QStringLiteral("40000"));
  Type(Frame(1)->MouseUpDownEdit_Value, QStringLiteral("70000"));
  EXPECT_TRUE(Editor()->TransferToCommands());
  EXPECT_EQ(c->GetValue(0), 40000.0f) << "not cut to the drag range";
  EXPECT_EQ(c->GetValue(1), 60000.0f) << "held at the stored range";
}

TEST_F(FadeValuesEditor, TheFactorDefaultWaitsForTheTransferAndCancelRevertsIt) {
  auto* c = Make<TObjectColor>(1, 10 * Sec, 4 * Sec);
  // Set before the opening, so the form loads 2 and the default button has a difference to make.
  // This is also the value that Cancel must bring back.
  c->FInterpolationfactor = 2.0f;
  Open(c);
  QTest::mouseClick(Form()->Button_DefaultValue_Interpolation, Qt::LeftButton);
  // The click has changed the form's text to 1 but the command still holds 2; the factor moves on
  // with the transfer, inside an undo step.
  EXPECT_EQ(c->FInterpolationfactor, 2.0f);
  EXPECT_EQ(Form()->MouseUpDownEdit_InterpolationFactor->text(), QStringLiteral("001.0000000"));
  EXPECT_TRUE(Editor()->TransferToCommands());
  EXPECT_EQ(c->FInterpolationfactor, 1.0f);
  EXPECT_FALSE(After().filter(QStringLiteral("Interpolation Factor[1.0000000]")).isEmpty())
      << After().join('|').toStdString();
  QTest::mouseClick(Form()->scButton_Cancel, Qt::LeftButton);
  auto* back = dynamic_cast<TCustomSubTrackFadeValuesCommand*>(Store->FindCommandByGUID(c->CommandGUID()));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->FInterpolationfactor, 2.0f);
}

TEST_F(FadeValuesEditor, AFactorThatIsNoNumberGivesOne) {
  auto* c = Make<TObjectColor>(1, 10 * Sec, 4 * Sec);
  // Starts from 3 so that the expected 1 can be neither the old factor kept nor a zero from a
  // failed conversion.
  c->FInterpolationfactor = 3.0f;
  Open(c);
  Type(Form()->MouseUpDownEdit_InterpolationFactor, QStringLiteral("x"));
  EXPECT_EQ(Form()->InterpolationFactor, 1.0f);
}

TEST_F(FadeValuesEditor, ADoubleClickResetsTheValueToItsDefaultAndATangentToZero) {
  auto* c = Make<vttest::TModifierScale>(1, 10 * Sec, 4 * Sec);  // default 1
  // Both start away from their targets, which differ: the value goes back to the default of its
  // class, here 1, and the tangent to 0.
  Edit([&] {
    c->SetValue(0, 3.0f);
    c->SetValue_Tangent_Prev(0, 0.5f);
  });
  Open(c);
  QTest::mouseDClick(Frame(0)->MouseUpDownEdit_Value, Qt::LeftButton);
  QTest::mouseDClick(Frame(0)->MouseUpDownEdit_ValueTangentPrev, Qt::LeftButton);
  EXPECT_EQ(Form()->Value[0], 1.0f);
  EXPECT_EQ(Form()->TangentPrev[0], 0.0f);
  EXPECT_EQ(Frame(0)->MouseUpDownEdit_Value->text(), QStringLiteral("001.0000000"));
}

// Three commands are selected: the open one, one of the same class and one of another class. The
// open command takes both typed values, the second takes value 1 alone because that frame's box is
// ticked, and the third must stay as it is.
TEST_F(FadeValuesEditor, OneFramesBoxChangesOnlyThatValueInEverySelectedCommandOfTheClass) {
  auto* c = Make<TObjectColor>(1, 10 * Sec, 4 * Sec);
  auto* other = Make<TObjectColor>(2, 10 * Sec, 4 * Sec);
  auto* position = Make<TObjectPosition>(3, 10 * Sec, 4 * Sec);
  Edit([&] {
    // Values unlike the typed 0.1 and 0.3, so an unwanted write to either command would show.
    other->SetValue(0, 0.75f);
    position->SetValue(1, 7.0f);
  });
  Select({c, other, position});
  Open(c);
  Tick(Frame(1)->CheckBox_Selected_Value, true);
  Type(Frame(0)->MouseUpDownEdit_Value, QStringLiteral("0.1"));
  Type(Frame(1)->MouseUpDownEdit_Value, QStringLiteral("0.3"));
  EXPECT_TRUE(Editor()->TransferToCommands());
  EXPECT_EQ(other->GetValue(1), 0.3f);
  EXPECT_EQ(other->GetValue(0), 0.75f) << "value 0 was not ticked";
  EXPECT_EQ(position->GetValue(1), 7.0f) << "another class";
  EXPECT_EQ(c->GetValue(0), 0.1f);
}

TEST_F(FadeValuesEditor, TheSelectedInterpolationReachesVisualFadesOnly) {
  auto* c = Make<TObjectColor>(1, 10 * Sec, 4 * Sec);
  auto* other = Make<TObjectPosition>(3, 10 * Sec, 4 * Sec);
  auto* volume = Make<TWaveVolumeCommand>(0, 10 * Sec, 4 * Sec);
  Select({c, other, volume});
  // Read before the edit, so the check compares with what the audio fade really had and does not
  // depend on its default.
  const int32_t volumeInterp = volume->FInterpolation;
  Open(c);
  Tick(Form()->CheckBox_Selected_Interpolation, true);
  // The row is the stored interpolation number, and each item text checked below starts with that
  // number. Reordering the items would therefore change the meaning of stored values.
  Form()->ComboBox_Interpolation_Type->setCurrentIndex(4);
  EXPECT_EQ(Form()->ComboBox_Interpolation_Type->itemText(0), QStringLiteral("0: Linear"));
  EXPECT_EQ(Form()->ComboBox_Interpolation_Type->itemText(4), QStringLiteral("4: Hermite [manual]"));
  EXPECT_TRUE(Editor()->TransferToCommands());
  EXPECT_EQ(c->FInterpolation, 4);
  EXPECT_EQ(other->FInterpolation, 4);
  EXPECT_EQ(volume->FInterpolation, volumeInterp);
}

TEST_F(FadeValuesEditor, AChannelChangeKeepsTheCommandAndNamesTheChannel) {
  auto* c = Make<TLumaVISOShaderFadeValueCommand>(1, 10 * Sec, 4 * Sec, 1);
  // Without channels in the class the group box checked below would have no reason to appear.
  ASSERT_TRUE(c->ClassType()->UsesChannels());
  const int32_t guid = c->CommandGUID();
  Open(c);
  EXPECT_TRUE(Form()->GroupBox_Channel->isVisibleTo(Form()));
  Form()->SpinEdit_ChannelNr->setValue(3);
  EXPECT_TRUE(Editor()->TransferToCommands());
  // The command is read through the form and identified by the GUID noted before the change. The
  // check therefore holds whether the transfer keeps the object or puts another one with the same
  // GUID in its place.
  ASSERT_NE(Form()->FCommand, nullptr);
  EXPECT_EQ(Form()->FCommand->CommandGUID(), guid);
  EXPECT_EQ(Form()->FCommand->ChannelNr(), 3);
  EXPECT_TRUE(Form()->windowTitle().contains(QStringLiteral(", Channel 3"))) << Form()->windowTitle().toStdString();
}

TEST_F(FadeValuesEditor, TheSwatchStandsOnlyForAColourOfThreeValues) {
  auto* scale = Make<vttest::TModifierScale>(1, 10 * Sec, 4 * Sec);
  Open(scale);
  EXPECT_FALSE(Form()->QMTPanel_Color->isVisibleTo(Form()));
  // Closes the first opening. The next one uses the form again, so the panel hidden for the scale
  // has to come back for the colour.
  QTest::mouseClick(Form()->scButton_OK, Qt::LeftButton);
  auto* colour = Make<TObjectColor>(2, 10 * Sec, 4 * Sec);
  Edit([&] {
    colour->SetValue(0, 0.5f);
    colour->SetValue(1, 1.0f);
  });
  Open(colour);
  EXPECT_TRUE(Form()->QMTPanel_Color->isVisibleTo(Form()));
  // The swatch is made from the values 0.5, 1 and 0; the half rounds up to 128.
  EXPECT_EQ(Form()->QMTPanel_Color->Color(), QColor(128, 255, 0));
  EXPECT_EQ(Form()->Frame_Value.size(), 3u);
}

TEST_F(FadeValuesEditor, TheSwatchDialogStartsFromTheEditsAndWritesFractionsOf255) {
  auto* c = Make<TObjectColor>(1, 10 * Sec, 4 * Sec);
  Edit([&] {
    c->SetValue(0, 0.5f);
    c->SetValue(2, 1.0f);
  });
  Open(c);
  QColor started;
  // Answers the modal dialog once its loop runs.
  QTimer answer;
  // The handler runs inside the dialog's own event loop. A tick that finds no visible colour
  // dialog does nothing, and the timer simply fires again.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* dialog = qobject_cast<QColorDialog*>(w); dialog != nullptr && dialog->isVisible()) {
        // Stopped before the answer is given, so no further tick can answer the dialog twice. The
        // starting colour has to be read before the new one replaces it.
        answer.stop();
        started = dialog->currentColor();
        dialog->setCurrentColor(QColor(51, 102, 255));
        dialog->accept();
      }
  });
  // Started before the click, because Panel_ColorClick does not return until the modal dialog is
  // closed. The stop after it covers a click that returned without any dialog.
  answer.start(20);
  Form()->Panel_ColorClick();
  answer.stop();
  EXPECT_EQ(started, QColor(128, 0, 255));
  // The values are stored as fractions and not as bytes: 51 / 255 is 0.2 and 102 / 255 is 0.4.
  EXPECT_FLOAT_EQ(Form()->Value[0], 51.0f / 255.0f);
  EXPECT_FLOAT_EQ(Form()->Value[1], 102.0f / 255.0f);
  EXPECT_FLOAT_EQ(Form()->Value[2], 1.0f);
}

TEST_F(FadeValuesEditor, TheFirstOpeningShowsTheCommandLaterOnesOnlyWiden) {
  auto* a = Make<TObjectColor>(1, 10 * Sec, 4 * Sec);
  auto* inside = Make<TObjectColor>(2, 11 * Sec, Sec);
  auto* point = Make<TObjectColor>(1, 20 * Sec, 0);
  Open(a);
  // A fifth of the command's length is left free on either side: for 10 to 14 s the margin is 0.8
  // s, so the view runs from 9.2 to 14.8 s and is 5.6 s long.
  const int64_t m = 4 * Sec / 5;
  EXPECT_EQ(Bar()->Position(), 10 * Sec - m);
  EXPECT_EQ(Bar()->Bereich(), 4 * Sec + 2 * m);
  const int64_t pos = Bar()->Position(), ber = Bar()->Bereich();
  // The double click switches between the whole project and the view before it, so a second one
  // must restore position and length exactly.
  Bar()->OnDblClick(Bar());
  EXPECT_EQ(Bar()->Position(), 0) << "the whole project";
  Bar()->OnDblClick(Bar());
  EXPECT_EQ(Bar()->Position(), pos) << "two double clicks return to the first view";
  EXPECT_EQ(Bar()->Bereich(), ber);
  QTest::mouseClick(Form()->scButton_OK, Qt::LeftButton);
  // This command runs from 11 to 12 s, inside 9.2 to 14.8 s, so there is nothing to widen.
  Open(inside);
  EXPECT_EQ(Bar()->Position(), pos) << "a command inside the view keeps it";
  EXPECT_EQ(Bar()->Bereich(), ber);
  QTest::mouseClick(Form()->scButton_OK, Qt::LeftButton);
  // The point at 20 s lies past the right edge. The left edge stays at 9.2 s and the right one
  // moves to 20.1 s; the view is widened, not shifted.
  Open(point);
  EXPECT_EQ(Bar()->Position(), pos);
  EXPECT_EQ(Bar()->Position() + Bar()->Bereich(), 20 * Sec + Sec / 10) << "widened to 100 ms past the point";
}

// A colour fade from 0 (the previous command) to 1 over 10..14 s, shown over 9..15 s in 600 px.
class FadeGraph : public FadeValuesEditor {
 protected:
  // The base SetUp runs first, since Make and Open need the store. The command at 5 s has no
  // length and holds 0, which gives the fade at 10 s its starting value.
  void SetUp() override {
    FadeValuesEditor::SetUp();
    Make<TObjectColor>(1, 5 * Sec, 0);
    C = Make<TObjectColor>(1, 10 * Sec, 4 * Sec);
    Edit([&] { C->SetValue(0, 1.0f); });
    Open(C);
    Bar()->SetMin(0);
    Bar()->SetMax(30 * Sec);
    // 6 s over 600 px make 100 px a second: the command's start at 10 s falls on column 100 and
    // its end at 14 s on column 500. The columns in the tests below rest on these numbers.
    Bar()->SetPosition(9 * Sec);
    Bar()->SetBereich(6 * Sec);
  }
  // Paints into an image instead of a window, so pixels can be read back at a known size. The
  // white ground marks what the frame left unpainted.
  QImage Paint(TFrame_CustomSubtrackValueEdit* F, int W = 600, int H = 100) {
    QImage image(W, H, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    F->PaintSimulation(p, W, H);
    return image;
  }
  // Searches the whole column, since the tests know at which time a colour must appear but not at
  // which height.
  static bool ColumnHas(const QImage& I, int X, const std::function<bool(QColor)>& Want) {
    for (int y = 0; y < I.height(); ++y)
      if (Want(I.pixelColor(X, y))) return true;
    return false;
  }
  // Ranges and not exact colours, so that blended edge pixels still count. Red needs more than 180
  // in the red channel and teal less than 100, so no pixel can pass as both.
  static bool Red(QColor c) { return c.red() > 180 && c.green() < 120 && c.blue() < 120; }
  static bool Teal(QColor c) { return c.red() < 100 && c.green() > 60 && c.blue() > 60 && std::abs(c.green() - c.blue()) < 40; }
  TObjectColor* C = nullptr;
};

TEST_F(FadeGraph, TheCommandIsRedBetweenGreyMarksAndTealAround) {
  const QImage image = Paint(Frame(0));
  // These columns stand for 10.5, 12 and 13.5 s, inside the command. The outer ones, 9.2, 9.8,
  // 14.3 and 14.9 s, must show teal and no red.
  for (int x : {150, 300, 450}) EXPECT_TRUE(ColumnHas(image, x, Red)) << "column " << x;
  for (int x : {20, 80, 530, 590}) {
    EXPECT_TRUE(ColumnHas(image, x, Teal)) << "column " << x;
    EXPECT_FALSE(ColumnHas(image, x, Red)) << "column " << x;
  }
  // The grey mark of the start runs over the whole height.
  const QColor grey = QApplication::palette().color(QPalette::Button);
  int marked = 0;
  // The mark belongs at column 100. Three columns on either side are allowed, and a column counts
  // when it is painted both near the top and near the bottom.
  for (int x = 97; x <= 103; ++x)
    if (image.pixelColor(x, 2) != QColor(Qt::white) && image.pixelColor(x, 97) != QColor(Qt::white)) ++marked;
  EXPECT_GT(marked, 0) << "grey " << grey.name().toStdString();
  // From 0 to 1 the curve rises: higher (smaller y) after the command than before it.
  auto firstY = [&](int X) {
    for (int y = 0; y < image.height(); ++y)
      if (Teal(image.pixelColor(X, y))) return y;
    return -1;
  };
  EXPECT_LT(firstY(550), firstY(50));
}

TEST_F(FadeGraph, EqualValuesStillScaleAndAFittedScaleOnlyZoomsOut) {
  Paint(Frame(0));
  const double wide = Frame(0)->Y_PixelScale;
  // A delta of 1 takes up 80 of the 100 px, and the sign is negative because y grows downwards in
  // the image while values grow upwards.
  EXPECT_DOUBLE_EQ(wide, -80.0) << "a delta of 1 over 100 px";
  Paint(Frame(1));  // 0 to 0: the delta counts as 1
  EXPECT_DOUBLE_EQ(Frame(1)->Y_PixelScale, -80.0);
  // Command and edit both go to 0, so the delta counts as 1 once more and the scale stays at -80.
  Edit([&] { C->SetValue(0, 0.0f); });
  Type(Frame(0)->MouseUpDownEdit_Value, QStringLiteral("0"));
  Paint(Frame(0));
  EXPECT_DOUBLE_EQ(Frame(0)->Y_PixelScale, wide);
  // A double click on the scale edit drops the fitted scale and leaves the NotFitted mark in its
  // place.
  QTest::mouseDClick(Frame(0)->MouseUpDownEdit_Viewer_YScale, Qt::LeftButton);
  EXPECT_EQ(Frame(0)->Y_PixelScale, TFrame_CustomSubtrackValueEdit::NotFitted);
}

TEST_F(FadeGraph, CtrlWheelZoomsTimeAndDraggingRightShowsEarlierTimes) {
  const int64_t ber = Bar()->Bereich();
  // 120 is one notch of a mouse wheel in Qt, and a notch zooms by 1.12. With the flag set it acts
  // on time, so the 6 s shown become 6.72 s; without it, further down, the vertical scale goes
  // from 1 to 1.12 instead.
  Frame(0)->ZoomBy(120, true);
  EXPECT_EQ(Bar()->Bereich(), std::llround(double(ber) * 1.12));
  const int64_t pos = Bar()->Position();
  // The pointer moves 60 px to the right and takes the curve with it, so the left edge must show
  // an earlier time.
  Frame(0)->DragBy(QPoint(100, 50), QPoint(160, 50));
  EXPECT_LT(Bar()->Position(), pos);
  Frame(0)->ZoomBy(120, false);
  EXPECT_DOUBLE_EQ(Frame(0)->Y_UserScale, 1.12);
  // Changing the bar's minimum must also renew the start time written on the button.
  Bar()->SetMin(2 * Sec);
  EXPECT_EQ(Form()->SpeedButton_ValueSimulation_StartPos->text(), TransportHook().PositionToTimeStr(2 * Sec, false));
}

TEST_F(FadeGraph, AFrameWithoutACommandPaintsOnlyItsEditTexts) {
  // The frame has a bar but no command. Painting has to cope with that: the image stays white, yet
  // the scale edit still takes the text of Y_UserScale.
  TFrame_CustomSubtrackValueEdit lone(nullptr, Bar());
  lone.Y_UserScale = 2.0;
  const QImage image = Paint(&lone);
  for (int x = 0; x < image.width(); x += 7)
    for (int y = 0; y < image.height(); y += 7) ASSERT_EQ(image.pixelColor(x, y), QColor(Qt::white));
  EXPECT_EQ(lone.MouseUpDownEdit_Viewer_YScale->text(), QStringLiteral("002.0000000"));
}

}  // namespace
