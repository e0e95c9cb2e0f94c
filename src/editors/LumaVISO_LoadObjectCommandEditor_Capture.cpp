// The load-object editor's live capture: the source type, the engine, the Media Foundation
// capture device with its stream configuration from the media catalogue's device list, and the
// capture, crossbar and additional-filter frames of the other engine; the "Codecs" page.

#include "editors/LumaVISO_LoadObjectCommandEditor.h"

#include "core/Globale_Definitionen_Text.h"
#include "editors/LumaVISO_SetModeCommandEditors.h"
#include "media/QMT_DSFilterConfiguration_FileSource_Frame.h"
#include "media/QMT_DSFilterConfiguration_Frame.h"
#include "media/QMT_DirectShowFilterConfigurator_Dialog.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_DevEnum.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Informator.h"
#include "playback/GlobalMedia_Manager_Interfaces.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The configuration list as the stored settings select from it.
class TComboChoice final : public IQMT_ChoiceList {
 public:
  // Adapter over a combo box for SelectStreamConfigurationInList. It keeps only a borrowed
  // pointer, so the combo box has to outlive it; ShowCaptureDevice creates it on the stack for a
  // single call.
  explicit TComboChoice(QComboBox* Combo) : FCombo(Combo) {}
  int32_t Count() const override { return FCombo->count(); }
  // Signals are blocked while the entry is set, so that showing a stored choice is not reported as
  // a change. An Index of -1 leaves the combo box without a current entry.
  void Select(int32_t Index) override {
    const QSignalBlocker block(FCombo);
    FCombo->setCurrentIndex(Index);
  }

 private:
  QComboBox* FCombo;
};

// Puts a stream configuration back to "none chosen": -1 in all three indexes and no description.
// The handlers call it when the device changes or is cleared, so that a configuration picked on
// one device never stays stored beside another.
void ResetConfiguration(TMediaFoundationStreamConfigurationStored& C) {
  C.ArrayIndex = C.StreamIndex = C.MediaTypeIndex = -1;
  C.Description.clear();
}

const QString kCodecHint = QStringLiteral("Display Decoder configuration dialog (To change PC-GLOBAL codec settings)");

// A page of the media settings at the end of the list, laid out top to bottom.
QWidget* AddSettingsPage(QTabWidget* Tabs, const char* Name, const QString& Caption) {
  // Created without a parent; addTab below hands the page to the tab widget, which then owns it.
  auto* p = new QWidget();
  p->setObjectName(QString::fromLatin1(Name));
  // The layout installs itself on the page. Callers cast page->layout() back to QVBoxLayout to
  // append a stretch, so a different layout type here would break those casts.
  new QVBoxLayout(p);
  Tabs->addTab(p, Caption);
  return p;
}
// An existing page moved to the end of the list under Caption.
void MoveToEnd(QTabWidget* Tabs, QWidget* Page, const QString& Caption) {
  // removeTab takes the page out without deleting it, so the same widget with its children can be
  // appended again under the new caption.
  Tabs->removeTab(Tabs->indexOf(Page));
  Tabs->addTab(Page, Caption);
}

// Which selects the filter role: 0 is the capture device, 1 the crossbar, any other value the
// additional filter. CaptureCategory uses the same numbering, and AssignCaptureFilterCategories
// pairs the two by it, so both must change together.
TQMT_DShowFilterConfiguration* CaptureConfig(TQMT_StreamingMediaDataObject& M, int32_t Which) {
  return Which == 0 ? M.CaptureDeviceConfig() : Which == 1 ? M.CrossbarConfig() : M.AdditionalVideoFilterConfig();
}
const TGUID& CaptureCategory(int32_t Which) {
  return Which == 0 ? MediaCategories::CLSID_VideoInputDeviceCategory
         : Which == 1 ? MediaCategories::AM_KSCATEGORY_CROSSBAR
                      : MediaCategories::CLSID_LegacyAmFilterCategory;
}

}  // namespace

