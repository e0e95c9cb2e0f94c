// The load-object editor's live capture: the source type, the engine, and the capture device
// with its stream configuration from the media catalogue's device list.

#include "editors/LumaVISO_LoadObjectCommandEditor.h"

#include "core/Globale_Definitionen_Text.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_Manager.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The configuration list as the stored settings select from it.
class TComboChoice final : public IQMT_ChoiceList {
 public:
  explicit TComboChoice(QComboBox* Combo) : FCombo(Combo) {}
  int32_t Count() const override { return FCombo->count(); }
  void Select(int32_t Index) override {
    const QSignalBlocker block(FCombo);
    FCombo->setCurrentIndex(Index);
  }

 private:
  QComboBox* FCombo;
};

void ResetConfiguration(TMediaFoundationStreamConfigurationStored& C) {
  C.ArrayIndex = C.StreamIndex = C.MediaTypeIndex = -1;
  C.Description.clear();
}

}  // namespace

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
  rl->addWidget(ComboBox_MediaFoundation_CaptureDevice, 1);
  rl->addWidget(Button_Capture_MediaFoundation_ClearFilter);
  f->addRow(QStringLiteral("Device:"), row);
  ComboBox_MediaFoundation_CaptureDevice_Configuration = new QComboBox(g);
  ComboBox_MediaFoundation_CaptureDevice_Configuration->setObjectName(
      QStringLiteral("ComboBox_MediaFoundation_CaptureDevice_Configuration"));
  f->addRow(QStringLiteral("Configuration:"), ComboBox_MediaFoundation_CaptureDevice_Configuration);
  p->layout()->addWidget(g);
  static_cast<QVBoxLayout*>(p->layout())->addStretch(1);

  auto* video = TabSheet_streamingMEDIA_Video->findChild<QGroupBox*>(QStringLiteral("GroupBox_Multibuffer"));
  ComboBox_streamingMEDIA_Video_Engine = new QComboBox(video);
  ComboBox_streamingMEDIA_Video_Engine->setObjectName(QStringLiteral("ComboBox_streamingMEDIA_Video_Engine"));
  ComboBox_streamingMEDIA_Video_Engine->addItems(
      {QStringLiteral("DirectShow"), QStringLiteral("Media Foundation (fallback to DirectShow)")});
  static_cast<QFormLayout*>(video->layout())->insertRow(0, QStringLiteral("Engine:"), ComboBox_streamingMEDIA_Video_Engine);
}

void TForm_LumaVISOObjectLoadObjectCommandEditor::FillCaptureDevices() {
  const QSignalBlocker block(ComboBox_MediaFoundation_CaptureDevice);
  ComboBox_MediaFoundation_CaptureDevice->clear();
  CaptureDevicesListed = true;
  ++TagGuardedRebuilds;
  TGlobal_streamingMEDIAObjectsManager* catalogue = GlobalStreamingMediaObjectsManager();
  if (catalogue == nullptr) return;
  TIndexedNames devices;
  catalogue->MediaFoundation_AddAvailableVideoCaptureDevicesToStrings(devices);
  for (const auto& [name, index] : devices) ComboBox_MediaFoundation_CaptureDevice->addItem(name, index);
  CaptureConfigurationTag = -2;
}

void TForm_LumaVISOObjectLoadObjectCommandEditor::ConnectCaptureHandlers() {
  connect(ComboBox_streaminMedia_SourceType, &QComboBox::activated, this, [this](int I) {
    if (Within_Alles_Anzeigen() || !New_StreamingMediaData || I < 0) return;
    TQMT_StreamingMediaDataObject& m = *New_StreamingMediaData;
    {
      m.Lock();
      struct TUnlock {
        TQMT_StreamingMediaDataObject& M;
        ~TUnlock() { M.UnLock(); }
      } unlock{m};
      m.SetSourceType(I == 1 ? smstCaptureDevice : smstFileNameURL);
      m.ResetData(false);
    }
    if (I == 1 && !CaptureDevicesListed) FillCaptureDevices();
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
    const int32_t device = data.toInt();
    const QString link = catalogue->MediaFoundation_SymbolicLink(device);
    TQMT_StreamingMediaDataObject& m = *New_StreamingMediaData;
    m.SetSourceName(ComboBox_MediaFoundation_CaptureDevice->itemText(I));
    TMediaFoundationDevicesPropertiesStored* stored = m.MediaFoundation_VideoCaptureSettings();
    // The same device again keeps its chosen configuration.
    if (stored->uiDeviceIndex != device || !SameTextCI(stored->sSymbolicLink, link)) {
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
    TMediaFoundationStreamConfigurationStored chosen = stored->StreamConfig;
    if (catalogue->MediaFoundation_GetAvailableVideoCaptureDeviceConfig(stored->uiDeviceIndex, I, chosen) != 0) return;
    stored->StreamConfig = chosen;
    SetSourceTypeTag(-1);
    FlagRefresh();
  });
  connect(Button_Capture_MediaFoundation_ClearFilter, &QPushButton::clicked, this, [this] {
    if (!New_StreamingMediaData) return;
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

void TForm_LumaVISOObjectLoadObjectCommandEditor::ShowCaptureDevice() {
  TQMT_StreamingMediaDataObject& m = *New_StreamingMediaData;
  TGlobal_streamingMEDIAObjectsManager* catalogue = GlobalStreamingMediaObjectsManager();
  if (!CaptureDevicesListed) FillCaptureDevices();
  TMediaFoundationDevicesPropertiesStored* stored = m.MediaFoundation_VideoCaptureSettings();
  QComboBox* devices = ComboBox_MediaFoundation_CaptureDevice;
  QComboBox* configs = ComboBox_MediaFoundation_CaptureDevice_Configuration;
  const int32_t device =
      catalogue != nullptr ? catalogue->MediaFoundation_IndexOfVideoCaptureDevice(m.SourceName(), stored->sSymbolicLink,
                                                                                 stored->uiDeviceIndex)
                           : -1;
  const int32_t item = devices->findData(device);
  {
    const QSignalBlocker block(devices);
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
    CaptureConfigurationTag = -2;
    return;
  }
  devices->setPlaceholderText(QString());
  if (item < 0 || catalogue == nullptr) return;
  if (CaptureConfigurationTag != stored->uiDeviceIndex) {
    CaptureConfigurationTag = stored->uiDeviceIndex;
    ++TagGuardedRebuilds;
    std::vector<TMediaFoundationStreamConfigurationStored> all;
    catalogue->MediaFoundation_GetAvailableVideoCaptureDeviceConfigs(stored->uiDeviceIndex, stored->sSymbolicLink, all);
    const QSignalBlocker block(configs);
    configs->clear();
    for (const TMediaFoundationStreamConfigurationStored& c : all) configs->addItem(c.Description);
  }
  if (configs->hasFocus()) return;
  TComboChoice choice(configs);
  SelectStreamConfigurationInList(stored->StreamConfig, &choice);
}
