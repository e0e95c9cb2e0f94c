/*
 * Edits the limits, fade settings and descriptions held in the datasets of an interactivity
 * settings command. Loading and saving walk the same row table, which ties each dataset kind to
 * its frame and its tab. Controls the operator changes get an edit mark, and saving writes only
 * groups that contain a marked control, so one input can go to several selected commands without
 * overwriting their other values. The marks must therefore last until all commands are saved;
 * SaveDataset only reads them, and ResetEditState clears them.
 */
#include "editors/InteractivityLimitsCommandEditor.h"

#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Text.h"
#include "editors/LumaVISO_SetModeCommandEditors.h"
#include "ui/QMT_Components.h"
#include "visual/QMT_InteractivityManagementClasses_Dataset.h"
#include "visual_tracks/LumaVISO_InteractivityCommands.h"
#include "visual_tracks/LumaVISO_WebCommands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The edit mark of a control: 1 once the operator changed it, 0 after the pass.
const char* const kEditMark = "EditMark";
// One position is 100 ns, so 1.5 seconds are 15,000,000 positions.
constexpr double kPositionsPerSecond = 10'000'000.0;

// A control that was never marked has no such property; the invalid variant converts to 0, so new
// controls count as unmarked without any setup.
bool IsMarked(const QWidget* W) { return W->property(kEditMark).toInt() == 1; }
void Unmark(QWidget* W) { W->setProperty(kEditMark, 0); }
// Filling the controls from code never has the focus, so it never marks.
void MarkWhenFocused(QWidget* W) {
  // A change made while the control lacks the focus leaves no mark, and a group without a mark is
  // not saved.
  if (W->hasFocus()) W->setProperty(kEditMark, 1);
}

void WatchEdit(TMouseUpDownEdit* E) {
  // The handler is assigned, not connected: giving one of these edits another OnChange would end
  // its marking, and its changes would no longer be saved.
  E->OnChange = [E](QObject*) { MarkWhenFocused(E); };
}
void WatchMemo(QPlainTextEdit* M) {
  QObject::connect(M, &QPlainTextEdit::textChanged, M, [M] { MarkWhenFocused(M); });
}

TMouseUpDownEdit* NewEdit(QWidget* Parent, const char* Name) {
  auto* e = new TMouseUpDownEdit(Parent);
  e->setObjectName(QString::fromLatin1(Name));
  WatchEdit(e);
  return e;
}

QPlainTextEdit* NewMemo(QWidget* Parent, const char* Name) {
  auto* m = new QPlainTextEdit(Parent);
  m->setObjectName(QString::fromLatin1(Name));
  m->setLineWrapMode(QPlainTextEdit::NoWrap);
  m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  WatchMemo(m);
  return m;
}

// "." as decimal separator, whatever the locale; false for anything else.
bool ReadLimit(const QString& Text, float& Value) {
  bool ok = false;
  // QString::toFloat reads in the C locale: " 1.5 " is accepted after trimming, "1,5" is not.
  const float v = Text.trimmed().toFloat(&ok);
  // The finite check is needed because toFloat also accepts texts such as "inf" and "nan". Value
  // is untouched on failure, and SaveDataset relies on that to keep the stored limit.
  if (!ok || !std::isfinite(v)) return false;
  Value = v;
  return true;
}

