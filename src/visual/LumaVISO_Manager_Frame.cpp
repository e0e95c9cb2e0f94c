// One frame of the visual show on the render thread: the used addresses, the parallel device
// updates, the draw list and its order, the head passes and the end-of-frame reset.
#include "visual/LumaVISO_Manager.h"

#include "core/Global_StartupManager_State.h"
#include "core/Global_SyncThreadAccessManager.h"
#include "platform/HookSlot.h"
#include "playback/GlobalMedia_Manager.h"
#include "project/CommandList_Manager_Command.h"
#include "project/CommandList_Manager_Registry.h"
#include "project/CommandList_Manager_Store.h"
#include "render/foundation/QMT_Renderer_Types_Defaults.h"
#include "render/objects/QMT_D3D_Image.h"
#include "ui/Progress_Dlg.h"
#include "visual/LumaVISO_DeviceCommandValues.h"
#include "visual/Visual_CaptureFeed.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

namespace {

void Log(const QString& Text) { LumaVISOManagerLog(Text); }

QString Ms(qint64 Nanoseconds) { return QString::number(double(Nanoseconds) / 1e6, 'f', 2) + QStringLiteral("ms"); }

// Differences of at most this size count as a tie in CompareDrawListObjectDevices: a gap of
// 0.0000001 passes on to the next sort key, a gap of 0.000001 decides.
constexpr float kEpsilon = 1.192093E-7f;

THookSlot<TVisualCapturePollFunc> g_CapturePoll{"VisualCapturePoll"};

bool ShaderIsRayTracingOnly(TLumaVISO_ObjectDevice*) {
  // No technique of this renderer is ray-tracing only.
  return false;
}

// The addresses at which the object tracks' command classes hold commands.
std::vector<int32_t> CollectUsedAddresses(TCommandListmanager* Store) {
  // The class IDs are gathered once, so the loop over the addresses only has to ask the store
  // about them.
  std::vector<int32_t> ids;
  const TSpurControlClass objectTrack = NamedClassIdentity(QStringLiteral("TLumaVISOObjectSpurControl"));
  for (TCustomCommandClass c : RegisteredCommandClasses())
    if (c != nullptr && c->SpurControlClass() == objectTrack) ids.push_back(c->CommandClass_GUID());
  std::vector<int32_t> used;
  for (int32_t a = 0; a < LumaVISO_NumAddresses; ++a)
    for (int32_t id : ids)
      if (DeviceCommandList(Store, id, a) != nullptr) {
        used.push_back(a);
        // One command list is enough. An address filled by two classes is still listed once, and
        // the result is in ascending order without duplicates.
        break;
      }
  return used;
}

}  // namespace

void SetVisualCapturePoll(TVisualCapturePollFunc Poll) { g_CapturePoll.Set(Poll); }

// ---- used addresses ----

void TLumaVISOManager::CalculateUsedDevicesList(bool ForcedUpdate) {
  TSyncThreadAccessManager* sync = GlobalSyncThreadAccessManager();
  const TSyncAccessScope held(sync, ThreadIndex, false, 0);
  // Without access nothing is touched: the lists stay as they are and
  // CommandsAddressesChanged_Reset is not called, so a pending change is left for a later call.
  if (!held) return;
  {
    std::lock_guard lock(CS_UsedDeviceListAccess);
    TGlobalMediaManager* t = GlobalMediaManager.load();
    TCommandListmanager* store = VisualDevicesCommandStore();
    bool changed = false;
    if (t != nullptr) {
      changed = Actual_CommandListManager != store;
      // Kept apart from the comparison above so that the store's change mark is also asked for
      // when the store itself has changed.
      if (store != nullptr && store->CommandsAddressesChanged_Reset()) changed = true;
    }
    if (ForcedUpdate || changed) {
      try {
        Actual_CommandListManager = store;
        Log(QStringLiteral("Updating used devices..."));
        // After the swap the old list holds the addresses used so far. The loop below strikes out
        // those still in use, which leaves the dropped ones. With {1, 2, 5} before and {2, 5, 7}
        // now, the old list shrinks to {1} and only address 1 loses its image.
        std::swap(UsedDevicesList, OldUsedDevicesList);
        UsedDevicesList.clear();
        // With no store the used list stays empty, so all former addresses remain in the old list
        // and are released below.
        if (store != nullptr) {
          Log(QStringLiteral("Calculating used devices..."));
          const std::vector<int32_t> used = CollectUsedAddresses(store);
          Log(QStringLiteral("Calculating used devices OK (%1 device(s) in use)").arg(used.size()));
          for (int32_t a : used) {
            UsedDevicesList.push_back(a);
            OldUsedDevicesList.erase(std::remove(OldUsedDevicesList.begin(), OldUsedDevicesList.end(), a),
                                     OldUsedDevicesList.end());
            // This resets addresses that stay in use as well as new ones, because a changed store
            // may hold different commands at the same address.
            ResetDevicesOfAddress(a);
          }
        }
        for (int32_t a : OldUsedDevicesList) {
          TLumaVISO_ObjectDevice* o = ObjectDevice(a);
          if (o->LumaVISODrawer().FScreenImage != nullptr) o->LumaVISODrawer().FScreenImage->Assign_Nil();
          ResetDevicesOfAddress(a);
          o->SetNeedsDisplayDevSettings(true);
        }
      } catch (const std::exception& e) {
        Log(QStringLiteral("CalculateUsedDevicesList error: ") + QString::fromUtf8(e.what()));
      }
      OldUsedDevicesList.clear();
      Log(QStringLiteral("Updating used devices OK"));
    }
  }
}