// Builds the capture controls and arranges the tabs behind the existing ones. The pages used here,
// the tab control and CheckBox_UseReferenceClock must already exist. ConnectCaptureHandlers uses
// widgets created here, so it has to run afterwards.
void TForm_LumaVISOObjectLoadObjectCommandEditor::CreateCaptureControls() {
  QWidget* p = TabSheet_streamingMEDIA_Capture;
  auto* g = new QGroupBox(QStringLiteral("Capture device"), p);
  g->setObjectName(QStringLiteral("GroupBox_MediaFoundation_CaptureDevice"));
  auto* f = new QFormLayout(g);
  auto* row = new QWidget(g);
  auto* rl = new QHBoxLayout(row);
  rl->setContentsMargins(0, 0, 0, 0);
  ComboBox_MediaFoundation_CaptureDevice = new QComboBox(row);
  ComboBox_MediaFoundation_CaptureDevice->setObjectName(QStringLiteral("ComboBox_MediaFoundation_CaptureDevice"));
  Button_Capture_MediaFoundation_ClearFilter = new QPushButton(QStringLiteral("C"), row);
  Button_Capture_MediaFoundation_ClearFilter->setObjectName(QStringLiteral("Button_Capture_MediaFoundation_ClearFilter"));
  // The stretch factor of 1 gives the device list the spare width of the row; the small buttons
  // keep their own size.
  rl->addWidget(ComboBox_MediaFoundation_CaptureDevice, 1);
  rl->addWidget(Button_Capture_MediaFoundation_ClearFilter);
  f->addRow(QStringLiteral("Device:"), row);
  ComboBox_MediaFoundation_CaptureDevice_Configuration = new QComboBox(g);
  ComboBox_MediaFoundation_CaptureDevice_Configuration->setObjectName(
      QStringLiteral("ComboBox_MediaFoundation_CaptureDevice_Configuration"));
  f->addRow(QStringLiteral("Configuration:"), ComboBox_MediaFoundation_CaptureDevice_Configuration);
  Button_Capture_MediaFoundation_Settings = new QPushButton(QStringLiteral("S"), row);
  Button_Capture_MediaFoundation_Settings->setObjectName(QStringLiteral("Button_Capture_MediaFoundation_Settings"));
  Button_Capture_MediaFoundation_Settings->setEnabled(false);
  rl->addWidget(Button_Capture_MediaFoundation_Settings);
  CheckBox_Selected_CaptureDevice_MediaFoundation =
      NewAllSelectedBox(g, "CheckBox_Selected_CaptureDevice_MediaFoundation", QString(),
                        QStringLiteral("Change this configuration! for all selected commands"));
  f->addRow(CheckBox_Selected_CaptureDevice_MediaFoundation);
  p->layout()->addWidget(g);
  // The stretch goes in last and takes the remaining height, which keeps the group at the top. The
  // cast is unchecked and relies on the page having a QVBoxLayout.
  static_cast<QVBoxLayout*>(p->layout())->addStretch(1);

  // The pages after "Playback": codecs, the capture devices of both engines, the graph.
  QTabWidget* tabs = PageControl_streamingMEDIA_Settings;
  // Tabs are appended, so the order of the calls from here on is the order on screen: Codecs,
  // Capture device (MF), Capture device, Crossbar, Additional filter, Settings.
  MoveToEnd(tabs, TabSheet_streamingMEDIA_Codecs, QStringLiteral("Codecs"));
  Frame_QMT_DSFilterConfiguration_FileSource = new TFrame_QMT_DSFilterConfiguration_FileSource(TabSheet_streamingMEDIA_Codecs);
  Frame_QMT_DSFilterConfiguration_FileSource->setObjectName(QStringLiteral("Frame_QMT_DSFilterConfiguration_FileSource"));
  TabSheet_streamingMEDIA_Codecs->layout()->addWidget(Frame_QMT_DSFilterConfiguration_FileSource);
  MoveToEnd(tabs, TabSheet_streamingMEDIA_Capture, QStringLiteral("Capture device (MF)"));
  // Page and Frame are references to the form's members, which the lambda fills in. The frame is a
  // child of its page and is deleted together with it.
  const auto framePage = [tabs](QWidget*& Page, TFrame_QMT_DSFilterConfiguration*& Frame, const char* PageName,
                                const char* FrameName, const QString& Caption) {
    Page = AddSettingsPage(tabs, PageName, Caption);
    Frame = new TFrame_QMT_DSFilterConfiguration(Page);
    Frame->setObjectName(QString::fromLatin1(FrameName));
    Page->layout()->addWidget(Frame);
  };
  // This page and the next two have the same structure and differ in their filter role only; the
  // roles follow the order 0, 1, 2 of CaptureConfig.
  framePage(TabSheet_streamingMEDIA_CaptureDevice, Frame_QMT_DSFilterConfiguration_CaptureDevice,
            "TabSheet_streamingMEDIA_CaptureDevice", "Frame_QMT_DSFilterConfiguration_CaptureDevice",
            QStringLiteral("Capture device"));
  framePage(TabSheet_streamingMEDIA_Crossbar, Frame_QMT_DSFilterConfiguration_Crossbar,
            "TabSheet_streamingMEDIA_Crossbar", "Frame_QMT_DSFilterConfiguration_Crossbar",
            QStringLiteral("Crossbar (optional)"));
  framePage(TabSheet_streamingMEDIA_AdditionalFilter, Frame_QMT_DSFilterConfiguration_AdditionalVideoFilter,
            "TabSheet_streamingMEDIA_AdditionalFilter", "Frame_QMT_DSFilterConfiguration_AdditionalVideoFilter",
            QStringLiteral("Additional filter (optional)"));
  Button_ConfigDialog_AdditionalVideoFilter = new QPushButton(QStringLiteral("S"), TabSheet_streamingMEDIA_AdditionalFilter);
  Button_ConfigDialog_AdditionalVideoFilter->setObjectName(QStringLiteral("Button_ConfigDialog_AdditionalVideoFilter"));
  Button_ConfigDialog_AdditionalVideoFilter->setToolTip(kCodecHint);
  // Disabled until the frame reports through OnSettingsOffered that its filter has settings to
  // open.
  Button_ConfigDialog_AdditionalVideoFilter->setEnabled(false);
  // Accepted settings show at once: the players of this description's video decoder build anew.
  const auto reload = [this] {
    // The data object is looked up at each call and not captured, so the callback keeps working
    // after New_StreamingMediaData is replaced or while it is null.
    TQMT_MediaInformator* inf = New_StreamingMediaData ? New_StreamingMediaData->MediaInformator() : nullptr;
    const TQMT_DSFilterID* used = inf ? inf->UsedFilters_Video(0) : nullptr;
    // Without a video decoder no player shows this description's pictures.
    if (!used) return;
    if (IGMM_VideoObjectsManager* videos = GMMVideoObjectsManager()) videos->ForceReload(used->Name);
  };
  for (TFrame_QMT_DSFilterConfiguration* f : {Frame_QMT_DSFilterConfiguration_CaptureDevice, Frame_QMT_DSFilterConfiguration_Crossbar,
                                              Frame_QMT_DSFilterConfiguration_AdditionalVideoFilter})
    f->OnFilterSettingsAccepted = reload;
  // Their list entries carry a number: the pages take the filter's own name.
  Frame_QMT_DSFilterConfiguration_Crossbar->SettingsTitledByName = true;
  Frame_QMT_DSFilterConfiguration_AdditionalVideoFilter->SettingsTitledByName = true;
  // The button sits outside the frame, so the frame has to announce whether its current filter
  // offers settings; the button's enabled state simply follows.
  Frame_QMT_DSFilterConfiguration_AdditionalVideoFilter->OnSettingsOffered = [this](bool Offers) {
    Button_ConfigDialog_AdditionalVideoFilter->setEnabled(Offers);
  };
  connect(Button_ConfigDialog_AdditionalVideoFilter, &QPushButton::clicked, this,
          [this] { Frame_QMT_DSFilterConfiguration_AdditionalVideoFilter->OpenFilterSettings(); });
  TabSheet_streamingMEDIA_AdditionalFilter->layout()->addWidget(Button_ConfigDialog_AdditionalVideoFilter);
  auto* list = new QGroupBox(QStringLiteral("Filters"), TabSheet_streamingMEDIA_AdditionalFilter);
  list->setObjectName(QStringLiteral("GroupBox_FilterConfigurations"));
  auto* ll = new QVBoxLayout(list);
  // The button first: the page shows its top part without scrolling.
  Button_AddFilterConfiguration = new QPushButton(QStringLiteral("Add..."), list);
  Button_AddFilterConfiguration->setObjectName(QStringLiteral("Button_AddFilterConfiguration"));
  Button_AddFilterConfiguration->setToolTip(QStringLiteral("Select a filter and add it to the video's graph (after the decoder)"));
  ll->addWidget(Button_AddFilterConfiguration, 0, Qt::AlignLeft);
  ListBox_FilterConfigurations = new QListWidget(list);
  ListBox_FilterConfigurations->setObjectName(QStringLiteral("ListBox_FilterConfigurations"));
  // Caps the list at about five text lines: a font height of 16 pixels gives 80. Longer lists
  // scroll inside the box and don't push the page apart.
  ListBox_FilterConfigurations->setMaximumHeight(ListBox_FilterConfigurations->fontMetrics().height() * 5);
  ll->addWidget(ListBox_FilterConfigurations);
  TabSheet_streamingMEDIA_AdditionalFilter->layout()->addWidget(list);
  // Runs only after the additional-filter page has received its button and list. A stretch added
  // earlier would end up between the frame and those widgets.
  for (QWidget* page : {TabSheet_streamingMEDIA_CaptureDevice, TabSheet_streamingMEDIA_Crossbar,
                        TabSheet_streamingMEDIA_AdditionalFilter})
    static_cast<QVBoxLayout*>(page->layout())->addStretch(1);

  TabSheet_streamingMEDIA_GraphSettings =
      AddSettingsPage(tabs, "TabSheet_streamingMEDIA_GraphSettings", QStringLiteral("Settings"));
  auto* graph = new QGroupBox(QStringLiteral("Graph"), TabSheet_streamingMEDIA_GraphSettings);
  graph->setObjectName(QStringLiteral("GroupBox_Graph"));
  auto* gl = new QVBoxLayout(graph);
  CheckBox_UseReferenceClock->setToolTip(
      QStringLiteral("Uses the graph\u00b4s default sync-source instead of lumaVISO\u00b4s - Try changing this if player "
                     "seem\u00b4s to \"hang\" (black screen)..."));
  // The check box already exists elsewhere on the form; adding it to this layout reparents it into
  // the graph group.
  gl->addWidget(CheckBox_UseReferenceClock);
  CheckBox_Selected_UseRefClock = NewAllSelectedBox(graph, "CheckBox_Selected_UseRefClock");
  gl->addWidget(CheckBox_Selected_UseRefClock);
  TabSheet_streamingMEDIA_GraphSettings->layout()->addWidget(graph);
  static_cast<QVBoxLayout*>(TabSheet_streamingMEDIA_GraphSettings->layout())->addStretch(1);

  // The group is found by its object name, so it must already exist as GroupBox_Multibuffer and
  // carry a QFormLayout. Renaming it or changing its layout means changing this code too.
  auto* video = TabSheet_streamingMEDIA_Video->findChild<QGroupBox*>(QStringLiteral("GroupBox_Multibuffer"));
  ComboBox_streamingMEDIA_Video_Engine = new QComboBox(video);
  ComboBox_streamingMEDIA_Video_Engine->setObjectName(QStringLiteral("ComboBox_streamingMEDIA_Video_Engine"));
  // The position is the meaning: the engine handler treats index 1 as Media Foundation and
  // anything else as DirectShow. Reordering these entries would swap the engines.
  ComboBox_streamingMEDIA_Video_Engine->addItems(
      {QStringLiteral("DirectShow"), QStringLiteral("Media Foundation (fallback to DirectShow)")});
  // Row 0 puts the engine above the rows the group already has; its "all selected" box then goes
  // into row 1, directly beneath.
  static_cast<QFormLayout*>(video->layout())->insertRow(0, QStringLiteral("Engine:"), ComboBox_streamingMEDIA_Video_Engine);
  CheckBox_Selected_streamingMEDIA_Video_Engine = NewAllSelectedBox(video, "CheckBox_Selected_streamingMEDIA_Video_Engine");
  static_cast<QFormLayout*>(video->layout())->insertRow(1, CheckBox_Selected_streamingMEDIA_Video_Engine);
}