// The position of a row is also the index of its frame in FFrames. The form's constructor assigns
// its named frame pointers and picks the tab control by these positions, so reordering the table
// means changing the constructor too.
struct TDatasetRow {
  TQMT_InteractivityValueClassType Kind;
  const char* FrameName;
  const char* Page;
};
// In processing order; the pages are those of the object, mask and shader page controls.
constexpr TDatasetRow kRows[TForm_InteractivityLimitsCommandEditor::DatasetCount] = {
    {ivct_Object_RGB, "Frame_InteractivityLimitsSingleDatasetEditor_Object_RGB", "RGB"},
    {ivct_Object_A, "Frame_InteractivityLimitsSingleDatasetEditor_Object_A", "A"},
    {ivct_Object_Position, "Frame_InteractivityLimitsSingleDatasetEditor_Object_Position", "Position"},
    {ivct_Object_Rotation, "Frame_InteractivityLimitsSingleDatasetEditor_Object_Rotation", "Rotation"},
    {ivct_Object_Scaling, "Frame_InteractivityLimitsSingleDatasetEditor_Object_Scaling", "Scaling"},
    {ivct_Mask_Position, "Frame_InteractivityLimitsSingleDatasetEditor_Mask_Position", "Position"},
    {ivct_Mask_Rotation, "Frame_InteractivityLimitsSingleDatasetEditor_Mask_Rotation", "Rotation"},
    {ivct_Mask_Scaling, "Frame_InteractivityLimitsSingleDatasetEditor_Mask_Scaling", "Scaling"},
    {ivct_Shader, "Frame_InteractivityLimitsSingleDatasetEditor_Shader", "Shader"},
};
// Index of the ivct_Shader row in kRows; it has to follow that row if the table changes. It
// decides both where the frame is placed and how its limits are titled.
constexpr int32_t kShaderRow = 8;

}  // namespace

// ---- limit frame ------------------------------------------------------------------------------

TFrame_InteractivityLimitsSingleLimitOfSingleDatasetEditor::TFrame_InteractivityLimitsSingleLimitOfSingleDatasetEditor(
    QWidget* AOwner)
    : QFrame(AOwner) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  GroupBox_Limits = new QGroupBox(this);
  GroupBox_Limits->setObjectName(QStringLiteral("GroupBox_Limits"));
  outer->addWidget(GroupBox_Limits);
  auto* row = new QHBoxLayout(GroupBox_Limits);
  row->addWidget(new QLabel(QStringLiteral("Min:"), GroupBox_Limits));
  MouseUpDownEdit_Min = NewEdit(GroupBox_Limits, "MouseUpDownEdit_Min");
  row->addWidget(MouseUpDownEdit_Min);
  row->addWidget(new QLabel(QStringLiteral("Max:"), GroupBox_Limits));
  MouseUpDownEdit_Max = NewEdit(GroupBox_Limits, "MouseUpDownEdit_Max");
  row->addWidget(MouseUpDownEdit_Max);
  auto* desc = new QLabel(QStringLiteral("Desc:"), GroupBox_Limits);
  desc->setToolTip(QStringLiteral("Description"));
  row->addWidget(desc);
  // Built by hand because NewMemo would force both scroll bars on, and this memo is only two text
  // lines plus 12 pixels high: a line spacing of 15 gives 42.
  scMemo_Description = new QPlainTextEdit(GroupBox_Limits);
  scMemo_Description->setObjectName(QStringLiteral("scMemo_Description"));
  scMemo_Description->setToolTip(QStringLiteral("Description"));
  scMemo_Description->setLineWrapMode(QPlainTextEdit::NoWrap);
  scMemo_Description->setFixedHeight(scMemo_Description->fontMetrics().lineSpacing() * 2 + 12);
  // NewMemo would have done this. Without it, a change to the description alone would not mark the
  // group and would be lost on saving.
  WatchMemo(scMemo_Description);
  row->addWidget(scMemo_Description, 1);
  CheckBox_Selected_Limits = NewAllSelectedBox(GroupBox_Limits, "CheckBox_Selected_Limits");
  row->addWidget(CheckBox_Selected_Limits);
}

// One changed control is enough to have Min, Max and the description written together. The
// selection box is left out, since ticking it alone gives nothing to write.
bool TFrame_InteractivityLimitsSingleLimitOfSingleDatasetEditor::Marked() const {
  return IsMarked(MouseUpDownEdit_Min) || IsMarked(MouseUpDownEdit_Max) || IsMarked(scMemo_Description);
}

// Has to cover the same controls as Marked(); one left out would keep its mark and have the group
// written again on the next save.
void TFrame_InteractivityLimitsSingleLimitOfSingleDatasetEditor::ClearMarks() {
  Unmark(MouseUpDownEdit_Min);
  Unmark(MouseUpDownEdit_Max);
  Unmark(scMemo_Description);
}

