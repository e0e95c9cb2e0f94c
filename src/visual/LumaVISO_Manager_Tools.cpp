// The operator's tools around the running show: camera modes, the full-screen and antialiasing
// menus, screenshots, object reloads, the draw order of selected commands and picking.
#include "visual/LumaVISO_Manager.h"

#include "core/Globale_Definitionen_Setup.h"
#include "core/ScopeExit.h"
#include "core/Globale_Definitionen_System.h"
#include "playback/GlobalMedia_Manager.h"
#include "project/CommandList_Manager_Hooks.h"
#include "render/core/QMT_D3D_Renderer.h"
#include "render/objects/QMT_ModifierImage.h"
#include "visual/LumaVISO_ModifierDevice.h"
#include "visual/LumaVISO_ObjectDevice.h"
#include "visual/LumaVISO_PictureFiles.h"
#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_List.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"
#include "project/MehrSpurProjekt.h"
#include "render/objects/QMT_D3D_Image.h"
#include "render/objects/QMT_Object_Drawer.h"
#include "visual/Custom_Device.h"
#include "visual/LumaVISO_DeviceCommandValues.h"

#include <QAction>
#include <QDateTime>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QVariant>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cmath>

// ---- cameras ----

void TLumaVISOManager::ActiveCameraToFreeCameraMode() {
  // Free mode is switched on the device here, while FUserCameraControlActive is left alone.
  // SetUserCameraControlActive(true) calls this method, so setting that flag from here would make
  // the two call each other.
  if (!Enabled()) return;
  if (TLumaVISO_SceneDevice* s = LumaVISO_ActiveSceneDevice()) s->SetFreeCameraMode(true);
  Invalidate_EditorTracks();
}

void TLumaVISOManager::ActiveCameraToInitialPosition() {
  if (!Enabled()) return;
  if (TLumaVISO_SceneDevice* s = LumaVISO_ActiveSceneDevice()) {
    // The camera is repositioned before free mode is set, and the input controllers are reset
    // afterwards. The renderer may be absent, so that reset is conditional.
    s->CameraToInitialPosition();
    s->SetFreeCameraMode(true);
  }
  if (FRenderer) FRenderer->Reset_AllInputControllers();
  Invalidate_EditorTracks();
}

void TLumaVISOManager::ActiveCameraToShowPosition() {
  if (!Enabled()) return;
  TLumaVISO_SceneDevice* s = LumaVISO_ActiveSceneDevice();
  // A camera that is not in free mode keeps its state, and the call then comes down to a repaint
  // of the tracks. Otherwise the user control flag is dropped first; with false,
  // SetUserCameraControlActive does not touch the camera mode, so it can't undo the next line.
  if (s && s->GetFreeCameraMode()) {
    SetUserCameraControlActive(false);
    s->SetFreeCameraMode(false);
    s->Status.StatusChanged_SceneDevice = true;
    if (FRenderer) FRenderer->Reset_AllInputControllers();
  }
  Invalidate_EditorTracks();
}

void TLumaVISOManager::Cameras_EnableAll() {
  if (!Enabled()) return;
  SetUserCameraControlActive(false);
  // Works on the whole array of scene devices, not just the active one. Slots may be empty, hence
  // the null test.
  for (const std::unique_ptr<TLumaVISO_SceneDevice>& s : FLumaVISO_SceneDevice)
    if (s) s->SetFreeCameraMode(false);
  Invalidate_EditorTracks();
}

bool TLumaVISOManager::ActiveCameraHasInitialStatus() const {
  const TLumaVISO_SceneDevice* s = LumaVISO_ActiveSceneDevice();
  // With no active scene device the answer is false, so a caller can't tell that case from a
  // camera that was moved.
  return s && s->CameraHasInitialStatus();
}

void TLumaVISOManager::SetUserCameraControlActive(bool Value) {
  // Repeating the current value is a no-op, so the change tag moves only on a real switch.
  if (FUserCameraControlActive == Value) return;
  FUserCameraControlActive = Value;
  TLumaVISO_SceneDevice* s = LumaVISO_ActiveSceneDevice();
  // Switching control on also pulls the active camera into free mode if it isn't there yet.
  // Switching it off leaves the camera mode as it is; ActiveCameraToShowPosition and
  // Cameras_EnableAll clear that themselves.
  if (Value && s && !s->GetFreeCameraMode()) ActiveCameraToFreeCameraMode();
  IncCameraModeChangedTag();
}