// Gives each of the three filter configurations the category that belongs to its role, then shows
// them in their frames. It dereferences New_StreamingMediaData, so callers check it first.
void TForm_LumaVISOObjectLoadObjectCommandEditor::AssignCaptureFilterCategories() {
  TQMT_StreamingMediaDataObject& m = *New_StreamingMediaData;
  for (int32_t which = 0; which < 3; ++which) {
    TQMT_DShowFilterConfiguration* config = CaptureConfig(m, which);
    for (int32_t i = 0; i < TSysDevEnum::CountCategories(); ++i) {
      // The position of a category in the system list is searched by GUID, not assumed. If the
      // crossbar GUID is found at i = 5, then 5 is stored along with the GUID and the name of
      // entry 5. A category that isn't listed leaves its configuration as it was.
      if (!(TSysDevEnum::CategoryGUID(i) == CaptureCategory(which))) continue;
      // GUID, index and name describe one category, so they are written together inside one
      // update.
      config->BeginUpdate();
      config->SetCategoryCLSID(CaptureCategory(which));
      config->SetCategoryIndex(i);
      config->SetCategoryName(TSysDevEnum::CategoryName(i));
      config->EndUpdate();
      break;
    }
  }
  ShowCaptureFilterFrames();
}

// The configurations belong to the current data object, so the frames need this call again once
// New_StreamingMediaData is replaced.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ShowCaptureFilterFrames() {
  TQMT_StreamingMediaDataObject& m = *New_StreamingMediaData;
  Frame_QMT_DSFilterConfiguration_CaptureDevice->SetAssigned_Configuration(m.CaptureDeviceConfig());
  Frame_QMT_DSFilterConfiguration_Crossbar->SetAssigned_Configuration(m.CrossbarConfig());
  Frame_QMT_DSFilterConfiguration_AdditionalVideoFilter->SetAssigned_Configuration(m.AdditionalVideoFilterConfig());
}