// ---- dataset frame ----------------------------------------------------------------------------

TFrame_InteractivityLimitsSingleDatasetEditor::TFrame_InteractivityLimitsSingleDatasetEditor(QWidget* AOwner)
    : QFrame(AOwner) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  ScrollBox_Content = new QScrollArea(this);
  ScrollBox_Content->setObjectName(QStringLiteral("ScrollBox_Content"));
  ScrollBox_Content->setWidgetResizable(true);
  outer->addWidget(ScrollBox_Content);
  // Has no parent until setWidget at the end of the constructor hands it to the scroll area, which
  // then owns it. Its layout has to exist by then.
  FContent = new QWidget();
  FContentLayout = new QVBoxLayout(FContent);

  GroupBox_Settings = new QGroupBox(QStringLiteral("Settings"), FContent);
  GroupBox_Settings->setObjectName(QStringLiteral("GroupBox_Settings"));
  auto* settings = new QHBoxLayout(GroupBox_Settings);
  auto* fields = new QFormLayout();
  ComboBox_Fading = new QComboBox(GroupBox_Settings);
  ComboBox_Fading->setObjectName(QStringLiteral("ComboBox_Fading"));
  // Only the operator's choice marks: activated is not sent for a choice made from code.
  connect(ComboBox_Fading, &QComboBox::activated, ComboBox_Fading,
          [this] { ComboBox_Fading->setProperty(kEditMark, 1); });
  fields->addRow(QStringLiteral("Fading:"), ComboBox_Fading);
  MouseUpDownEdit_Time_FadeIn = NewEdit(GroupBox_Settings, "MouseUpDownEdit_Time_FadeIn");
  fields->addRow(QStringLiteral("Fade-IN:"), MouseUpDownEdit_Time_FadeIn);
  MouseUpDownEdit_Time_FadeOut = NewEdit(GroupBox_Settings, "MouseUpDownEdit_Time_FadeOut");
  fields->addRow(QStringLiteral("Fade-OUT:"), MouseUpDownEdit_Time_FadeOut);
  MouseUpDownEdit_Time_Exists = NewEdit(GroupBox_Settings, "MouseUpDownEdit_Time_Exists");
  fields->addRow(QStringLiteral("Exists:"), MouseUpDownEdit_Time_Exists);
  settings->addLayout(fields);
  scMemo_DatasetDescription = NewMemo(GroupBox_Settings, "scMemo_DatasetDescription");
  settings->addWidget(scMemo_DatasetDescription, 1);
  Checkbox_Selected_BasicSettings = NewAllSelectedBox(GroupBox_Settings, "Checkbox_Selected_BasicSettings");
  settings->addWidget(Checkbox_Selected_BasicSettings, 0, Qt::AlignTop);
  FContentLayout->addWidget(GroupBox_Settings);
  // Must remain the last item, because Initialize inserts one place before the end: with the
  // settings box and this stretch there are 2 items, so the first limit frame goes in at index 1
  // and the next at 2.
  FContentLayout->addStretch(1);
  ScrollBox_Content->setWidget(FContent);
}

// Deletes the limit frames while their parent FContent still exists. Each one leaves its parent as
// it is deleted, so Qt does not delete it a second time.
TFrame_InteractivityLimitsSingleDatasetEditor::~TFrame_InteractivityLimitsSingleDatasetEditor() { Initialize(0, 1); }