// ---- menus ----

void BuildFullscreenResolutionMenu(TQMT_D3D_Renderer& R, QMenu* List, QAction* Info, QAction* ActionInfo,
                                   int32_t LinesToBreak) {
  if (!List) return;
  List->clear();
  // clear() removes the entries, but the output submenus are children of List and would survive
  // it, piling up with each rebuild. Restricting the search to direct children matters: anything
  // nested is deleted with its parent and must not be deleted a second time.
  for (QMenu* sub : List->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) delete sub;
  // The selected index may have no mode behind it. The texts are then built with an empty
  // description and hint.
  const TQMT_D3D_Renderer_FullscreenModeListItem* selected = R.GetFullscreenModes(R.FFullscreenMode_Index);
  const QString description = selected ? selected->FDescription : QString();
  const QString hint = selected ? selected->FHint : QString();
  const QString caption = QStringLiteral("Fullscreen resolution: ") + description + QStringLiteral(" ...");
  if (Info) {
    Info->setText(caption);
    Info->setStatusTip(QStringLiteral("Selected Fullscreen resolution: ") + hint);
  }
  if (ActionInfo) {
    ActionInfo->setText(caption);
    ActionInfo->setStatusTip(QStringLiteral("Toggle Fullscreen / Select Fullscreen resolution\r\n") + hint);
  }
  QMenu* parent = List;
  // lines counts the entries in the current column or submenu and decides about breaks. counter
  // runs on through separators and items and serves to number the separators' object names.
  int32_t lastOutput = -1, lines = 0, counter = 0;
  const int32_t n = R.GetFullscreenModesCount();
  TQMT_D3D_Renderer_FullscreenModeListItem* prev = n > 0 ? R.GetFullscreenModes(0) : nullptr;
  for (int32_t i = 0; i < n; ++i) {
    TQMT_D3D_Renderer_FullscreenModeListItem* current = R.GetFullscreenModes(i);
    if (!current) continue;
    bool newGroup = false;
    // A new group starts where exclusive and non-exclusive modes meet, or where an exclusive mode
    // covers a different rectangle than its predecessor. Non-exclusive neighbours with different
    // rectangles stay in one group.
    if (i > 0 && prev) {
      const D3D12_RECT a = prev->GetRect(R), b = current->GetRect(R);
      const bool otherRect = a.left != b.left || a.top != b.top || a.right != b.right || a.bottom != b.bottom;
      if ((current->IsExclusiveFullscreen() && otherRect) ||
          prev->IsExclusiveFullscreen() != current->IsExclusiveFullscreen()) {
        // A group is set off either by a separator or by a new column. With LinesToBreak at 20, a
        // group starting after 12 entries gets a separator here; after 20 entries it gets none,
        // and its first item carries the column break further down.
        if (lines < LinesToBreak) {
          ++counter;
          QAction* line = parent->addSeparator();
          line->setText(QStringLiteral("-"));
          line->setObjectName(QStringLiteral("MI_FSM_Line") + QString::number(counter));
        }
        newGroup = true;
      }
    }
    // The order of the mode list matters here. Modes of one output have to be adjacent, because a
    // submenu is opened whenever the output index changes, and entries meant to sit directly in
    // List have to come before the first submenu, because parent does not return to List.
    if (current->FFullscreenTec == ftExclusiveDXGI && current->FDXGIFullscreen_Index_AdapterOutput != lastOutput) {
      lastOutput = current->FDXGIFullscreen_Index_AdapterOutput;
      QMenu* output = new QMenu(current->OuputDescription(R), List);
      output->setObjectName(QStringLiteral("MI_FSM_Exclusive_ForOutput") + QString::number(lastOutput));
      output->menuAction()->setCheckable(true);
      List->addMenu(output);
      parent = output;
      // The new submenu starts with an empty column. A group that opens a submenu therefore gets
      // no column break on its first item, even if the previous menu was full.
      lines = 0;
    }
    ++counter;
    QAction* item = new QAction(current->FDescription, parent);
    item->setObjectName(QStringLiteral("MI_FSM") + QString::number(i));
    item->setCheckable(true);
    item->setChecked(i == R.FFullscreenMode_Index);
    item->setData(i);
    item->setStatusTip(current->FHint);
    // The item is the connection's context, so the connection ends when a rebuild deletes the
    // item. The renderer is captured by reference and has to outlive the menu, and i is a position
    // in the mode list, so the menu must be rebuilt if that list changes.
    QObject::connect(item, &QAction::triggered, item, [&R, i] { R.SetFullscreenMode_Index(i); });
    // The submenu's own entry is ticked too, so the selected mode can be traced from the top level
    // without opening each output.
    if (item->isChecked() && parent != List) parent->menuAction()->setChecked(true);
    if (newGroup && lines >= LinesToBreak) {
      item->setProperty("BarBreak", true);  // starts a new column
      lines = 0;
    } else {
      ++lines;
    }
    parent->addAction(item);
    prev = current;
  }
}