// Brings the filter list in line with the data. An unnamed configuration appears as "None", while
// a null one is left out, so a row number equals the configuration index only if no null entry
// precedes it.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ShowFilterConfigurations() {
  if (!New_StreamingMediaData) return;
  const TQMT_StreamingMediaDataObject& m = *New_StreamingMediaData;
  QStringList names;
  for (int32_t i = 0; i < m.FilterConfigurationCount(); ++i)
    if (const TQMT_DShowFilterConfiguration* c = m.FilterConfiguration(i))
      names << (c->FilterName().isEmpty() ? QStringLiteral("None") : c->FilterName());
  QStringList shown;
  for (int i = 0; i < ListBox_FilterConfigurations->count(); ++i) shown << ListBox_FilterConfigurations->item(i)->text();
  // With unchanged names the list is left alone; clearing it on every refresh would lose the
  // user's selection and scroll position.
  if (shown == names) return;
  ListBox_FilterConfigurations->clear();
  ListBox_FilterConfigurations->addItems(names);
}

// Refills the device list from the catalogue. Each entry carries the catalogue's device index as
// item data, and the rest of the code identifies devices by that index, never by the row.
void TForm_LumaVISOObjectLoadObjectCommandEditor::FillCaptureDevices() {
  const QSignalBlocker block(ComboBox_MediaFoundation_CaptureDevice);
  ComboBox_MediaFoundation_CaptureDevice->clear();
  // Set before the catalogue is checked, so callers that test the flag ask only once, even when
  // there is no catalogue and the list stays empty.
  CaptureDevicesListed = true;
  ++TagGuardedRebuilds;
  TGlobal_streamingMEDIAObjectsManager* catalogue = GlobalStreamingMediaObjectsManager();
  if (catalogue == nullptr) return;
  TIndexedNames devices;
  catalogue->MediaFoundation_AddAvailableVideoCaptureDevicesToStrings(devices);
  for (const auto& [name, index] : devices) ComboBox_MediaFoundation_CaptureDevice->addItem(name, index);
  // -2 means "configuration list out of date". It can't be -1, because that is the stored index
  // for "no device" and could compare equal in ShowCaptureDevice.
  CaptureConfigurationTag = -2;
}