// Puts the devices of one address back to their default state and marks them for update, so values
// from earlier commands are not carried on. A indexes the device arrays without a check, so it
// must be a valid address.
void TLumaVISOManager::ResetDevicesOfAddress(int32_t A) {
  const size_t i = size_t(A);
  auto flags = [](TCustom_Device& d) {
    d.NeedsUpdate_Device = true;
    d.NeedsUpdate_Object = true;
  };
  FLumaVISO_MaskCoordsDevice[i]->Status = Default_MaskCoordsDeviceStatus;
  flags(*FLumaVISO_MaskCoordsDevice[i]);
  // The scene device only gets its update flags here; unlike its neighbours, its status is not
  // overwritten.
  flags(*FLumaVISO_SceneDevice[i]);
  FLumaVISO_ModifierDevice[i]->Status.S = Default_ModifierDeviceStatus;
  flags(*FLumaVISO_ModifierDevice[i]);
  FLumaVISO_DuzevDevice[i]->Status.S = Default_DuzevDeviceStatus;
  flags(*FLumaVISO_DuzevDevice[i]);
  FLumaVISO_FogDevice[i]->Status.S = Default_FogDeviceStatus;
  flags(*FLumaVISO_FogDevice[i]);
  TLumaVISO_ObjectDevice& o = *FLumaVISO_ObjectDevice[i];
  o.Reset_Actuals(false);
  o.Reset_Status(true);
  o.NeedsUpdate_CompleteStatus = true;
  o.NeedsUpdate_SetParameters = true;
  flags(o);
}

// Index is a position in the used list, not an address: with {2, 5, 7} in use, index 1 gives the
// device of address 5. The list can change between Used_ObjectDevices_Count and this call, so an
// index that was valid may throw. Use UsedDevicesSnapshot to walk one consistent list.
TLumaVISO_ObjectDevice* TLumaVISOManager::GetUsed_ObjectDevice(int32_t Index) {
  std::lock_guard lock(CS_UsedDeviceListAccess);
  if (Index < 0 || size_t(Index) >= UsedDevicesList.size()) throw std::out_of_range("List index out of bounds");
  return ObjectDevice(UsedDevicesList[size_t(Index)]);
}

int32_t TLumaVISOManager::Used_ObjectDevices_Count() {
  std::lock_guard lock(CS_UsedDeviceListAccess);
  return int32_t(UsedDevicesList.size());
}

std::vector<int32_t> TLumaVISOManager::UsedAddresses() {
  std::lock_guard lock(CS_UsedDeviceListAccess);
  return UsedDevicesList;
}

// The copy lets the frame's jobs walk the devices without holding the list lock while they work.
std::vector<TLumaVISO_ObjectDevice*> TLumaVISOManager::UsedDevicesSnapshot() {
  std::lock_guard lock(CS_UsedDeviceListAccess);
  std::vector<TLumaVISO_ObjectDevice*> out;
  out.reserve(UsedDevicesList.size());
  for (int32_t a : UsedDevicesList) out.push_back(ObjectDevice(a));
  return out;
}

