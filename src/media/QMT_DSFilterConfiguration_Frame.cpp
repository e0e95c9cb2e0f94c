/*
 * Lets the operator choose a device or filter for one configuration, then its output pad, media
 * format, sizes and frame time. Assign is the hub: it selects the category, fills the filter list,
 * finds the configured entry and goes on to FillFormats, which ends in RefreshStreamConfig. The
 * click handlers compare the pick with the configuration, write a changed value and enter this
 * chain at the step the change affects. Two flags common to all frames keep a fill from being
 * taken for a choice. The configuration is held by a bare pointer, so it must outlive its
 * assignment here.
 */
#include "media/QMT_DSFilterConfiguration_Frame.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"

#include "media/QMT_ElementSettings_Dialog.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_DevEnum.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_FilterConfiguration.h"
#include "ui/QMT_Components.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Shared by every frame: filling the lists is never a choice, and a refresh of the stream
// configuration never writes back.
bool g_Refreshing = false;
bool g_RefreshingStreamConfig = false;

// Holds a flag up for the length of a scope, so that each return path lowers it. The destructor
// writes false and not the earlier value, so the flag has to be tested before a TFlag is placed on
// it; a nested one would lower it too early.
struct TFlag {
  bool& Flag;
  explicit TFlag(bool& F) : Flag(F) { Flag = true; }
  ~TFlag() { Flag = false; }
};

QString SizeText(int32_t X, int32_t Y) { return QString::number(X) + QLatin1Char('x') + QString::number(Y); }

// No selection counts as -1, the same number that the "None (-1)" lines carry.
int32_t Number(const QComboBox* C) { return C->currentIndex() < 0 ? -1 : C->currentData().toInt(); }

// findData gives -1 for a number that is not in the list, and that index clears the selection.
void SelectNumber(QComboBox* C, int32_t N) { C->setCurrentIndex(C->findData(N)); }

TMouseUpDownEdit* AddEdit(QHBoxLayout* Row) {
  auto* e = new TMouseUpDownEdit;
  e->AllowNegative = false;
  e->setMaximumWidth(70);
  Row->addWidget(e);
  return e;
}