// Brings the number of limit frames to Num_Limits, adding or removing at the end and keeping the
// others with their contents. A negative or unchanged number does nothing, so existing titles stay
// as they are even if Alignment differs.
void TFrame_InteractivityLimitsSingleDatasetEditor::Initialize(int32_t Num_Limits, int32_t Alignment) {
  const int32_t count = GetLimits_FrameCount();
  if (Num_Limits < 0 || Num_Limits == count) return;
  while (GetLimits_FrameCount() > Num_Limits) {
    // Deleting the widget also takes it out of the layout; the pointer has to leave the vector as
    // well, or ClearMarks would use a dead frame.
    delete FLimits_Frames.back();
    FLimits_Frames.pop_back();
  }
  for (int32_t j = count; j < Num_Limits; ++j) {
    auto* f = new TFrame_InteractivityLimitsSingleLimitOfSingleDatasetEditor(FContent);
    f->setObjectName(QStringLiteral("Frame_InteractivityLimitsSingleLimitOfSingleDatasetEditor_") + QString::number(j));
    // Limit 6 is titled "Limits[6]" with an Alignment of 1 and "Limits[1.2]" with 4. The split is
    // by four for any Alignment above 1.
    f->GroupBox_Limits->setTitle(Alignment <= 1 ? QStringLiteral("Limits[%1]").arg(j)
                                                : QStringLiteral("Limits[%1.%2]").arg(j / 4).arg(j % 4));
    // Below the frames already there, above the closing stretch.
    FContentLayout->insertWidget(FContentLayout->count() - 1, f);
    FLimits_Frames.push_back(f);
  }
}

TFrame_InteractivityLimitsSingleLimitOfSingleDatasetEditor* TFrame_InteractivityLimitsSingleDatasetEditor::GetLimits_Frame(
    int32_t Index) const {
  // The nullptr matters to SaveDataset, where a command may have more limits than there are
  // frames. LoadDataset needs no check, as it has just matched the count.
  return Index >= 0 && Index < GetLimits_FrameCount() ? FLimits_Frames[size_t(Index)] : nullptr;
}

// The five controls form one group: changing only the fade-in time also writes the fading type,
// the other times and the description.
bool TFrame_InteractivityLimitsSingleDatasetEditor::SettingsMarked() const {
  return IsMarked(ComboBox_Fading) || IsMarked(MouseUpDownEdit_Time_FadeIn) || IsMarked(MouseUpDownEdit_Time_FadeOut) ||
         IsMarked(MouseUpDownEdit_Time_Exists) || IsMarked(scMemo_DatasetDescription);
}

void TFrame_InteractivityLimitsSingleDatasetEditor::ClearMarks() {
  for (QWidget* w : {static_cast<QWidget*>(ComboBox_Fading), static_cast<QWidget*>(MouseUpDownEdit_Time_FadeIn),
                     static_cast<QWidget*>(MouseUpDownEdit_Time_FadeOut), static_cast<QWidget*>(MouseUpDownEdit_Time_Exists),
                     static_cast<QWidget*>(scMemo_DatasetDescription)})
    Unmark(w);
  for (auto* f : FLimits_Frames) f->ClearMarks();
}

// ---- form -------------------------------------------------------------------------------------