// The frame holds this lock from DoPrepareScene to DoFinishedRendering, so another thread calling
// this waits until a prepared frame has ended.
std::vector<int32_t> TLumaVISOManager::DrawListAddresses() {
  std::lock_guard lock(CS_DrawDeviceListAccess);
  std::vector<int32_t> out;
  for (TLumaVISO_ObjectDevice* d : DrawList_ObjectDevices) out.push_back(d->GetAddress());
  return out;
}

// Takes over the base time of the first other used device whose stream has the same start time and
// whose loaded command covers PlayPosition, both ends included. For a command from 1000 to 2000,
// position 2000 matches and 2001 does not. BaseTime is written only when the result is true.
bool TLumaVISOManager::FindLiveStreamBaseTimeInUseAndSyncToIt(int32_t Address, int64_t StartZeit,
                                                              int64_t PlayPosition, int64_t& BaseTime) {
  std::lock_guard lock(CS_UsedDeviceListAccess);
  for (int32_t a : UsedDevicesList) {
    if (a == Address) continue;
    TLumaVISO_ObjectDevice* d = ObjectDevice(a);
    const TCustomCommand* c = d->Actual_LoadObjectCommand();
    // The tests for negative values come before the comparison, so an unset marker of -1 cannot
    // match a StartZeit of -1.
    if (d->Merker_LiveStreamBaseTime() >= 0 && d->Merker_LiveStreamStartZeit() >= 0 &&
        d->Merker_LiveStreamStartZeit() == StartZeit && c != nullptr && c->StartZeit() <= PlayPosition &&
        PlayPosition <= c->MaxPosition()) {
      const int64_t base = d->Merker_LiveStreamBaseTime();
      BaseTime = base;
      return true;
    }
  }
  return false;
}

// ---- the info line ----

void TLumaVISOManager::SetBusyLoadingStr(const QString& Value) {
  {
    std::lock_guard lock(FInfo_CS);
    FBusyLoadingStr = Value;
  }
  // Called after the lock's block has closed, so FInfo_CS is not held while the renderer takes the
  // text.
  if (FRenderer) FRenderer->SetBusyLoadingStr(Value);  // the screen's busy text
}
QString TLumaVISOManager::BusyLoadingStr() {
  std::lock_guard lock(FInfo_CS);
  return FBusyLoadingStr;
}
QString TLumaVISOManager::PrepareFrameTimeStr() {
  std::lock_guard lock(FInfo_CS);
  return FPrepareFrameTimeStr;
}
void TLumaVISOManager::SetStatusStr(const QString& Value) {
  std::lock_guard lock(FInfo_CS);
  FStatusStr = Value;
}
QString TLumaVISOManager::StatusStr() {
  std::lock_guard lock(FInfo_CS);
  return FStatusStr;
}

// ---- the jobs ----

void TLumaVISOManager::Job(const std::vector<TLumaVISO_ObjectDevice*>& Items,
                           const std::function<void(TLumaVISO_ObjectDevice*)>& Work) {
  // The threads share one counter and each draws the next free index from it, so no item is
  // handled twice. With three items and two threads, one may take 0 and 2 and the other 1; both
  // then draw an index past the end and stop. ProgramNotRunning is read once per thread, not
  // between items.
  auto work = [&] {
    if (ProgramNotRunning.load()) return;
    for (;;) {
      const int32_t i = ++FRenderPrepareHelperCurrentIndex;
      if (i >= int32_t(Items.size())) return;
      Work(Items[size_t(i)]);
    }
  };
  // The start value is -1 because the counter is raised before it is used, which makes 0 the first
  // index. There is one counter for the manager, so two Job calls must not overlap.
  auto init = [this] { FRenderPrepareHelperCurrentIndex.exchange(-1); };
  // Joined: the frame reads the results at once, also when another thread's pool call runs and
  // this one would count as nested.
  FRenderHelperThreadManager->Execute_MultithreadedJoined(work, init, FUseMultithreadingForThisFrame);
}