// A group of one or two edits with its "Min:" and "Max:" labels.
QGroupBox* AddConfigGroup(QVBoxLayout* Into, const QString& Title, TMouseUpDownEdit*& A, TMouseUpDownEdit** B,
                          QLabel*& Min, QLabel*& Max, const QString& Initial, const QString& Unit) {
  auto* g = new QGroupBox(Title);
  auto* grid = new QGridLayout(g);
  auto* row = new QHBoxLayout;
  A = AddEdit(row);
  // B is null for a group with a single value, such as the frame time; otherwise a second edit
  // follows after an "x".
  if (B) {
    row->addWidget(new QLabel(QStringLiteral("x")));
    *B = AddEdit(row);
  }
  if (!Unit.isEmpty()) row->addWidget(new QLabel(Unit));
  grid->addWidget(new QLabel(QStringLiteral("Set to:")), 0, 0);
  grid->addLayout(row, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Min:")), 1, 0);
  // Both labels start with Initial and get their real limits in RefreshStreamConfig.
  grid->addWidget(Min = new QLabel(Initial), 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Max:")), 2, 0);
  grid->addWidget(Max = new QLabel(Initial), 2, 1);
  Into->addWidget(g);
  return g;
}

// The caller gets the group for hiding and the list for filling; the layouts make both children of
// the frame.
QGroupBox* AddListGroup(QVBoxLayout* Into, const QString& Title, QComboBox*& List) {
  auto* g = new QGroupBox(Title);
  (new QVBoxLayout(g))->addWidget(List = new QComboBox);
  Into->addWidget(g);
  return g;
}

}  // namespace

TFrame_QMT_DSFilterConfiguration::TFrame_QMT_DSFilterConfiguration(QWidget* Parent) : QWidget(Parent) {
  auto* v = new QVBoxLayout(this);
  GroupBox_Filter = new QGroupBox(QStringLiteral("Filter"));
  auto* row = new QHBoxLayout(GroupBox_Filter);
  CheckBox_Selected_Configuration = new QCheckBox(QStringLiteral(" "));
  CheckBox_Selected_Configuration->setToolTip(QStringLiteral("Change this configuration! for all selected commands"));
  row->addWidget(CheckBox_Selected_Configuration);
  row->addWidget(Button_ClearFilter = new QPushButton(QStringLiteral("C")));
  row->addWidget(ComboBox_Filter = new QComboBox, 1);
  ComboBox_Filter->setEditable(false);
  Button_CodecConfigDialog_Capture = new QPushButton(QStringLiteral("S"));
  Button_CodecConfigDialog_Capture->setToolTip(
      QStringLiteral("Display Decoder configuration dialog (To change PC-GLOBAL codec settings)"));
  Button_CodecConfigDialog_Capture->setEnabled(false);  // until a filter with settings is chosen
  row->addWidget(Button_CodecConfigDialog_Capture);
  v->addWidget(GroupBox_Filter);
  GroupBox_PreferredVideoInputPin = AddListGroup(v, QStringLiteral("Video Input Pin"), ComboBox_PreferredVideoInputPin);
  GroupBox_PreferredVideoOutputPin = AddListGroup(v, QStringLiteral("Video Output Pin"), ComboBox_PreferredVideoOutputPin);
  GroupBox_PreferredVideoOutputPin_Mediaformat = AddListGroup(v, QStringLiteral("Video Output Pin Mediaformat"),
                                                             ComboBox_PreferredVideoOutPin_MediaFormatIndex);
  GroupBox_PreferredVideoOutputPin_StreamConfig = new QGroupBox(QStringLiteral("Configuration"));
  auto* config = new QVBoxLayout(GroupBox_PreferredVideoOutputPin_StreamConfig);
  AddConfigGroup(config, QStringLiteral("Input size"), MouseUpDownEdit_VideoOutput_StreamConfig_InputSizeX,
                 &MouseUpDownEdit_VideoOutput_StreamConfig_InputSizeY, Label_VideoOutput_StreamConfig_InputSizeMin,
                 Label_VideoOutput_StreamConfig_InputSizeMax, QStringLiteral("0x0"), QString());
  AddConfigGroup(config, QStringLiteral("Output size"), MouseUpDownEdit_VideoOutput_StreamConfig_OutputSizeX,
                 &MouseUpDownEdit_VideoOutput_StreamConfig_OutputSizeY, Label_VideoOutput_StreamConfig_OutputSizeMin,
                 Label_VideoOutput_StreamConfig_OutputSizeMax, QStringLiteral("0x0"), QString());
  AddConfigGroup(config, QStringLiteral("Framespeed"), MouseUpDownEdit_VideoOutput_StreamConfig_FrameSpeed, nullptr,
                 Label_VideoOutput_StreamConfig_FrameSpeedMin, Label_VideoOutput_StreamConfig_FrameSpeedMax,
                 QStringLiteral("0"), QStringLiteral("ms"));
  v->addWidget(GroupBox_PreferredVideoOutputPin_StreamConfig);
  v->addStretch(1);
  // Edits() can be used from here on, because the groups above have created the five edits. The
  // handlers capture this frame, so the destructor takes them off again.
  for (TMouseUpDownEdit* e : Edits())
    e->OnExit = [this](QObject* Sender) { MouseUpDownEdit_VideoOutput_StreamConfig_Exit(Sender); };
  // These connections use activated, which comes from the user's picks; the selections that Assign
  // makes in code do not raise it.
  connect(ComboBox_Filter, &QComboBox::activated, this, [this] { ComboBox_FilterClick(); });
  connect(ComboBox_PreferredVideoInputPin, &QComboBox::activated, this, [this] {
    if (!FAssigned_Configuration || g_Refreshing) return;
    const int32_t n = Number(ComboBox_PreferredVideoInputPin);
    if (n != FAssigned_Configuration->PinIndex_PreferredVideoIn()) FAssigned_Configuration->SetPinIndex_PreferredVideoIn(n);
  });
  connect(ComboBox_PreferredVideoOutputPin, &QComboBox::activated, this, [this] { ComboBox_PreferredVideoOutputPinClick(); });
  connect(ComboBox_PreferredVideoOutPin_MediaFormatIndex, &QComboBox::activated, this,
          [this] { ComboBox_PreferredVideoOutPin_MediaFormatIndexClick(); });
  connect(Button_ClearFilter, &QPushButton::clicked, this, [this] { Button_ClearFilterClick(); });
  connect(Button_CodecConfigDialog_Capture, &QPushButton::clicked, this, [this] { OpenFilterSettings(); });
  // Starts without a configuration: empty lists, hidden dependent groups and the settings button
  // off.
  Assign(nullptr, true);
}

TFrame_QMT_DSFilterConfiguration::~TFrame_QMT_DSFilterConfiguration() {
  // Closing the window takes the focus from an edit after this frame's part is gone.
  for (TMouseUpDownEdit* e : Edits()) e->OnExit = nullptr;
  FAssigned_Configuration = nullptr;
}

// Assigning the same configuration again keeps the filled lists as long as its category and filter
// index are those last shown.
void TFrame_QMT_DSFilterConfiguration::SetAssigned_Configuration(TQMT_DShowFilterConfiguration* Config) { Assign(Config, false); }

// Refills even when the configuration looks unchanged, for differences that the two remembered
// indices do not reveal, such as a new filter name under the same index.
void TFrame_QMT_DSFilterConfiguration::Update_Assigned_Configuration(TQMT_DShowFilterConfiguration* Config) {
  Assign(Config, true);
}

std::array<TMouseUpDownEdit*, 5> TFrame_QMT_DSFilterConfiguration::Edits() const {
  return {MouseUpDownEdit_VideoOutput_StreamConfig_InputSizeX, MouseUpDownEdit_VideoOutput_StreamConfig_InputSizeY,
          MouseUpDownEdit_VideoOutput_StreamConfig_OutputSizeX, MouseUpDownEdit_VideoOutput_StreamConfig_OutputSizeY,
          MouseUpDownEdit_VideoOutput_StreamConfig_FrameSpeed};
}

// The pointer is borrowed from the entry, which holds the device, so use it at once and do not
// keep it across a change of category. Null can mean no configuration, no enumerator yet or no
// entry at the configured index.
GstDevice* TFrame_QMT_DSFilterConfiguration::CurrentDevice() const {
  if (!FAssigned_Configuration || !DevEnum) return nullptr;
  const TSysDevEnumEntry* e = DevEnum->Entry(FAssigned_Configuration->FilterIndex());
  return e ? e->Device.get() : nullptr;
}

// Shows Config, or empties the frame when it is null. The lists are cleared and filled again from
// the category down, and an early return leaves the lower groups hidden, so pins and formats
// appear only for an entry that was found.
void TFrame_QMT_DSFilterConfiguration::Assign(TQMT_DShowFilterConfiguration* Config, bool Force) {
  // A call made while any frame is refreshing is dropped, and this frame then keeps its former
  // configuration.
  if (g_Refreshing) return;
  TFlag refreshing(g_Refreshing);
  if (!Force && Config && Config == FAssigned_Configuration && Config->CategoryIndex() == FLastCategoryIndex &&
      Config->FilterIndex() == FLastFilterIntex && ComboBox_Filter->count() > 0)
    return;
  FAssigned_Configuration = Config;
  // -2 differs from -1, the index for nothing chosen, so the remembered pair cannot be mistaken
  // for a configuration without a filter.
  FLastCategoryIndex = FLastFilterIntex = -2;
  for (QComboBox* c : {ComboBox_Filter, ComboBox_PreferredVideoInputPin, ComboBox_PreferredVideoOutputPin,
                       ComboBox_PreferredVideoOutPin_MediaFormatIndex})
    c->clear();
  GroupBox_PreferredVideoInputPin->setVisible(false);
  GroupBox_PreferredVideoOutputPin->setVisible(false);
  GroupBox_PreferredVideoOutputPin_Mediaformat->setVisible(false);
  GroupBox_PreferredVideoOutputPin_StreamConfig->setVisible(false);
  // Runs on each way out from here on, so the button also follows an early return. It is declared
  // after refreshing and therefore destroyed first: OnSettingsOffered is called while g_Refreshing
  // is still up, and an Assign made from that callback does nothing.
  struct TButtonUpdate {
    TFrame_QMT_DSFilterConfiguration* F;
    ~TButtonUpdate() { F->UpdateSettingsButton(); }
  } button{this};
  if (!Config) return;
  FLastCategoryIndex = Config->CategoryIndex();
  FLastFilterIntex = Config->FilterIndex();
  // The placeholder is seen while no line is selected. A configuration whose name is set but not
  // found among the entries therefore shows that name as missing instead of a blank list.
  ComboBox_Filter->setPlaceholderText(Config->FilterName().isEmpty()
                                          ? QStringLiteral("select filter...")
                                          : QStringLiteral("DEVICE NOT FOUND: ") + Config->FilterName());
  // The capture devices unless the configuration names another category (by class ID, else by
  // its index, as a choice in the codec lists stores it).
  TGUID category = Config->CategoryCLSID();
  if (category == TGUID{}) category = TSysDevEnum::CategoryGUID(Config->CategoryIndex());
  if (category == TGUID{}) category = MediaCategories::CLSID_VideoInputDeviceCategory;
  // The enumerator is made on first use and afterwards only switched, so its entries belong to the
  // category of the configuration shown last.
  if (!DevEnum) DevEnum = std::make_unique<TSysDevEnum>(category);
  else DevEnum->SelectGUIDCategory(category);
  TIndexedStrings filters;
  // Among all filters only the picture deinterlacers and converters can stand after a decoder.
  TGlobal_streamingMEDIAObjectsManager* cat = GlobalStreamingMediaObjectsManager();
  if (category == MediaCategories::CLSID_LegacyAmFilterCategory && cat)
    cat->AddUncompressedVideoInOutFiltersToStrings(*DevEnum, filters);
  else
    AddDevEnumFiltersToStrings(*DevEnum, filters);
  for (const auto& [text, number] : filters) ComboBox_Filter->addItem(text, number);
  // An empty name counts as nothing chosen, whatever index is stored. Otherwise the entry is
  // searched for in the present enumeration, and a negative result leaves the list without a
  // selection.
  const int32_t index = Config->FilterName().isEmpty() ? -1 : FindFilterConfigurationIndex(*DevEnum, *Config);
  SelectNumber(ComboBox_Filter, index);
  if (index < 0) return;
  // A device has one output pad and takes nothing in.
  ComboBox_PreferredVideoInputPin->addItem(QStringLiteral("None (-1)"), -1);
  ComboBox_PreferredVideoOutputPin->addItem(QStringLiteral("None (-1)"), -1);
  ComboBox_PreferredVideoOutputPin->addItem(QStringLiteral("0.  src"), 0);
  SelectNumber(ComboBox_PreferredVideoInputPin, Config->PinIndex_PreferredVideoIn());
  SelectNumber(ComboBox_PreferredVideoOutputPin, Config->PinIndex_PreferredVideoOut());
  GroupBox_PreferredVideoOutputPin->setVisible(true);
  FillFormats();
}

QString TFrame_QMT_DSFilterConfiguration::SettingsFactory() const {
  if (!FAssigned_Configuration || !DevEnum || FAssigned_Configuration->FilterName().isEmpty()) return QString();
  // The bare pointer is good for this call only, as the holder returned by GetBaseFilter may be
  // gone when the statement ends. An empty result means that there are no settings to offer.
  return FactoryOfferingSettings(DevEnum->GetBaseFilter(FindFilterConfigurationIndex(*DevEnum, *FAssigned_Configuration)).get());
}

void TFrame_QMT_DSFilterConfiguration::UpdateSettingsButton() {
  const bool offers = !SettingsFactory().isEmpty();
  Button_CodecConfigDialog_Capture->setEnabled(offers);
  if (OnSettingsOffered) OnSettingsOffered(offers);
}

// Returns true only when the dialog call reported success, and OnFilterSettingsAccepted has then
// already run.
bool TFrame_QMT_DSFilterConfiguration::OpenFilterSettings() {
  const QString factory = SettingsFactory();
  if (factory.isEmpty()) return false;
  // SettingsFactory returns a name only when a configuration is assigned, so the pointer needs no
  // second test.
  const TQMT_DShowFilterConfiguration& c = *FAssigned_Configuration;
  // The || binds tighter than the ?:, so the plain name is the title when SettingsTitledByName is
  // set or when there is no description.
  const QString title = SettingsTitledByName || c.FilterNameDescr().isEmpty() ? c.FilterName() : c.FilterNameDescr();
  if (!ExecuteCatalogueElementSettings(factory, title, window())) return false;
  if (OnFilterSettingsAccepted) OnFilterSettingsAccepted();
  return true;
}

// Needs an assigned configuration, which is read below without a test; the callers check for it.
// The index of a caps structure serves as line number, item data and stored format index at once,
// so skipping or sorting structures must not change these numbers.
void TFrame_QMT_DSFilterConfiguration::FillFormats() {
  ComboBox_PreferredVideoOutPin_MediaFormatIndex->clear();
  if (GstDevice* d = CurrentDevice()) {
    // gst_device_get_caps hands over a reference, and Adopt takes it without adding another, so it
    // is released at the end of the block.
    const gstown::TCaps caps(gstown::Adopt, gst_device_get_caps(d));
    for (guint i = 0; caps && i < gst_caps_get_size(caps.get()); ++i) {
      const GstStructure* s = gst_caps_get_structure(caps.get(), i);
      const gchar* format = gst_structure_get_string(s, "format");
      // gst_structure_get_int leaves its target alone when the field is missing or holds a range
      // or list, hence the zeros. Structure 2 with format YUY2 and a fixed size reads "2.
      // video/x-raw YUY2 640x480"; with size ranges it ends in "0x0".
      gint w = 0, h = 0;
      gst_structure_get_int(s, "width", &w);
      gst_structure_get_int(s, "height", &h);
      ComboBox_PreferredVideoOutPin_MediaFormatIndex->addItem(
          QString::number(i) + QStringLiteral(".  ") + QString::fromUtf8(gst_structure_get_name(s)) +
              (format ? QLatin1Char(' ') + QString::fromUtf8(format) : QString()) + QLatin1Char(' ') + SizeText(w, h),
          int(i));
    }
  }
  // A stored index that this device does not offer leaves the list without a selection; the stored
  // value itself is not changed here.
  SelectNumber(ComboBox_PreferredVideoOutPin_MediaFormatIndex, FAssigned_Configuration->MediaFormatIndex_PreferredVideoOut());
  GroupBox_PreferredVideoOutputPin_Mediaformat->setVisible(ComboBox_PreferredVideoOutPin_MediaFormatIndex->count() > 0);
  RefreshStreamConfig();
}

void TFrame_QMT_DSFilterConfiguration::RefreshStreamConfig() {
  if (g_RefreshingStreamConfig || !FAssigned_Configuration) return;
  TFlag refreshing(g_RefreshingStreamConfig);
  // Starts from default limits, so that without a device or a valid format no limits of an earlier
  // one remain, neither for the labels nor for the clamp in the exit handler.
  VideoOutStreamConfigCaps = TVideoStreamConfigCaps{};
  const int32_t format = FAssigned_Configuration->MediaFormatIndex_PreferredVideoOut();
  if (GstDevice* d = CurrentDevice()) {
    const gstown::TCaps caps(gstown::Adopt, gst_device_get_caps(d));
    if (caps && format >= 0 && guint(format) < gst_caps_get_size(caps.get()))
      VideoOutStreamConfigCaps = VideoCapsOfStructure(gst_caps_get_structure(caps.get(), guint(format)));
  }
  const TVideoStreamConfigCaps& c = VideoOutStreamConfigCaps;
  // One positive size among the eight is enough to show the group; a frame interval alone is not.
  GroupBox_PreferredVideoOutputPin_StreamConfig->setVisible(
      std::max({c.MinCroppingSizeX, c.MinCroppingSizeY, c.MaxCroppingSizeX, c.MaxCroppingSizeY, c.MinOutputSizeX,
                c.MinOutputSizeY, c.MaxOutputSizeX, c.MaxOutputSizeY}) > 0);
  Label_VideoOutput_StreamConfig_InputSizeMin->setText(SizeText(c.MinCroppingSizeX, c.MinCroppingSizeY));
  Label_VideoOutput_StreamConfig_InputSizeMax->setText(SizeText(c.MaxCroppingSizeX, c.MaxCroppingSizeY));
  Label_VideoOutput_StreamConfig_OutputSizeMin->setText(SizeText(c.MinOutputSizeX, c.MinOutputSizeY));
  Label_VideoOutput_StreamConfig_OutputSizeMax->setText(SizeText(c.MaxOutputSizeX, c.MaxOutputSizeY));
  // 10000 interval units make one millisecond, so a unit is 100 ns. The integer division drops the
  // rest: 333333 is shown as 33.
  Label_VideoOutput_StreamConfig_FrameSpeedMin->setText(QString::number(c.MinFrameInterval / 10000));
  Label_VideoOutput_StreamConfig_FrameSpeedMax->setText(QString::number(c.MaxFrameInterval / 10000));
  TQMT_DShowFilterConfiguration& cfg = *FAssigned_Configuration;
  // Has to come before the values are read for display, so that the edits show what the
  // configuration holds after the clamp.
  ClampPreferredVideoOutFormatToCaps(cfg, c);
  const std::pair<TMouseUpDownEdit*, int32_t> shown[] = {
      {MouseUpDownEdit_VideoOutput_StreamConfig_InputSizeX, cfg.MediaFormatPreferredVideoOut_SourceX()},
      {MouseUpDownEdit_VideoOutput_StreamConfig_InputSizeY, cfg.MediaFormatPreferredVideoOut_SourceY()},
      {MouseUpDownEdit_VideoOutput_StreamConfig_OutputSizeX, cfg.MediaFormatPreferredVideoOut_DestX()},
      {MouseUpDownEdit_VideoOutput_StreamConfig_OutputSizeY, cfg.MediaFormatPreferredVideoOut_DestY()},
      {MouseUpDownEdit_VideoOutput_StreamConfig_FrameSpeed, cfg.MediaFormatPreferredVideoOut_Frametime() / 10000}};
  // The edit that has the focus keeps its text, so a refresh does not overwrite what is being
  // typed.
  for (const auto& [edit, value] : shown)
    if (!edit->hasFocus()) edit->SetText(QString::number(value));
}

void TFrame_QMT_DSFilterConfiguration::ComboBox_FilterClick() {
  if (!FAssigned_Configuration || g_Refreshing || !DevEnum) return;
  const int32_t n = Number(ComboBox_Filter);
  if (n == FAssigned_Configuration->FilterIndex()) return;
  TQMT_DShowFilterConfiguration& c = *FAssigned_Configuration;
  c.BeginUpdate();
  // An index that the enumerator does not know, such as -1, clears the four fields together, so no
  // name or class ID of the former device stays behind.
  if (DevEnum->ValidIndex(n)) {
    c.SetFilterIndex(n);
    c.SetFilterCLSID(DevEnum->FilterCLSID(n));
    c.SetFilterName(DevEnum->FilterFriendlyName(n));
    c.SetFilterNameDescr(ComboBox_Filter->currentText());
  } else {
    c.SetFilterIndex(-1);
    c.SetFilterCLSID(TGUID{});
    c.SetFilterName(QString());
    c.SetFilterNameDescr(QString());
  }
  c.EndUpdate();
  // Pins, formats and limits depend on the device, so the whole chain runs again.
  Assign(&c, true);
}

void TFrame_QMT_DSFilterConfiguration::ComboBox_PreferredVideoOutputPinClick() {
  if (!FAssigned_Configuration || g_Refreshing) return;
  const int32_t n = Number(ComboBox_PreferredVideoOutputPin);
  if (n == FAssigned_Configuration->PinIndex_PreferredVideoOut()) return;
  FAssigned_Configuration->SetPinIndex_PreferredVideoOut(n);
  // Lists the formats anew and goes on to the limits from there.
  FillFormats();
}

void TFrame_QMT_DSFilterConfiguration::ComboBox_PreferredVideoOutPin_MediaFormatIndexClick() {
  if (!FAssigned_Configuration || g_Refreshing) return;
  const int32_t n = Number(ComboBox_PreferredVideoOutPin_MediaFormatIndex);
  if (n == FAssigned_Configuration->MediaFormatIndex_PreferredVideoOut()) return;
  FAssigned_Configuration->SetMediaFormatIndex_PreferredVideoOut(n);
  // The format decides only the limits and the values in the edits, so the lists above are left as
  // they are.
  RefreshStreamConfig();
}

void TFrame_QMT_DSFilterConfiguration::Button_ClearFilterClick() {
  if (!FAssigned_Configuration || g_Refreshing || !DevEnum) return;
  ComboBox_Filter->setCurrentIndex(-1);
  TQMT_DShowFilterConfiguration& c = *FAssigned_Configuration;
  c.BeginUpdate();
  c.SetFilterIndex(-1);
  c.SetFilterNameDescr(QString());
  c.SetFilterName(QString());
  c.EndUpdate();
  // Forced, because the index can already be -1 while a name is still stored. An unforced call
  // would then see no difference and leave the "DEVICE NOT FOUND" text standing.
  Assign(&c, true);
}

void TFrame_QMT_DSFilterConfiguration::MouseUpDownEdit_VideoOutput_StreamConfig_Exit(QObject* Sender) {
  if (!FAssigned_Configuration || g_Refreshing) return;
  // Return or the end of a drag, never a plain loss of focus: the edit still has the focus.
  auto* edit = qobject_cast<TMouseUpDownEdit*>(Sender);
  const std::array<TMouseUpDownEdit*, 5> edits = Edits();
  // The sender must be one of this frame's five edits and still have the focus; anything else is
  // ignored.
  if (!edit || !edit->hasFocus() || std::find(edits.begin(), edits.end(), edit) == edits.end()) return;
  // Text that is not a whole number, an empty one included, reads as 0.
  const auto value = [](TMouseUpDownEdit* E) { return E->text().trimmed().toInt(); };
  const int32_t sx = value(MouseUpDownEdit_VideoOutput_StreamConfig_InputSizeX);
  const int32_t sy = value(MouseUpDownEdit_VideoOutput_StreamConfig_InputSizeY);
  const int32_t dx = value(MouseUpDownEdit_VideoOutput_StreamConfig_OutputSizeX);
  const int32_t dy = value(MouseUpDownEdit_VideoOutput_StreamConfig_OutputSizeY);
  // Turns milliseconds back into the stored unit: 40 becomes 400000.
  const int32_t ft = value(MouseUpDownEdit_VideoOutput_StreamConfig_FrameSpeed) * 10000;
  TQMT_DShowFilterConfiguration& c = *FAssigned_Configuration;
  // The five values are compared and written as one set, whichever edit was finished, so leaving
  // them unchanged causes no write.
  if (sx == c.MediaFormatPreferredVideoOut_SourceX() && sy == c.MediaFormatPreferredVideoOut_SourceY() &&
      dx == c.MediaFormatPreferredVideoOut_DestX() && dy == c.MediaFormatPreferredVideoOut_DestY() &&
      ft == c.MediaFormatPreferredVideoOut_Frametime())
    return;
  c.SetMediaFormatPreferredVideoOut_SourceX(sx);
  c.SetMediaFormatPreferredVideoOut_SourceY(sy);
  c.SetMediaFormatPreferredVideoOut_DestX(dx);
  c.SetMediaFormatPreferredVideoOut_DestY(dy);
  c.SetMediaFormatPreferredVideoOut_Frametime(ft);
  // Comes after the setters, which are given the values as typed. The limits are those
  // RefreshStreamConfig last worked out for the chosen format.
  ClampPreferredVideoOutFormatToCaps(c, VideoOutStreamConfigCaps);
}