void BuildAntiAliasingModesMenu(TQMT_D3D_Renderer& R, QMenu* List, QAction* Info) {
  if (!List) return;
  // This menu has no submenus, so clear() is enough here.
  List->clear();
  if (Info) {
    const TQMT_Renderer_AntialiasingMode* m = R.GetAntialiasingModePtr(R.FAntialiasingMode_Wanted);
    const QString name = m ? m->Name : QString(), description = m ? m->Description : QString();
    Info->setText(name);
    Info->setStatusTip(QStringLiteral("AntiAliasing: ") + name + QStringLiteral("\r\n") + description);
  }
  const int32_t count = R.GetAntialiasingModes_Count();
  for (int32_t k = 0; k < count; ++k) {
    const TQMT_Renderer_AntialiasingMode* m = R.GetAntialiasingModePtr(k);
    if (!m) continue;
    QAction* item = new QAction(m->Description, List);
    item->setStatusTip(m->Name + QStringLiteral("\r\n") + m->Description);
    item->setData(k);
    item->setCheckable(true);
    // The tick follows the wanted mode. A mode that is not available stays in the list greyed out,
    // and one that is not visible still gets an item, so the item data matches the renderer's
    // index.
    item->setChecked(k == R.FAntialiasingMode_Wanted);
    item->setVisible(m->Visible);
    item->setEnabled(m->Available);
    QObject::connect(item, &QAction::triggered, item, [&R, k, count] {
      if (k >= 0 && k < count) R.SetAntialiasingMode_Wanted(k);
    });
    List->addAction(item);
    if (m->PopuMenuPlaceLineBelow) List->addSeparator()->setText(QStringLiteral("-"));
  }
}

void TLumaVISOManager::Build_FullscreenResolutionSubMenu(QMenu* aMenuItemList, QAction* aMenuItemInfo,
                                                         QAction* aActionInfo) {
  // Without a renderer the menu and both actions keep their previous contents.
  if (FRenderer)
    BuildFullscreenResolutionMenu(*FRenderer, aMenuItemList, aMenuItemInfo, aActionInfo,
                                  FFullscreenPopupMenu_NumLinesToBreak);
}

void TLumaVISOManager::Build_AntiAliasingModesSubMenu(QMenu* aMenuItemList, QAction* aMenuItemInfo) {
  if (FRenderer) BuildAntiAliasingModesMenu(*FRenderer, aMenuItemList, aMenuItemInfo);
}

// ---- screenshots ----

QString ScreenShotFileName(const QString& DestFileName, const QString& Folder, const QString& ProjectFile,
                           const QDateTime& Now) {
  QString name;
  if (!DestFileName.isEmpty()) {
    const QFileInfo f(DestFileName);
    // The extra 1 removes the dot. "out.tiff" has 8 characters and a 4-character suffix, so the
    // left 3 remain and the result is "out.png". A name without a suffix simply gets ".png"
    // appended.
    const QString base = f.suffix().isEmpty() ? DestFileName : DestFileName.left(DestFileName.size() - f.suffix().size() - 1);
    // Only a lower-case ".jpg" keeps its format; everything else is saved as PNG.
    name = base + (f.suffix().startsWith(QLatin1String("jpg")) ? QStringLiteral(".jpg") : QStringLiteral(".png"));
  } else {
    const QLocale l = QLocale::system();
    // The short formats come from the system locale, so the separators differ between machines. A
    // time of 18:30 ends up as 18_30.
    QString stamp = l.toString(Now.date(), QLocale::ShortFormat) + QLatin1Char(' ') + l.toString(Now.time(), QLocale::ShortFormat);
    // Date separators must not become folders.
    for (QChar c : {QLatin1Char('.'), QLatin1Char(':'), QLatin1Char('/'), QLatin1Char('\\')}) stamp.replace(c, QLatin1Char('_'));
    name = Folder + QStringLiteral("/Screenshot");
    // completeBaseName cuts at the last dot only, so a project "Tour.v2.abc" contributes
    // "Tour.v2".
    if (!ProjectFile.isEmpty()) name += QLatin1Char(' ') + QFileInfo(ProjectFile).completeBaseName();
    name += QLatin1Char(' ') + stamp + QStringLiteral(".png");
  }
  return name;
}

