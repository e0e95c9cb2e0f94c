// libFuzzer target of the audio/video export preset files: any bytes become a preset that the
// export dialog loads; every choice must then be a valid item (or none), the frame rate stored
// in range, and the preset saved again must load to the same choices. Nothing may crash.

#include "FuzzSupport.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "export/Export_toAudioVideoFile_DLG.h"

#include <QApplication>
#include <QComboBox>
#include <QList>

#include <cstdint>
#include <cstdlib>

namespace {

TForm_Export_toAudioVideoFile_DLG& Form() {
  static TForm_Export_toAudioVideoFile_DLG* form = [] {
    fuzzsupport::UseRamHome("ExportPreset_fuzz");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "ExportPreset_fuzz";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    const QString root = fuzzsupport::RamDir("ExportPreset_fuzz").path();
    SetGlobalSettingsFolder(root + QLatin1Char('/'), QStringLiteral("lumaVISO_fuzz"));
    AudioVideoExportPresetsFolder = root + QStringLiteral("/presets/");
    ExportFolder = root;
    return new TForm_Export_toAudioVideoFile_DLG();
  }();
  return *form;
}

QList<int> Choices(const TForm_Export_toAudioVideoFile_DLG& F) {
  QList<int> out;
  for (const QComboBox* c : F.findChildren<QComboBox*>()) {
    if (c->currentIndex() < -1 || c->currentIndex() >= c->count()) std::abort();
    out << c->currentIndex();
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  TForm_Export_toAudioVideoFile_DLG& f = Form();
  const QString path = fuzzsupport::InputFile("ExportPreset_fuzz", QStringLiteral("In.ORV_AVExport_Preset"), Data, Size);
  if (path.isEmpty()) return 0;
  f.Preset_Load(path);
  if (!(f.VideoFPS >= 0.01 && f.VideoFPS <= 1000)) std::abort();
  const QList<int> first = Choices(f);
  const double fps = f.VideoFPS;
  f.Preset_Save(QStringLiteral("Again"));
  f.Preset_Load(QStringLiteral("Again"));
  if (Choices(f) != first || f.VideoFPS != fps) std::abort();
  return 0;
}