void TLumaVISOManager::DoPrepareScene() {
  if (TVisualCapturePollFunc poll = g_CapturePoll.Installed()) poll(int64_t(FRenderer->RenderFrameNr.load()));
  // These flags carry the frame's state to the later steps. DoRenderScene draws only if
  // FFramePrepared is set, and DoFinishedRendering uses the others to release exactly what was
  // taken here, whichever return ended the preparation.
  FFramePrepared = FFrameHasCommandListAccess = FFrameLeaveActualValuesCS = CurrentFrameCompletetlyRendered = false;
  FRenderer->FSceneDrawsNothing.store(true, std::memory_order_relaxed);  // until a draw list says otherwise
  WaitingTimeForCommandListAccess = 2000;
  TGlobalMediaManager* t = GlobalMediaManager.load();
  TSyncThreadAccessManager* sync = GlobalSyncThreadAccessManager();
  bool entered = false;
  if (t != nullptr && sync != nullptr && t->UpdateDevices())
    entered = sync->SyncAccess(true, ThreadIndex, false, {}, uint32_t(WaitingTimeForCommandListAccess));
  if (!entered) {
    if (!FDisplay_PlayStatus) return;
    if (TProgressDialog::Showing() || TProgressDialog::ShowRequests() > 0) {
      // The lower limit of 1 avoids a division by zero before a maximum is set. Progress 50 of 200
      // shows as 25.00%.
      const float p = float(TProgressDialog::Progress()) / float(std::max<int64_t>(1, TProgressDialog::MaxProgress())) * 100;
      SetBusyLoadingStr(QStringLiteral("loading (") + QString::number(p, 'f', 2) + QStringLiteral("%)..."));
    } else {
      const QString busy = BusyLoadingStr();
      // The text gains a dot with each frame that gets no access, and starts again at "busy" once
      // it is longer than 20 characters.
      SetBusyLoadingStr(busy.isEmpty() || busy.size() > 20 ? QStringLiteral("busy") : busy + QLatin1Char('.'));
    }
    return;
  }
  // From here on access is held, so every return below relies on DoFinishedRendering to give it
  // back.
  FFrameLeaveActualValuesCS = true;
  // Asked a second time because the answer may have changed while this thread waited for access.
  if (!t->UpdateDevices()) return SetBusyLoadingStr(QStringLiteral("busy updating devices..."));
  TCommandListmanager* store = VisualDevicesCommandStore();
  if (store == nullptr) {
    SetBusyLoadingStr(QString());
    // The used list is still brought up to date without a store, so devices of the former store
    // release their images.
    CalculateUsedDevicesList(false);
    return;
  }
  // Commands are being changed: the devices would read lists in the middle of the edit.
  if (!store->AllowCommandsAccess_Mode()) return SetBusyLoadingStr(QStringLiteral("busy updating commands..."));

  QElapsedTimer t0;
  t0.start();
  QString timing;
  FRenderHelperThreadManager->ResetNumThreadLoops();
  FFramePrepared = true;
  FFrameHasCommandListAccess = true;
  // Stays locked after this method returns, to keep the draw list unchanged through all head
  // passes. DoFinishedRendering unlocks it and must run before the next frame is prepared.
  CS_DrawDeviceListAccess.lock();
  CalculateUsedDevicesList(false);
  FUseMultithreadingForThisFrame = UseMultithreading();
  DrawList_ObjectDevices.clear();
  PrepareList_ObjectDevices.clear();
  // Read once, so that all update steps of this preparation work with the same time.
  const int64_t position = FPlayPosition.load();
  FLumaVISO_GlobalDevice->Update_Device(position);
  const std::vector<TLumaVISO_ObjectDevice*> used = UsedDevicesSnapshot();

  const auto Job_UpdateObjects = [&](TLumaVISO_ObjectDevice* d) {
    const bool draw = d->Update_Object(position);
    // Locked only after Update_Object, so the updates run in parallel and just the list entries
    // are made one at a time. Their order depends on the threads until SortDrawList runs.
    std::lock_guard lock(CS_DrawList_ObjectDevicesAddInternal);
    if (draw) DrawList_ObjectDevices.push_back(d);
    else d->SetActual_DrawingIndex(-1);
    // Independent of the draw decision: a device with a loaded command is prepared even when it is
    // not drawn in this frame.
    if (d->Actual_LoadObjectCommand() != nullptr) PrepareList_ObjectDevices.push_back(d);
  };
  const auto Job_UpdateDeviceBasics = [&](TLumaVISO_ObjectDevice* d) { d->Update_DeviceBasics(position); };
  const auto Job_UpdateDevicesAndPrepareDrawing = [&](TLumaVISO_ObjectDevice* d) {
    d->Update_Device(position);
    d->LumaVISODrawer().PrepareDrawing();
  };
  // Job returns only when all items are done, so both lists are complete before the later passes
  // read them.
  Job(used, Job_UpdateObjects);
  timing += QStringLiteral("O: ") + Ms(t0.nsecsElapsed());
  QElapsedTimer t1;
  t1.start();
  Job(used, Job_UpdateDeviceBasics);
  timing += QStringLiteral(" B: ") + Ms(t1.nsecsElapsed());
  t1.restart();
  // World matrices and scenes are updated on this thread alone, between the parallel passes.
  for (TLumaVISO_ObjectDevice* d : used) d->Update_WorldMatrix(position);
  timing += QStringLiteral(" W: ") + Ms(t1.nsecsElapsed());
  t1.restart();
  for (TLumaVISO_ObjectDevice* d : PrepareList_ObjectDevices) d->Update_Scene(position, true, false);
  timing += QStringLiteral(" C: ") + Ms(t1.nsecsElapsed());
  QElapsedTimer tP;
  tP.start();
  const std::vector<TLumaVISO_ObjectDevice*> prepare = PrepareList_ObjectDevices;
  Job(prepare, Job_UpdateDevicesAndPrepareDrawing);
  QElapsedTimer tS;
  tS.start();
  // The comparison reads status values of the devices, so sorting waits until the update jobs have
  // finished.
  SortDrawList(DrawList_ObjectDevices);
  FRenderer->FSceneDrawsNothing.store(DrawList_ObjectDevices.empty(), std::memory_order_relaxed);
  timing += QStringLiteral(" S: ") + Ms(tS.nsecsElapsed()) + QStringLiteral(" +P: ") + Ms(tP.nsecsElapsed());
  CurrentFrameCompletetlyRendered = true;
  const QString line = QString::asprintf("\nPrepared %.2d of %.2d objects,  Threadjobs: %.4d on %d threads,  Timing: ",
                                         int(PrepareList_ObjectDevices.size()), int(used.size()),
                                         FRenderHelperThreadManager->NumThreadLoops(),
                                         FRenderHelperThreadManager->GetRenderPrepareHelperThreadCount_Used()) +
                       timing + QStringLiteral(" Total: ") + Ms(t0.nsecsElapsed());
  {
    std::lock_guard lock(FInfo_CS);
    FBusyLoadingStr.clear();
    FPrepareFrameTimeStr = line;
  }
  FRenderer->SetBusyLoadingStr(QString());
  FRenderer->SetPrepareFrameTimeStr(line);  // the info overlay's preparation line
}