QString TLumaVISOManager::MakeAScreenShot(const QString& DestFileName, int32_t /*MaxSize*/, bool WaitForScreenReady) {
  TQMT_D3D_Renderer* r = FRenderer.get();
  // An empty result stands for "no picture", both for these preconditions and for a failed save or
  // wait later on.
  if (ShuttingDown() || !Enabled() || !FOutputForm || !r || !r->FRenderer_Initialized) return QString();
  QString written;
  auto write = [&] {
    // The window size is in logical units and the frame is saved in device pixels. A 1280 x 720
    // window at a ratio of 1.5 gives 1920 x 1080.
    const QSize size = FOutputForm->size() * FOutputForm->devicePixelRatio();
    TCommandListmanager* store = VisualDevicesCommandStore();
    const TMehrSpurProjekt* project = store ? store->ParentMehrSpurProjekt() : nullptr;
    // The name is made when the picture is written, not when the call starts, so after a wait the
    // time stamp belongs to the saved frame. The clock can be replaced through FScreenShotClock.
    const QString name = ScreenShotFileName(DestFileName, ScreenshotsFolder,
                                            project ? project->GetProjektDateiName() : QString(),
                                            FScreenShotClock ? FScreenShotClock() : QDateTime::currentDateTime());
    if (SaveFrameAsPicture(*r, size.width(), size.height(), name)) written = name;
  };
  if (!WaitForScreenReady) {
    write();
    return written;
  }
  // Both wait settings are remembered before they are changed, since the renderer may already be
  // in this mode for another reason. Each way out below has to put back these values rather than a
  // fixed false.
  const bool stepping = r->GetWaitFor_UpdatedAndWaiting_Event();
  const bool incomplete = r->FWaitFor_UpdatedAndWaiting_Event_AllowInclompleteFrame;
  r->SetWaitFor_UpdatedAndWaiting_Event(true);
  r->FWaitFor_UpdatedAndWaiting_Event_AllowInclompleteFrame = true;
  try {
    // If the renderer does not report an updated frame within the limit, nothing is written and
    // the caller gets the empty string.
    if (r->WaitForRendererUpdated(3000, false)) write();
  } catch (...) {
    // Same three steps as on the normal path: release the renderer with RendererUpdated, then
    // restore both settings. They are repeated here so that an exception from the wait or the save
    // can't leave the renderer in stepping mode.
    r->RendererUpdated();
    r->SetWaitFor_UpdatedAndWaiting_Event(stepping);
    r->FWaitFor_UpdatedAndWaiting_Event_AllowInclompleteFrame = incomplete;
    throw;
  }
  r->RendererUpdated();
  r->SetWaitFor_UpdatedAndWaiting_Event(stepping);
  r->FWaitFor_UpdatedAndWaiting_Event_AllowInclompleteFrame = incomplete;
  return written;
}

// ---- objects ----

void TLumaVISOManager::ForceReloadObjects(bool ForceUpdateOnly) {
  if (!Enabled()) return;
  // Shift held: everything is looked at again, but only what changed is loaded anew.
  Qt::KeyboardModifiers held = Qt::NoModifier;
  // An installed FKeyboardModifiers replaces the real keyboard. Otherwise the keys are queried
  // only while the application is active, so a Shift pressed in another program has no effect.
  if (FKeyboardModifiers)
    held = FKeyboardModifiers();
  else if (QGuiApplication::applicationState() == Qt::ApplicationActive)
    held = QGuiApplication::queryKeyboardModifiers();
  const bool shift = held.testFlag(Qt::ShiftModifier);
  for (const std::unique_ptr<TLumaVISO_ObjectDevice>& d : FLumaVISO_ObjectDevice)
    if (d && d->ScreenImage()) d->ScreenImage()->Force_UpdateObject(0, !ForceUpdateOnly && !shift, true);
  // Modifiers are just flagged for an update here, and neither Shift nor ForceUpdateOnly makes a
  // difference to them.
  for (const std::unique_ptr<TLumaVISO_ModifierDevice>& m : FLumaVISO_ModifierDevice)
    if (m) m->NeedsUpdate_Object = true;
}

