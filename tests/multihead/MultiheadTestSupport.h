#pragma once
// Shared set-up of the multi-head tests: the renderer's default colour status as the start-up
// fills it, a private presets folder, and presets built from a few settings.

#include "multihead/QMT_MultiheadPresentationPreset.h"

#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Setup.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>

#include <memory>

namespace mhtest {

// Answers the next file dialog with Path once it runs its modal loop.
inline void AnswerFileDialog(const QString& Path) {
  auto* poll = new QTimer(QCoreApplication::instance());
  QObject::connect(poll, &QTimer::timeout, poll, [poll, Path] {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!d) return;
    poll->deleteLater();
    d->selectFile(Path);
    // selectFile leaves the name box as it is while the box has the focus, which it gets once the
    // dialog is activated (on a busy host before this first look): the name typed in as well.
    if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(Path);
    QMetaObject::invokeMethod(d, "accept");
  });
  poll->start(10);
}

inline void FillDefaultColorStatus() {
  TQMT_ColormanagementShaderStatus& cm = Default_ColormanagementShaderStatus;
  cm = TQMT_ColormanagementShaderStatus{};
  cm.CalculationMode = cmssMixed;
  cm.Brightness_Master = cm.Brightness_R = cm.Brightness_G = cm.Brightness_B = 1;
  cm.Contrast_Master = cm.Contrast_R = cm.Contrast_G = cm.Contrast_B = 1;
  cm.ContrastKnee_Master = 0.5f;
  cm.GammaCorrectionFactor_Master = cm.GammaCorrectionFactor_R = cm.GammaCorrectionFactor_G =
      cm.GammaCorrectionFactor_B = 1;
}

// Each test gets its own presets folder (ending with a separator, as the start-up sets it).
class PresetTest : public testing::Test {
 protected:
  void SetUp() override {
    FillDefaultColorStatus();
    FOldFolder = MultiheadPresetsFolder;
    Folder = lvtest::NewTempDir(QStringLiteral("mh")) + QLatin1Char('/');
    MultiheadPresetsFolder = Folder;
  }
  void TearDown() override { MultiheadPresetsFolder = FOldFolder; }

  QString Folder;

 private:
  QString FOldFolder;
};

using TPreset = TQMT_MultiAdapterPresentationConfiguration_Preset;

// A preset of Heads heads with the given mode and aspect ratios, its layout run once.
inline std::unique_ptr<TPreset> MakeLayout(TQMT_MultiAdapterPresentationConfiguration_Preset_Mode Mode, int Heads,
                                           float Head, float Picture, bool Fit = true, bool Softedge = false) {
  auto p = std::make_unique<TPreset>(nullptr);
  p->SetWithinUpdate(true);
  p->SetAdaptersCount(Heads);
  p->SetMode(Mode);
  p->SetAspectratio_Head(Head);
  p->SetAspectratio_Preset(Picture);
  p->SetFitAspectRatioCF(Fit);
  p->SetDrawSoftedgeMasks(Softedge);
  p->SetWithinUpdate(false);
  p->Update_Preset();
  return p;
}

}  // namespace mhtest