void TLumaVISOManager::DoRenderScene() {
  if (!FFramePrepared) return;
  // Counts only devices that drew something in this pass, so skipped ones leave no gap. If the
  // second of three draws nothing, head 0 records the indexes 0, -1 and 1.
  int32_t n = 0;
  const int32_t head = FRenderer->FCurrentHead_Index;
  const int64_t position = FPlayPosition.load();
  for (TLumaVISO_ObjectDevice* d : DrawList_ObjectDevices) {
    TQMT_D3D_Object* image = d->LumaVISODrawer().FScreenImage;
    // Each successful entry needs exactly one leave: the catch block does it before passing the
    // exception on, otherwise the line after the block does.
    if (image == nullptr || !image->Enter_ObjectAccessArea(0)) continue;
    try {
      const TCustomCommand* c = d->Actual_LoadObjectCommand();
      const auto* l = dynamic_cast<const ILumaVISOObjectLoadObject*>(c);
      if (d->LumaVISODrawer().DrawObject && l != nullptr && !c->CommandDeleted() && c->StartZeit() <= position) {
        const TQMT_SetParametersStatus& sp = d->Status.S.SetParametersStatus;
        // A device that draws into another device's target is drawn in the pass of head 0 whatever
        // its head list says. In other passes only the head list counts.
        const bool intoTarget = head == 0 && sp.Rendertarget_RelativeDevice != 0 && sp.Rendertarget_RelativeDevice_Nr >= 0;
        if (intoTarget || VisualHeadLayout().IsHeadInList(head, l->LoadOnHeadsList())) {
          d->Draw();
          if (d->LumaVISODrawer().FDrawnSomethingThisCall) {
            // Only head 0 records the index, so passes for further heads do not overwrite it.
            if (head == 0) d->SetActual_DrawingIndex(n);
            d->LumaVISODrawer().AddToCommandListArray(n);
            ++n;
          } else if (head == 0) {
            d->SetActual_DrawingIndex(-1);
          }
        }
      }
    } catch (...) {
      image->Leave_ObjectAccessArea();
      throw;
    }
    image->Leave_ObjectAccessArea();
  }
}

