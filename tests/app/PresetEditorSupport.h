#pragma once
// The settings dialog's multi-head preset editor as a program test reaches it under Xvfb: where
// the editor's controls stand in a settings dialog of a stored size, learnt from the same forms
// built in the test's own process.

#include "ScreenMenuSupport.h"
#include "common/TestEnv.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Setup.h"
#include "main_window/GlobalSettingsDLG.h"
#include "multihead/QMT_MultiheadPresentationPreset_HeadConfigurator_Editor_Frame.h"
#include "multihead/QMT_MultiheadPresentationPreset_MainConfigurator_Editor_Frame.h"
#include "multihead/QMT_MultiheadPresentationPreset_Manager.h"
#include "multihead/QMT_MultiheadPresentationPreset_MultiHeadConfigurator_Editor_Frame.h"
#include "multihead/QMT_Multihead_Editor_Frame.h"

#include <QApplication>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

namespace apptest {

// The settings dialog's size the tests store for it: wide enough for a head editor's mask column.
inline const QSize kPresetDialogSize(1270, 760);

inline void WritePresetDialogSize() {
  GlobalSettings_WriteInteger(QStringLiteral("GlobalSettingsDialog"), QStringLiteral("Width"),
                              kPresetDialogSize.width());
  GlobalSettings_WriteInteger(QStringLiteral("GlobalSettingsDialog"), QStringLiteral("Height"),
                              kPresetDialogSize.height());
}

// Places in the settings dialog opened on its multi-head page, from its top left: the editor's
// "Settings" and "Heads" tabs, the head-count spin box, and head 0's right-side mask "Edit".
struct TPresetEditorPlaces {
  QPoint SettingsTab, HeadsTab, HeadCount, MaskEdit;
};

inline QPoint CentreIn(QWidget* W, QWidget* Window) { return W->mapTo(Window, W->rect().center()); }

inline TPresetEditorPlaces PresetEditorPlaces() {
  TPresetEditorPlaces p;
  const QString oldPresets = MultiheadPresetsFolder, oldMasks = SoftedgeMaskPresetsFolder,
                oldWarps = WarpPresetsFolder;
  const QString scratch = lvtest::NewTempDir(QStringLiteral("presetplaces")) + QLatin1Char('/');
  MultiheadPresetsFolder = scratch + QStringLiteral("Multihead/");
  SoftedgeMaskPresetsFolder = scratch + QStringLiteral("SoftedgeMask/");
  WarpPresetsFolder = scratch + QStringLiteral("Warp/");
  WithBuiltMainWindow([&](TFormMehrspurEditor&) {
    // A fresh presets folder, as the program's: the two-head soft-edge preset.
    TQMT_MultiAdapterPresentationConfiguration_Preset_Manager presets(nullptr, false);
    TGlobalSettingsDLG holder;
    TForm_GlobalSettingsDLG dialog(&holder, nullptr);
    dialog.resize(kPresetDialogSize);
    dialog.PageControl->setCurrentWidget(dialog.TabSheet_LumaVISOSettings);
    dialog.PageControl_LumaVISO->setCurrentWidget(dialog.TabSheet_lumaVISO_Multihead);
    TFrame_MultiheadEditor* frame = dialog.Frame_MultiheadEditor1;
    frame->SetAssignedAdapterConfigurator(&presets);
    dialog.show();
    QApplication::processEvents();
    QTabWidget* pages = frame->PageControl_PresetConfiguration;
    auto tab = [&](QWidget* Page) {
      return pages->tabBar()->mapTo(&dialog, pages->tabBar()->tabRect(pages->indexOf(Page)).center());
    };
    p.SettingsTab = tab(frame->TabSheet_Multihead_PresetSettings);
    p.HeadsTab = tab(frame->TabSheet_Multihead_HeadConfig);
    pages->setCurrentWidget(frame->TabSheet_Multihead_PresetSettings);
    QApplication::processEvents();
    p.HeadCount = CentreIn(frame->Frame_Multihead_MainConfigurator_Editor1->SpinEdit_NumberOfHeads, &dialog);
    pages->setCurrentWidget(frame->TabSheet_Multihead_HeadConfig);
    for (int i = 0; i < 2; ++i) {
      frame->IdleAction(0);
      QApplication::processEvents();
    }
    if (frame->Frame_Multihead_HeadList_Editor1->HeadsCount() > 0)
      p.MaskEdit = CentreIn(
          frame->Frame_Multihead_HeadList_Editor1->Head(0)->Button_SoftedgeMask_Edit[vsaRight], &dialog);
    frame->SetAssignedAdapterConfigurator(nullptr);
  });
  MultiheadPresetsFolder = oldPresets;
  SoftedgeMaskPresetsFolder = oldMasks;
  WarpPresetsFolder = oldWarps;
  return p;
}

}  // namespace apptest