// Connects the controls to the data object. The combo boxes use activated, which Qt sends for a
// user's choice but not for setCurrentIndex, so filling the form doesn't write back into the data.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ConnectCaptureHandlers() {
  // The one filter dialog keeps its last choice: opened without a configuration it starts there.
  connect(Button_AddFilterConfiguration, &QPushButton::clicked, this, [this] {
    if (Within_Alles_Anzeigen() || !New_StreamingMediaData) return;
    {
      // The inner block limits the suspension to the time the dialog is open. Cancelling returns
      // from within it, leaving the data unchanged and still ending the suspension.
      const TStayOnTopSuspension suspended(this);
      if (!TForm_DododizeDLG_DSFilterConfigurator::Execute(nullptr)) return;
    }
    New_StreamingMediaData->AddFilterConfiguration(&TForm_DododizeDLG_DSFilterConfigurator::Shared()->FilterConfigurator());
    FlagRefresh();
  });
  connect(ComboBox_streaminMedia_SourceType, &QComboBox::activated, this, [this](int I) {
    if (Within_Alles_Anzeigen() || !New_StreamingMediaData || I < 0) return;
    TQMT_StreamingMediaDataObject& m = *New_StreamingMediaData;
    {
      TStreamingMediaDataRead read(&m);
      // Only entry 1 stands for the capture device; every other entry selects a file or URL.
      m.SetSourceType(I == 1 ? smstCaptureDevice : smstFileNameURL);
      m.ResetData(false);
    }
    // Media Foundation needs its device list, which is fetched once and then kept. The other
    // engine works through filter categories, which are assigned on every switch to capture.
    if (I == 1 && m.VideoUseMediaFoundationEngine() && !CaptureDevicesListed) FillCaptureDevices();
    if (I == 1 && !m.VideoUseMediaFoundationEngine()) AssignCaptureFilterCategories();
    SetSourceTypeTag(-1);
    FlagRefresh();
    Check_ContentSize();
  });
  connect(ComboBox_streamingMEDIA_Video_Engine, &QComboBox::activated, this, [this](int I) {
    if (Within_Alles_Anzeigen() || !New_StreamingMediaData || I < 0) return;
    New_StreamingMediaData->SetVideoUseMediaFoundationEngine(I == 1);
    SetSourceTypeTag(-1);
    FlagRefresh();
  });
  // The device handlers act also while the form is filled: the display never sends them.
  connect(ComboBox_MediaFoundation_CaptureDevice, &QComboBox::activated, this, [this](int I) {
    TGlobal_streamingMEDIAObjectsManager* catalogue = GlobalStreamingMediaObjectsManager();
    if (!New_StreamingMediaData || catalogue == nullptr || I < 0) return;
    const QVariant data = ComboBox_MediaFoundation_CaptureDevice->itemData(I);
    if (!data.isValid()) return;
    // The item data is the catalogue's index, which may differ from the row: the first row can
    // stand for device 2.
    const int32_t device = data.toInt();
    const QString link = catalogue->MediaFoundation_SymbolicLink(device);
    TQMT_StreamingMediaDataObject& m = *New_StreamingMediaData;
    m.SetSourceName(ComboBox_MediaFoundation_CaptureDevice->itemText(I));
    TMediaFoundationDevicesPropertiesStored* stored = m.MediaFoundation_VideoCaptureSettings();
    // The same device again keeps its chosen configuration.
    if (stored->uiDeviceIndex != device || !SameTextCI(stored->sSymbolicLink, link)) {
      // A different index or a different link is enough to count as another device. Going from
      // stored device 1 to 2 replaces both values, resets the configuration to -1 and sets the tag
      // to -2, so the next ShowCaptureDevice reads the configurations of device 2.
      stored->uiDeviceIndex = device;
      stored->sSymbolicLink = link;
      ResetConfiguration(stored->StreamConfig);
      CaptureConfigurationTag = -2;
    }
    SetSourceTypeTag(-1);
    FlagRefresh();
  });
  connect(ComboBox_MediaFoundation_CaptureDevice_Configuration, &QComboBox::activated, this, [this](int I) {
    TGlobal_streamingMEDIAObjectsManager* catalogue = GlobalStreamingMediaObjectsManager();
    if (!New_StreamingMediaData || catalogue == nullptr) return;
    TMediaFoundationDevicesPropertiesStored* stored = New_StreamingMediaData->MediaFoundation_VideoCaptureSettings();
    // The catalogue writes into a copy. If it returns anything but 0, the handler leaves and the
    // stored configuration stays intact.
    TMediaFoundationStreamConfigurationStored chosen = stored->StreamConfig;
    // The row is passed on as the configuration number. That works because ShowCaptureDevice adds
    // the entries in catalogue order; an extra or sorted entry in the list would shift the choice.
    if (catalogue->MediaFoundation_GetAvailableVideoCaptureDeviceConfig(stored->uiDeviceIndex, I, chosen) != 0) return;
    stored->StreamConfig = chosen;
    SetSourceTypeTag(-1);
    FlagRefresh();
  });
  connect(Button_Capture_MediaFoundation_ClearFilter, &QPushButton::clicked, this, [this] {
    if (!New_StreamingMediaData) return;
    // The name has to be emptied along with index and link: ShowCaptureDevice reports a missing
    // device as long as a name is stored.
    New_StreamingMediaData->SetSourceName(QString());
    TMediaFoundationDevicesPropertiesStored* stored = New_StreamingMediaData->MediaFoundation_VideoCaptureSettings();
    stored->uiDeviceIndex = -1;
    stored->sSymbolicLink.clear();
    ResetConfiguration(stored->StreamConfig);
    CaptureConfigurationTag = -2;
    SetSourceTypeTag(-1);
    FlagRefresh();
  });
}