TForm_InteractivityLimitsCommandEditor::TForm_InteractivityLimitsCommandEditor(QWidget* AOwner)
    : TForm_CustomSubTrackCommandEditor(AOwner) {
  setObjectName(QStringLiteral("Form_InteractivityLimitsCommandEditor"));
  setWindowTitle(QStringLiteral("Interactivity-limits command Editor"));
  TabSheet_Limits_Object = AddPage("TabSheet_Limits_Object", QStringLiteral("Object"));
  PageControl_Limits_Object = new QTabWidget(TabSheet_Limits_Object);
  PageControl_Limits_Object->setObjectName(QStringLiteral("PageControl_Limits_Object"));
  // This needs AddPage to return a page that already has a layout; the mask and shader pages below
  // depend on it too.
  TabSheet_Limits_Object->layout()->addWidget(PageControl_Limits_Object);
  TabSheet_Limits_Mask = AddPage("TabSheet_Limits_Mask", QStringLiteral("Mask"));
  PageControl_Limits_Mask = new QTabWidget(TabSheet_Limits_Mask);
  PageControl_Limits_Mask->setObjectName(QStringLiteral("PageControl_Limits_Mask"));
  TabSheet_Limits_Mask->layout()->addWidget(PageControl_Limits_Mask);
  TabSheet_Limits_Shader = AddPage("TabSheet_Limits_Shader", QStringLiteral("Shader"));

  for (int32_t r = 0; r < DatasetCount; ++r) {
    auto* frame = new TFrame_InteractivityLimitsSingleDatasetEditor();
    frame->setObjectName(QString::fromLatin1(kRows[r].FrameName));
    // The shader has a single dataset, so its frame sits directly on the page instead of on an
    // inner tab.
    if (r == kShaderRow) {
      frame->setParent(TabSheet_Limits_Shader);
      TabSheet_Limits_Shader->layout()->addWidget(frame);
    } else {
      // Rows 0 to 4 are the object's and 5 to 7 the mask's; row 8 was handled above. A new object
      // row would shift this border.
      QTabWidget* pages = r < 5 ? PageControl_Limits_Object : PageControl_Limits_Mask;
      auto* page = new QWidget();
      auto* l = new QVBoxLayout(page);
      l->setContentsMargins(0, 0, 0, 0);
      l->addWidget(frame);
      pages->addTab(page, QString::fromLatin1(kRows[r].Page));
    }
    FFrames[size_t(r)] = frame;
  }
  // These are second names for the entries of FFrames and own nothing; the frames belong to their
  // Qt parents. The numbers follow the order of kRows.
  Frame_InteractivityLimitsSingleDatasetEditor_Object_RGB = FFrames[0];
  Frame_InteractivityLimitsSingleDatasetEditor_Object_A = FFrames[1];
  Frame_InteractivityLimitsSingleDatasetEditor_Object_Position = FFrames[2];
  Frame_InteractivityLimitsSingleDatasetEditor_Object_Rotation = FFrames[3];
  Frame_InteractivityLimitsSingleDatasetEditor_Object_Scaling = FFrames[4];
  Frame_InteractivityLimitsSingleDatasetEditor_Mask_Position = FFrames[5];
  Frame_InteractivityLimitsSingleDatasetEditor_Mask_Rotation = FFrames[6];
  Frame_InteractivityLimitsSingleDatasetEditor_Mask_Scaling = FFrames[7];
  Frame_InteractivityLimitsSingleDatasetEditor_Shader = FFrames[8];
}

int32_t TForm_InteractivityLimitsCommandEditor::DatasetKind(int32_t Row) {
  return Row >= 0 && Row < DatasetCount ? kRows[Row].Kind : -1;
}

void TForm_InteractivityLimitsCommandEditor::ResetEditState() {
  TForm_CustomSubTrackCommandEditor::ResetEditState();
  // The marks sit in the dataset frames, which pass the call on to their limit frames. A mark left
  // behind would make the next save write an old input into whichever command is then edited.
  for (auto* f : FFrames) f->ClearMarks();
}

// ---- editor -----------------------------------------------------------------------------------

TInteractivityLimitsCommandEditor::TInteractivityLimitsCommandEditor() = default;

TForm_CustomCommandEditor* TInteractivityLimitsCommandEditor::EditorFormClass(QWidget* AOwner) {
  return new TForm_InteractivityLimitsCommandEditor(AOwner);
}

void TInteractivityLimitsCommandEditor::LoadDataset(TFrame_InteractivityLimitsSingleDatasetEditor* Frame,
                                                    const TQMT_InteractivityCommandSettingsDataset& D, int32_t Alignment) {
  TForm_InteractivityLimitsCommandEditor* form = Form();
  // Built at the first load, then reused: every command has the same counts.
  Frame->Initialize(D.LimitsCount(), Alignment);
  for (int32_t i = 0; i < D.LimitsCount(); ++i) {
    auto* f = Frame->GetLimits_Frame(i);
    f->MouseUpDownEdit_Min->SetText(FloatToStrFixed(D.Limit_Min(i), false, 7, false));
    f->MouseUpDownEdit_Max->SetText(FloatToStrFixed(D.Limit_Max(i), false, 7, false));
    const QString desc = D.Limit_Description(i);
    // Setting the text again would reset the cursor, the scroll position and the undo history, so
    // an unchanged description is left alone.
    if (f->scMemo_Description->toPlainText() != desc) f->scMemo_Description->setPlainText(desc);
  }
  // Rounding matters because a float is rarely exact: 0.7 is held as about 0.69999999, which is
  // 6,999,999.88 positions. llround gives 7,000,000, while cutting off would show a time one step
  // short.
  auto time = [form](double S) { return form->PositionToTimeStr(std::llround(S * kPositionsPerSecond)); };
  Frame->MouseUpDownEdit_Time_FadeIn->SetText(time(D.Time_FadeIn()));
  // The control called Exists holds the stay-on time; SaveDataset maps it back the same way.
  Frame->MouseUpDownEdit_Time_Exists->SetText(time(D.Time_StayOn()));
  Frame->MouseUpDownEdit_Time_FadeOut->SetText(time(D.Time_FadeOut()));
  // Filled once per frame. The order is binding: the calculation type is used as the index below,
  // and saving takes index 1 as Linear. Adding items does not send activated, so it leaves no
  // mark.
  if (Frame->ComboBox_Fading->count() == 0) {
    Frame->ComboBox_Fading->addItem(QStringLiteral("Hermite"));
    Frame->ComboBox_Fading->addItem(QStringLiteral("Linear"));
  }
  Frame->ComboBox_Fading->setCurrentIndex(int(D.CalculationType()));
  if (Frame->scMemo_DatasetDescription->toPlainText() != D.DatasetDescription())
    Frame->scMemo_DatasetDescription->setPlainText(D.DatasetDescription());
}