void TLumaVISOManager::ForceFreeUnusedImages() {
  // The global pointer is loaded once into a local, so the test and the call work on the same
  // value.
  if (TGlobalImageDateiManager* c = GlobalImageDateiManager.load()) c->ForceFreeUnused_Images();
}

void TLumaVISOManager::UnLoadObjects(bool SelectedAndWithinLocatorONLY) {
  if (!Enabled()) return;
  if (!SelectedAndWithinLocatorONLY) {
    if (FRenderer) FRenderer->UnloadObjects();  // all of them, through the loader thread
    return;
  }
  const QString what = QStringLiteral("Unloading selected objects within locator...");
  LumaVISOManagerLog(what);
  TGlobalMediaManager* t = GlobalMediaManager.load();
  // Without a media manager the position counts as 0, so only commands that cover position 0 can
  // match.
  const int64_t pos = t ? t->GetPlayPosition() : 0;
  for (int32_t a = 0; a < LumaVISO_NumAddresses; ++a) {
    TLumaVISO_ObjectDevice* d = FLumaVISO_ObjectDevice[size_t(a)].get();
    const TCustomCommand* c = d ? d->Actual_LoadObjectCommand_Loaded() : nullptr;
    // Both ends of the command's range are included. With a range of 1000 to 5000 the object is
    // unloaded at position 5000 and kept at 5001. The test uses the command that is loaded at the
    // address, not others that may lie there.
    if (!c || !c->Selected() || pos < c->GetMinPosition() || pos > c->GetMaxPosition()) continue;
    LumaVISOManagerLog(what + QStringLiteral("@Address[") + QString::number(a) + QStringLiteral("]..."));
    if (TQMT_D3D_Image* i = d->ScreenImage()) i->UnloadObject(false);
    // The device's record of what it has loaded is reset along with the image, also when there is
    // no image to unload.
    d->Reset_Actuals(false);
  }
  LumaVISOManagerLog(what + QStringLiteral("OK"));
}

void TLumaVISOManager::ForceUnloadObjects() {
  // Unlike UnLoadObjects, this runs even when the manager is not enabled, and it covers the
  // modifier images as well as the object images.
  for (const std::unique_ptr<TLumaVISO_ObjectDevice>& d : FLumaVISO_ObjectDevice)
    if (d && d->ScreenImage()) d->ScreenImage()->Assign_Nil();
  for (const std::unique_ptr<TLumaVISO_ModifierDevice>& m : FLumaVISO_ModifierDevice)
    if (m && m->GetScreenModifierImage()) m->GetScreenModifierImage()->Assign_Nil();
}

bool TLumaVISOManager::UpdateChangedAndFreeUnusedImages() {
  // A plain QCoreApplication has no application state or cursor, so the type is checked before
  // either is used. In the background nothing is updated.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ||
      QGuiApplication::applicationState() != Qt::ApplicationActive)
    return false;
  PushScreenCursor(Qt::WaitCursor);
  // The cursor is put back when the scope ends, which also covers the early return on the next
  // line.
  TScopeExit restore([] { PopScreenCursor(); });
  if (!Enabled()) return false;
  LumaVISOManagerLog(QStringLiteral("Updating changed devices..."));
  // The loop does not stop at the first hit, because each device has to check its own files. The
  // result just records whether at least one of them changed.
  bool any = false;
  for (const std::unique_ptr<TLumaVISO_ObjectDevice>& d : FLumaVISO_ObjectDevice)
    if (d && d->Update_Changed_ImageFiles()) any = true;
  if (any) Invalidate_EditorTracks();
  // The image manager gets its request even if no device reported a change.
  if (TGlobalImageDateiManager* c = GlobalImageDateiManager.load()) c->RequestUpdate_Images();
  return any;
}

void TLumaVISOManager::ChangeUsed_MaxPictureSize(int32_t newWidth, int32_t newHeight) {
  if (newWidth == MaxPictureWidth && newHeight == MaxPictureHeight) return;
  // Sizes are clamped to at least 1, so 0 x 1080 is stored as 1 x 1080. The new limit is only
  // stored; this method reloads nothing.
  MaxPictureWidth = std::max(newWidth, 1);
  MaxPictureHeight = std::max(newHeight, 1);
}