// Shows the stored device and its configuration. It looks up the device, selects its entry,
// refills the configuration list if that is out of date, and finally selects the stored
// configuration. New_StreamingMediaData must not be null here.
void TForm_LumaVISOObjectLoadObjectCommandEditor::ShowCaptureDevice() {
  TQMT_StreamingMediaDataObject& m = *New_StreamingMediaData;
  TGlobal_streamingMEDIAObjectsManager* catalogue = GlobalStreamingMediaObjectsManager();
  if (!CaptureDevicesListed) FillCaptureDevices();
  TMediaFoundationDevicesPropertiesStored* stored = m.MediaFoundation_VideoCaptureSettings();
  QComboBox* devices = ComboBox_MediaFoundation_CaptureDevice;
  QComboBox* configs = ComboBox_MediaFoundation_CaptureDevice_Configuration;
  // Name, link and index are all passed to the lookup, because the stored index alone need not fit
  // the present device list. Without a catalogue the result is -1.
  const int32_t device =
      catalogue != nullptr ? catalogue->MediaFoundation_IndexOfVideoCaptureDevice(m.SourceName(), stored->sSymbolicLink,
                                                                                 stored->uiDeviceIndex)
                           : -1;
  // findData returns -1 if no entry carries this index. Selecting -1 below empties the selection,
  // which is what makes the placeholder text visible.
  const int32_t item = devices->findData(device);
  {
    const QSignalBlocker block(devices);
    // Only a real change of entry invalidates the configuration list; otherwise every refresh
    // would enumerate the device again.
    if (devices->currentIndex() != item) {
      devices->setCurrentIndex(item);
      CaptureConfigurationTag = -2;
    }
  }
  // A device that is gone keeps its stored settings; the list says so.
  if (item < 0 && !m.SourceName().isEmpty()) {
    devices->setPlaceholderText(QStringLiteral("DEVICE NOT FOUND: ") + m.SourceName());
    const QSignalBlocker block(configs);
    configs->clear();
    // The configuration list was just emptied, so the tag must not keep the old device index.
    // Otherwise a device returning under the same index would look up to date and show no
    // configurations.
    CaptureConfigurationTag = -2;
    return;
  }
  // Removes a "not found" text from an earlier call, so that an empty choice without a stored name
  // shows no message.
  devices->setPlaceholderText(QString());
  if (item < 0 || catalogue == nullptr) return;
  // The tag remembers the device index the list was filled for. With tag 2 and stored index 2 the
  // query is skipped; after a handler has set -2, the list is read once and the tag becomes 2
  // again.
  if (CaptureConfigurationTag != stored->uiDeviceIndex) {
    CaptureConfigurationTag = stored->uiDeviceIndex;
    ++TagGuardedRebuilds;
    std::vector<TMediaFoundationStreamConfigurationStored> all;
    catalogue->MediaFoundation_GetAvailableVideoCaptureDeviceConfigs(stored->uiDeviceIndex, stored->sSymbolicLink, all);
    const QSignalBlocker block(configs);
    configs->clear();
    for (const TMediaFoundationStreamConfigurationStored& c : all) configs->addItem(c.Description);
  }
  // While the user is in the list, its selection isn't changed under their hands. A refill above
  // has already taken place by then.
  if (configs->hasFocus()) return;
  TComboChoice choice(configs);
  SelectStreamConfigurationInList(stored->StreamConfig, &choice);
}