void TInteractivityLimitsCommandEditor::LoadFromCommand() {
  TForm_InteractivityLimitsCommandEditor* form = Form();
  try {
    TCustomSubTrackCommandEditor::LoadFromCommand();
    // A command of another class gives nullptr here, and the dataset frames then keep what they
    // showed before.
    auto* c = form != nullptr ? dynamic_cast<TLumaVISOInteractivitySettingsCommand*>(form->FCommand) : nullptr;
    // A kind the command has no dataset for is skipped. Only the shader row passes an alignment of
    // 4, which titles its limits in groups of four.
    if (c != nullptr)
      for (int32_t r = 0; r < TForm_InteractivityLimitsCommandEditor::DatasetCount; ++r)
        if (const auto* d = c->DataSetOfKind(TForm_InteractivityLimitsCommandEditor::DatasetKind(r)))
          LoadDataset(form->DatasetFrame(r), *d, r == kShaderRow ? 4 : 1);
    if (form != nullptr) {
      // Returns the operator to the tabs that were open at the last SaveToCommand, so stepping
      // through commands does not change the page.
      form->PageControl_Editor->setCurrentIndex(mPageControl_PageIndex_Editor);
      form->PageControl_Limits_Object->setCurrentIndex(mPageControl_PageIndex_PageControl_Limits_Object);
      form->PageControl_Limits_Mask->setCurrentIndex(mPageControl_PageIndex_PageControl_Limits_Mask);
    }
  } catch (const std::exception& e) {
    // The exception ends here. Controls filled before it show the new command, while the remaining
    // ones still show their earlier contents.
    LogEntry(QStringLiteral("Interactivity-limits editor: loading failed: ") + QString::fromUtf8(e.what()));
  }
  // Stands outside the try block so that it also runs after a failed load.
  if (form != nullptr) form->Force_Alles_Anzeigen();
}

