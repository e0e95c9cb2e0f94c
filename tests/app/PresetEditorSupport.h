#pragma once
// The settings dialog's multi-head preset editor as a program test reaches it under Xvfb: where
// the editor's controls stand in a settings dialog of a stored size, learnt from the same forms
// built in the test's own process.

#include "ProgramTestSupport.h"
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
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>

namespace apptest {

// The settings dialog's size the tests store for it: wide enough for a head editor's mask column.
inline const QSize kPresetDialogSize(1270, 760);

inline void WritePresetDialogSize(QSize Size = kPresetDialogSize) {
  GlobalSettings_WriteInteger(QStringLiteral("GlobalSettingsDialog"), QStringLiteral("Width"), Size.width());
  GlobalSettings_WriteInteger(QStringLiteral("GlobalSettingsDialog"), QStringLiteral("Height"), Size.height());
}

// The server edition's settings under Home for a run in windowed multi-head mode on a fresh
// presets folder (the two-head soft-edge preset), the settings dialog at its stored size.
inline void WriteMultiheadProgramSettings(const QString& Home) {
  WriteProgramSettings(Home, [] {
    GlobalSettings_WriteInteger(QStringLiteral("Global Settings"), QStringLiteral("Software-Version"),
                                SoftwareVersion);
    GlobalSettings_WriteBool(QStringLiteral("LumaVISO_Manager"), QStringLiteral("UseMultihead"), true);
    GlobalSettings_WriteBool(QStringLiteral("LumaVISO_Manager"), QStringLiteral("WindowedMultihead"), true);
    WritePresetDialogSize();
  });
}

// Moves the window titled Title to (X, Y); its rectangle once it stands there (at most 5 s).
inline QRect MoveWindowAndWait(TXvfbInput& Input, const QString& Title, int X, int Y) {
  QRect r;
  for (QDeadlineTimer d(5000); !d.hasExpired(); QThread::msleep(50)) {
    Input.MoveWindow(Title, X, Y);
    r = Input.MappedWindowRect(Title);
    if (r.topLeft() == QPoint(X, Y)) break;
  }
  return r;
}

// The window titled Title that the Screen menu's entry Entry (an action's name) opens, empty when
// none came. MenuRead false when the open menu could not be read from the screen.
inline QRect OpenScreenMenuEntry(TXvfbInput& Input, const std::function<QImage()>& Shot, const QString& Entry,
                                 const QString& Title, bool& MenuRead) {
  MenuRead = false;
  int entries = 0, titleX = -1;
  const int line = ScreenMenuLine(Entry, entries, titleX);
  EXPECT_GE(line, 0) << "the Screen menu has no " << Entry.toStdString();
  if (line < 0) return QRect();
  MoveLANWindowsBelowMenuBar(Input);
  return OpenFromScreenMenu(Input, Shot, titleX, line, entries, Title, MenuRead);
}

// The Screen menu's "Manage presets...": the settings dialog it opens, moved to the screen's top
// left (empty when none came).
inline QRect OpenPresetEditor(TXvfbInput& Input, const std::function<QImage()>& Shot, bool& MenuRead) {
  const QString title = QStringLiteral("Global settings");
  const QRect dialog = OpenScreenMenuEntry(Input, Shot, QStringLiteral("Action_lumaVISO_Managepresets"), title, MenuRead);
  return dialog.isEmpty() ? dialog : MoveWindowAndWait(Input, title, 0, 0);
}

// Places in the settings dialog opened on its multi-head page, from its top left: the editor's
// "Settings" and "Heads" tabs, the head-count spin box, head 0's right-side mask "Edit" and its
// warp "Edit".
struct TPresetEditorPlaces {
  QPoint SettingsTab, HeadsTab, HeadCount, MaskEdit, WarpEdit;
  // Head 0's eye-type list (at the right end of its top rows), and whether the head list needs no
  // sideways scrolling, its colour-mode list (the right-most control) standing within the view's width.
  QRect EyeType;
  bool HeadListFits = false;
};

inline QPoint CentreIn(QWidget* W, QWidget* Window) { return W->mapTo(Window, W->rect().center()); }

// In a settings dialog of the size Dialog, on a presets folder as a fresh one or as Fill writes
// it (Fill gets the multi-head presets folder).
inline TPresetEditorPlaces PresetEditorPlaces(QSize Dialog = kPresetDialogSize,
                                              const std::function<void(const QString&)>& Fill = {}) {
  TPresetEditorPlaces p;
  const QString oldPresets = MultiheadPresetsFolder, oldMasks = SoftedgeMaskPresetsFolder,
                oldWarps = WarpPresetsFolder;
  const QString scratch = lvtest::NewTempDir(QStringLiteral("presetplaces")) + QLatin1Char('/');
  MultiheadPresetsFolder = scratch + QStringLiteral("Multihead/");
  SoftedgeMaskPresetsFolder = scratch + QStringLiteral("SoftedgeMask/");
  WarpPresetsFolder = scratch + QStringLiteral("Warp/");
  if (Fill) Fill(MultiheadPresetsFolder);
  WithBuiltMainWindow([&](TFormMehrspurEditor&) {
    // A fresh presets folder, as the program's: the two-head soft-edge preset.
    TQMT_MultiAdapterPresentationConfiguration_Preset_Manager presets(nullptr, false);
    TGlobalSettingsDLG holder;
    TForm_GlobalSettingsDLG dialog(&holder, nullptr);
    dialog.resize(Dialog);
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
    TFrame_Multihead_HeadList_Editor* list = frame->Frame_Multihead_HeadList_Editor1;
    if (list->HeadsCount() > 0) {
      p.MaskEdit = CentreIn(list->Head(0)->Button_SoftedgeMask_Edit[vsaRight], &dialog);
      p.WarpEdit = CentreIn(list->Head(0)->Button_Warp_Edit, &dialog);
      QWidget* eye = list->Head(0)->ComboBox_EyeType;
      p.EyeType = QRect(eye->mapTo(&dialog, QPoint(0, 0)), eye->size());
      QWidget* mode = list->Head(0)->ComboBox_ColorManagement_Mode;
      QWidget* shown = list->ScrollBox_Contents->viewport();
      const int left = shown->mapTo(&dialog, QPoint(0, 0)).x(), x = mode->mapTo(&dialog, QPoint(0, 0)).x();
      p.HeadListFits = !list->ScrollBox_Contents->horizontalScrollBar()->isVisible() && x >= left &&
                       x + mode->width() <= left + shown->width();
    }
    frame->SetAssignedAdapterConfigurator(nullptr);
  });
  MultiheadPresetsFolder = oldPresets;
  SoftedgeMaskPresetsFolder = oldMasks;
  WarpPresetsFolder = oldWarps;
  return p;
}

}  // namespace apptest