// The repaint is queued even when the caller is already on the main thread, so it happens after
// this method has returned. Without an application object the call does nothing.
void TLumaVISOManager::Invalidate_EditorTracks() {
  // Camera switches come from any thread; the tracks repaint on the main thread.
  if (QCoreApplication* app = QCoreApplication::instance())
    QMetaObject::invokeMethod(app, [] { TimelineHook().Invalidate_Tracks(nullptr); }, Qt::QueuedConnection);
}

// ---- draw order ----

bool MaxDrawOrderOf(const std::vector<TDrawOrderEntry>& Entries, int32_t& MinWithinSelected,
                    int32_t& MaxWithinUnSelected, int32_t& MaxTotal) {
  // The extreme values mean "none seen yet". They are tested after the loop and are not handed out
  // when one of the two groups is missing.
  MinWithinSelected = INT32_MAX;
  MaxWithinUnSelected = INT32_MIN;
  MaxTotal = 0;
  for (const TDrawOrderEntry& e : Entries) {
    if (e.DrawOrder == 0) continue;  // not set
    MaxTotal = std::max(MaxTotal, e.DrawOrder);
    if (e.Selected) MinWithinSelected = std::min(MinWithinSelected, e.DrawOrder);
    else MaxWithinUnSelected = std::max(MaxWithinUnSelected, e.DrawOrder);
  }
  // A comparison needs at least one set order on each side. If one side is missing, both limits
  // become 0, while MaxTotal keeps what was found.
  if (MinWithinSelected != INT32_MAX && MaxWithinUnSelected != INT32_MIN) return true;
  MinWithinSelected = MaxWithinUnSelected = 0;
  return false;
}

int32_t AdjustSelectedDrawOrders(std::vector<TDrawOrderEntry>& Entries) {
  int32_t minSelected = 0, maxUnselected = 0, maxTotal = 0;
  if (!MaxDrawOrderOf(Entries, minSelected, maxUnselected, maxTotal)) return 0;
  // The shift puts the lowest selected order 10 above the highest unselected one. With 5 and 8
  // selected and 20 unselected it is 20 - 5 + 10 = 25, giving 30 and 33. The sum is formed in 64
  // bits so that it can't overflow.
  const int64_t delta = int64_t(maxUnselected) - minSelected + 10;
  // Nothing moves if the selection is already at least 10 above the rest. A smaller gap is topped
  // up: 25 over 20 gives a shift of 5.
  if (delta <= 0) return 0;
  // One shift for the whole selection keeps the distances within it, except where a value is
  // capped at INT32_MAX. Orders of 0 mean "not set" and stay 0.
  for (TDrawOrderEntry& e : Entries)
    if (e.Selected && e.DrawOrder != 0) e.DrawOrder = int32_t(std::min<int64_t>(e.DrawOrder + delta, INT32_MAX));
  return int32_t(delta);
}

std::vector<TDrawOrderEntry> TLumaVISOManager::DrawOrderEntries(TCommandListmanager* Store) {
  std::vector<TDrawOrderEntry> out;
  for (int32_t a = 0; a < LumaVISO_NumAddresses; ++a) {
    TCommandList* list = DeviceCommandList(Store, devclass::ObjectSetParameters, a);
    // An address may have no list, which the loop condition covers. The entries keep raw pointers
    // into the commands, so they may be followed only while the caller holds access to the store.
    for (int32_t i = 0; list && i < list->CommandCount(); ++i)
      if (TCustomCommand* c = list->GetCommand(i))
        if (auto* p = dynamic_cast<ILumaVISOObjectSetParameters*>(c))
          out.push_back({p->SetParametersStatus().DrawOrder, c->Selected(), p});
  }
  return out;
}

bool TLumaVISOManager::MaxDrawOrderInProject(int32_t& MinWithinSelected, int32_t& MaxWithinUnSelected,
                                             int32_t& MaxTotal) {
  // The outputs are zeroed first, so a caller that gets false because of refused access still
  // reads defined values.
  MinWithinSelected = MaxWithinUnSelected = MaxTotal = 0;
  TCommandListmanager* store = VisualDevicesCommandStore();
  TStoreAccess access(store, false);
  if (!access) return false;
  const std::vector<TDrawOrderEntry> entries = DrawOrderEntries(store);
  // Access is given up before the calculation, which needs just the copied numbers and selection
  // flags and does not follow the command pointers.
  access.Release();
  return MaxDrawOrderOf(entries, MinWithinSelected, MaxWithinUnSelected, MaxTotal);
}