// Runs once for each dataset of each saved command. The settings and every limit are separate
// groups, each with its own marks and its own selection box, so a change to one limit leaves the
// settings and the other limits of the command alone.
void TInteractivityLimitsCommandEditor::SaveDataset(TCustomCommand* ACommand, TFrame_InteractivityLimitsSingleDatasetEditor* Frame,
                                                    TQMT_InteractivityCommandSettingsDataset& D) {
  TForm_InteractivityLimitsCommandEditor* form = Form();
  const TCustomCommandClass cls = TLumaVISOInteractivitySettingsCommand::StaticClass();
  // A marked group is written whole, without comparing: the operator chose these values.
  if (Frame->SettingsMarked() && IsCommandAffected(ACommand, Frame->Checkbox_Selected_BasicSettings->isChecked(), cls)) {
    // Stays ahead of the setters, here and in the limits loop, so that the call still finds the
    // command with its old values.
    SomeParameterChanged_Check(ACommand, QString());
    // Index 1 is Linear; anything else, including -1 for no selection, becomes Hermite.
    D.SetCalculationType(Frame->ComboBox_Fading->currentIndex() == 1 ? ivcalcType_Linear : ivcalcType_Hermite);
    auto seconds = [form](const TMouseUpDownEdit* E, float Old) {
      // Starts from the stored time, so a text that cannot be read returns it after a round trip:
      // 2.5 seconds become 25,000,000 positions and then 2.5 again.
      int64_t pos = std::llround(double(Old) * kPositionsPerSecond);
      form->TimeStrToPosition(E->text(), pos);  // an unreadable text keeps the stored time
      return float(double(pos) / kPositionsPerSecond);
    };
    D.SetTime_FadeIn(seconds(Frame->MouseUpDownEdit_Time_FadeIn, D.Time_FadeIn()));
    D.SetTime_StayOn(seconds(Frame->MouseUpDownEdit_Time_Exists, D.Time_StayOn()));
    D.SetTime_FadeOut(seconds(Frame->MouseUpDownEdit_Time_FadeOut, D.Time_FadeOut()));
    D.SetDatasetDescription(Frame->scMemo_DatasetDescription->toPlainText());
  }
  // Counts the limits of the dataset being written, not the frames, which were built for the
  // loaded command. A limit without a frame is skipped.
  for (int32_t i = 0; i < D.LimitsCount(); ++i) {
    auto* f = Frame->GetLimits_Frame(i);
    if (f == nullptr || !f->Marked() || !IsCommandAffected(ACommand, f->CheckBox_Selected_Limits->isChecked(), cls))
      continue;
    SomeParameterChanged_Check(ACommand, QString());
    // Both texts are read before anything is written; a text that is no number keeps the
    // stored value, so every selected command gets the same result.
    float lo = D.Limit_Min(i), hi = D.Limit_Max(i);
    for (auto [edit, value, name] : {std::tuple{f->MouseUpDownEdit_Min, &lo, "Min"}, std::tuple{f->MouseUpDownEdit_Max, &hi, "Max"}})
      if (!ReadLimit(edit->text(), *value))
        LogEntry(QStringLiteral("Interactivity-limits editor: ") + f->GroupBox_Limits->title() + QLatin1Char(' ') +
                 QString::fromLatin1(name) + QStringLiteral(" \"") + edit->text() +
                 QStringLiteral("\" is no number, the stored value stays"));
    D.SetLimit_Min(i, lo);
    D.SetLimit_Max(i, hi);
    // Written even when a number could not be read, since the description does not depend on the
    // two limits.
    D.SetLimit_Description(i, f->scMemo_Description->toPlainText());
  }
}

// The base class saves its part first. A command of another class gets only that part, though the
// open tabs are still remembered. The web update comes after all rows, so a call requests it at
// most once, however many datasets changed.
void TInteractivityLimitsCommandEditor::SaveToCommand(TCustomCommand* ACommand) {
  TCustomSubTrackCommandEditor::SaveToCommand(ACommand);
  TForm_InteractivityLimitsCommandEditor* form = Form();
  if (form == nullptr) return;
  if (auto* c = dynamic_cast<TLumaVISOInteractivitySettingsCommand*>(ACommand))
    for (int32_t r = 0; r < TForm_InteractivityLimitsCommandEditor::DatasetCount; ++r)
      if (auto* d = c->DataSetOfKind(TForm_InteractivityLimitsCommandEditor::DatasetKind(r)))
        SaveDataset(ACommand, form->DatasetFrame(r), *d);
  // LoadFromCommand sets these three indexes again. Without a form the method has already
  // returned, and the remembered tabs stay as they were.
  mPageControl_PageIndex_Editor = form->PageControl_Editor->currentIndex();
  mPageControl_PageIndex_PageControl_Limits_Object = form->PageControl_Limits_Object->currentIndex();
  mPageControl_PageIndex_PageControl_Limits_Mask = form->PageControl_Limits_Mask->currentIndex();
  // Web remote clients fetch the new limits.
  if (FSomeParameterChanged) VisualTracksWebCommands().ForceUpdate();
}
