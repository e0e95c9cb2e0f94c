/*
 * Joins a command store, a real undo manager and the command editors into one gtest fixture. Undo
 * calls that reach the owner are noted as text and passed on to the undo manager, the same one the
 * hook gives the editors and the binary handlers work with. SetUp installs hooks that point into
 * members of the fixture, so TearDown takes them out again before those members die. Derived tests
 * make commands, select them, drive an editor and read the noted steps.
 */
#pragma once
// A store of visual commands with a real undo history behind the command editors, the
// editors made as at program start, and fakes of the devices the editors tell of changes.

#include "VisualTracksTestSupport.h"

#include "EditorsTestSupport.h"
#include "audio_tracks/AudioTracks_Hooks.h"
#include "core/Globale_Definitionen_Setup.h"
#include "editors/CommandEditors_Hooks.h"
#include "project/CommandList_Manager_BinaryFile.h"
#include "project/Undo_Manager.h"
#include "timeline/Control_SpurControl.h"
#include "timeline/CustomCommand_Editor.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <memory>
#include <vector>

namespace edtest {

using vttest::Sec;

// The calls noted in Modifier share one list so that a test can compare their order as text:
// EnterRenderingLock(50) and then LeaveRenderingLock() leave "lock 50", "unlock".
struct TFakeEditorDevices final : ICommandEditorsDevices {
  std::vector<std::pair<int32_t, bool>> Duzev, Fog;
  std::vector<int32_t> SetParameters;
  QStringList Modifier;  // the refresh steps in order
  // With Lock set to false the fake refuses the rendering lock, yet the attempt is still noted.
  bool Lock = true, Enabled = true;
  void SetDuzevNeedsUpdate(int32_t A, bool V) override { Duzev.emplace_back(A, V); }
  void SetFogNeedsUpdate(int32_t A, bool V) override { Fog.emplace_back(A, V); }
  bool SetParametersChanged(int32_t A) override {
    SetParameters.push_back(A);
    return true;
  }
  bool EnterRenderingLock(uint32_t Ms) override {
    Modifier << QStringLiteral("lock %1").arg(Ms);
    return Lock;
  }
  void LeaveRenderingLock() override { Modifier << QStringLiteral("unlock"); }
  bool HasModifierDevice(int32_t) override { return true; }
  bool ModifierDeviceEnabled(int32_t) override { return Enabled; }
  void SetModifierDeviceEnabled(int32_t, bool V) override {
    Enabled = V;
    Modifier << (V ? QStringLiteral("enable") : QStringLiteral("disable"));
  }
  void EmptyModifierImage(int32_t A) override { Modifier << QStringLiteral("empty %1").arg(A); }
  void SetModifierDeviceChanged(int32_t A) override { Modifier << QStringLiteral("flags %1").arg(A); }
};

struct TUndoOwner : ICommandListManagerOwner {
  TUndo_Manager Undo;
  QStringList Steps;
  // Only the moment and the description go into the note; SetDirty and Deleted reach the undo
  // manager alone.
  void Undo_Merken(const QString& D, bool Before, bool SetDirty, bool Deleted) override {
    Steps << (Before ? QStringLiteral("before:") : QStringLiteral("after:")) + D;
    Undo.Merken(D, Before, SetDirty, Deleted);
  }
};

struct TUndoHook : ICommandEditorHook {
  TUndo_Manager* Undo = nullptr;
  TUndo_Manager* UndoManager(TCommandListmanager*) override { return Undo; }
};

class EditorStore : public vttest::VisualStore {
 protected:
  static void SetUpTestSuite() {
    vttest::VisualStore::SetUpTestSuite();
    RegisterControlTrackClasses();
  }
  ICommandListManagerOwner* Owner() override { return &UndoOwner; }
  void SetUp() override {
    // TempPath outlives the single test, so its value is kept before SetUp overwrites it.
    OldTempPath = TempPath;
    vttest::VisualStore::SetUp();
    TempPath = Dir + QLatin1Char('/');
    // Takes the raw store pointer, so it can only follow the base SetUp and has to be gone before
    // the base TearDown.
    Handlers = std::make_unique<TBinaryFileUndoHandlers>(Store.get(), nullptr, &UndoOwner.Undo);
    Handlers->Bind();
    UndoOwner.Undo.SetFileNameFirst(TUndo_Manager::ChangeToUndoPath(QStringLiteral("/p/Editors.test")));
    Hook.Undo = &UndoOwner.Undo;
    SetCommandEditorHook(&Hook);
    InstallAudioTracksHooks();
    MakeCommandEditors();
    SetCommandEditorsDevices(&Devices);
  }
  void TearDown() override {
    // Tests may leave an editor open. It closes first, while the hooks and fake devices it may
    // call are still installed.
    CustomCommandEditor_CloseActive();
    RemoveEditorsHooks();
    RemoveAudioTracksHooks();
    SetCommandEditorsDevices(nullptr);
    SetCommandEditorHook(nullptr);
    Handlers.reset();
    vttest::VisualStore::TearDown();
    TempPath = OldTempPath;
  }
  // MultiSelect is on only during the loop, so that selecting the second command keeps the first.
  // Afterwards it is false, whatever it was before.
  void Select(std::initializer_list<TCustomCommand*> Commands) {
    Edit([&] {
      Store->MultiSelect = true;
      for (TCustomCommand* c : Commands) c->SetSelected(true);
      Store->MultiSelect = false;
    });
  }
  // Ticks or unticks a box as a click does (its click handlers run).
  static void Tick(QAbstractButton* Box, bool On) {
    // A click toggles, so a box that already has the wanted state must not be clicked.
    if (Box->isChecked() != On) Box->click();
  }
  // The entries keep their "after:" prefix, so tests compare the end of the text.
  QStringList After() const { return UndoOwner.Steps.filter(QStringLiteral("after:")); }

  TUndoOwner UndoOwner;
  TUndoHook Hook;
  TFakeEditorDevices Devices;
  std::unique_ptr<TBinaryFileUndoHandlers> Handlers;
  QString OldTempPath;
  FakeHost Host;
};

}  // namespace edtest