void TLumaVISOManager::DoFinishedRendering() {
  if (FFramePrepared) {
    FFramePrepared = false;
    // The frame's lists have run: what the object shows now is this frame's picture.
    try {
      FeedCapturePicture(*this);
    } catch (const std::exception& e) {
      // The exception ends here so that the resets and releases below still take place.
      Log(QStringLiteral("Capture picture exception: ") + QString::fromUtf8(e.what()));
    }
    const std::vector<TLumaVISO_ObjectDevice*> used = UsedDevicesSnapshot();
    const auto Job_ResetObjectStatus = [](TLumaVISO_ObjectDevice* d) {
      if (!ProgramClosing.load()) d->Reset_Status(false);
    };
    // Covers all used devices, not just the drawn ones, since each of them was updated for this
    // frame.
    Job(used, Job_ResetObjectStatus);
    All_StatusChanged_Vars.Clear();
  }
  // Released in the reverse order of taking: first the draw list lock, then the access. Both tests
  // stand outside the block above, so a frame that was given up early still returns what it held.
  if (FFrameHasCommandListAccess) {
    FFrameHasCommandListAccess = false;
    CS_DrawDeviceListAccess.unlock();
  }
  if (FFrameLeaveActualValuesCS) {
    FFrameLeaveActualValuesCS = false;
    if (TSyncThreadAccessManager* sync = GlobalSyncThreadAccessManager()) sync->SyncAccess(false, ThreadIndex, false);
  }
}

// ---- the draw order ----

int32_t TLumaVISOManager::CompareDrawListObjectDevices(TLumaVISO_ObjectDevice* L, TLumaVISO_ObjectDevice* R) {
  // A negative result places L before R, so L is drawn earlier.
  if (L == R) return 0;
  const TQMT_SetParametersStatus& l = L->Status.S.SetParametersStatus;
  const TQMT_SetParametersStatus& r = R->Status.S.SetParametersStatus;
  if (l.Rendertarget_RelativeDevice != 0 || r.Rendertarget_RelativeDevice != 0) {
    // Devices that draw into a target go before all others.
    if ((l.Rendertarget_RelativeDevice != 0) != (r.Rendertarget_RelativeDevice != 0))
      return l.Rendertarget_RelativeDevice != 0 ? -1 : 1;
    // When both draw into targets, the one that feeds the other goes first: address 4 with target
    // number 9 is drawn before address 9.
    if (l.Rendertarget_RelativeDevice_Nr == R->GetAddress()) return -1;
    if (r.Rendertarget_RelativeDevice_Nr == L->GetAddress()) return 1;
  }
  const bool lx = ShaderIsRayTracingOnly(L), rx = ShaderIsRayTracingOnly(R);
  if (lx != rx) return lx ? 1 : -1;
  const bool lX = lx && l.ConnectedToScene == 0, rX = rx && r.ConnectedToScene == 0;
  if (lX != rX) return lX ? 1 : -1;
  if (l.DrawOrder != r.DrawOrder) return l.DrawOrder < r.DrawOrder ? -1 : 1;
  // The greater z is drawn first: with 5 for L and 2 for R the difference is -3 and L goes ahead.
  float d = float(double(R->Status.S.Center.z) - double(L->Status.S.Center.z));
  if (d > kEpsilon) return 1;
  if (d < -kEpsilon) return -1;
  // Here the smaller value goes first: alpha 0.5 is drawn before alpha 1.0. The colour's alpha
  // below follows the same direction.
  d = float(R->Status.S.Alpha - L->Status.S.Alpha);
  if (d > kEpsilon) return -1;
  if (d < -kEpsilon) return 1;
  d = R->Status.S.ObjectColor.a - L->Status.S.ObjectColor.a;
  if (d > kEpsilon) return -1;
  if (d < -kEpsilon) return 1;
  // The address settles remaining ties, so equal devices do not change places from frame to frame
  // with the order in which the threads added them.
  const int32_t la = L->GetAddress(), ra = R->GetAddress();
  return la < ra ? -1 : (la > ra ? 1 : 0);
}

void TLumaVISOManager::SortDrawList(std::vector<TLumaVISO_ObjectDevice*>& List) {
  // Insertion sort: every step compares two neighbours inside the list, so a comparison that
  // is not a strict weak order gives some order but never leaves the list (300 items at most).
  for (size_t i = 1; i < List.size(); ++i)
    for (size_t j = i; j > 0 && CompareDrawListObjectDevices(List[j - 1], List[j]) > 0; --j)
      std::swap(List[j - 1], List[j]);
}
