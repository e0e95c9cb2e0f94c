// The wiring in one process: removing the program's hooks leaves no slot installed (a folder's
// Remove that forgets a slot leaves a dangling hook behind), and installing them fills slots of
// every folder it wires.

#include "app/Wiring.h"

#include "core/HookSlot.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

std::set<std::string> InstalledSlots() {
  std::set<std::string> out;
  for (const THookSlotState& s : HookSlotStates())
    if (s.Installed) out.insert(s.Name);
  return out;
}

TEST(Wiring, InstallsEveryFolderAndRemovesEverySlotAgain) {
  ASSERT_TRUE(InstalledSlots().empty());
  InstallProgramHooks();
  const std::set<std::string> installed = InstalledSlots();
  for (const char* slot : {"RegistryLogHook", "ThemeUIHook", "TimelineHook", "LogCallback", "StartupManagerEnterHook",
                           "DeferredReleaseHook", "ImageObjectEngine", "InteractivityValueLookup",
                           "VisualTracksObjectDevices", "VisualWebCommands", "VisualHeadLayout",
                           "BaseTechniqueFileNamesHook", "LoadObjectBaseTechnique", "UserCameraControl",
                           "StartupSplashHook", "SplashHintHook", "SysInfosRendererStats"})
    EXPECT_TRUE(installed.count(slot)) << slot;
  // Nothing the wiring installs is on the list of slots left at their default.
  for (const TSlotAtDefault& d : SlotsLeftAtDefault()) EXPECT_FALSE(installed.count(d.Slot)) << d.Slot;
  RemoveProgramHooks();
  std::string left;
  for (const std::string& name : InstalledSlots()) left += name + " ";
  EXPECT_EQ(left, "") << "still installed after the removal";
}

}  // namespace