void TLumaVISOManager::AutoAdjustDrawOrderOfSelectedCommands() {
  TCommandListmanager* store = VisualDevicesCommandStore();
  // Access is held to the end of the method here, since the new orders are written back through
  // the pointers collected in the entries.
  const TStoreAccess access(store, true);
  if (!access) return;
  std::vector<TDrawOrderEntry> entries = DrawOrderEntries(store);
  if (AdjustSelectedDrawOrders(entries) > 0)
    for (const TDrawOrderEntry& e : entries)
      if (e.Selected && e.Command) e.Command->SetDrawOrder(e.DrawOrder);
}

// ---- picking ----

int32_t PickSearchIn(std::vector<TPickEntry>& List, QPoint MausPos, QSize ClientSize, int32_t ActualDeviceAddress) {
  const int32_t w2 = ClientSize.width() / 2, h2 = ClientSize.height() / 2;
  // This return comes before the list is touched, so the caller's entries keep their order and the
  // invisible ones stay in.
  if (w2 <= 0 || h2 <= 0) return -1;  // no area to point into
  // Maps the mouse to -1..1 with y pointing up, to match the objects' centres. In an 800 x 600
  // window the point (600, 150) becomes (200 / 400, 150 / 300) = (0.5, 0.5).
  const float mx = float(MausPos.x() - w2) / float(w2), my = -float(MausPos.y() - h2) / float(h2);
  std::erase_if(List, [](const TPickEntry& e) { return e.Invisible; });
  // Distance is measured to the object's centre, so its size and outline play no part in the
  // choice.
  for (TPickEntry& e : List) e.PickDistance = std::hypot(e.CenterX - mx, e.CenterY - my);
  // A stable sort keeps objects at equal distance in their incoming order, so repeated clicks step
  // through them in the same sequence.
  std::stable_sort(List.begin(), List.end(),
                   [](const TPickEntry& a, const TPickEntry& b) { return a.PickDistance < b.PickDistance; });
  if (List.empty()) return -1;
  if (ActualDeviceAddress < 0 || ActualDeviceAddress >= LumaVISO_NumAddresses) return List.front().Address;
  // Clicking again steps outwards from the current object and wraps round. With addresses sorted
  // as 7, 3, 9, a current 7 gives 3 and a current 9 gives 7. A current address that is not in the
  // list leaves next at 0, which gives the nearest, 7.
  size_t next = 0;
  for (size_t i = 0; i < List.size(); ++i)
    if (List[i].Address == ActualDeviceAddress) {
      next = i + 1;
      break;
    }
  return next < List.size() ? List[next].Address : List.front().Address;
}

int32_t TLumaVISOManager::PickSearch(QPoint MausPos, int32_t ActualDeviceAddress) {
  if (!FOutputForm) return -1;
  // The lock is held until the method returns, because the draw list is first read and then
  // replaced.
  std::lock_guard lock(CS_DrawDeviceListAccess);
  std::vector<TPickEntry> list;
  for (TLumaVISO_ObjectDevice* d : DrawList_ObjectDevices) {
    const TD3DColorValue& c = d->Status.S.ObjectColor;
    // An object counts as invisible when all four colour components are 0; alpha 0 alone is not
    // enough. The last value is a placeholder that PickSearchIn fills with the distance.
    list.push_back({d->GetAddress(), c.r == 0 && c.g == 0 && c.b == 0 && c.a == 0, d->Status.S.Center.x,
                    d->Status.S.Center.y, 0});
  }
  // The form's size is in logical units, so the mouse position has to be relative to the form and
  // in the same units.
  const int32_t answer = PickSearchIn(list, MausPos, FOutputForm->size(), ActualDeviceAddress);
  // The draw list follows the picked order until the next frame rebuilds it.
  std::vector<TLumaVISO_ObjectDevice*> sorted;
  for (const TPickEntry& e : list)
    for (TLumaVISO_ObjectDevice* d : DrawList_ObjectDevices)
      if (d->GetAddress() == e.Address) sorted.push_back(d);
  // PickSearchIn has removed the invisible entries, so those devices also drop out of the draw
  // list here, and the rest are stored nearest first.
  DrawList_ObjectDevices = std::move(sorted);
  return answer;
}
