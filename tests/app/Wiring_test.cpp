// The wiring in one process: removing the program's hooks leaves no slot installed (a folder's
// Remove that forgets a slot leaves a dangling hook behind), installing them fills slots of
// every folder it wires, and each start-up step is undone by its own row (a remove that leaves a
// factory in the renderer's chain, or a start that fails half-way and leaves the first steps
// installed, shows here).

#include "app/Wiring.h"

#include "platform/HookSlot.h"
#include "render/core/QMT_D3D_Renderer_Hooks.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

std::set<std::string> InstalledSlots() {
  std::set<std::string> out;
  for (const THookSlotState& s : HookSlotStates())
    if (s.Installed) out.insert(s.Name);
  return out;
}

// What a step may change: every slot's state and the renderer's factory chain, front first.
struct TWiredState {
  std::vector<std::pair<std::string, bool>> Slots;
  std::vector<const void*> Factories;
  bool operator==(const TWiredState&) const = default;
};

TWiredState WiredState() {
  TWiredState out;
  for (const THookSlotState& s : HookSlotStates()) out.Slots.emplace_back(s.Name, s.Installed);
  // Bounded: a factory installed twice would make the chain a loop.
  for (IQMT_RendererSubsystemFactory* f = RendererSubsystemFactory(); f && out.Factories.size() < 64;) {
    out.Factories.push_back(f);
    auto* chained = dynamic_cast<TQMT_ChainedRendererSubsystemFactory*>(f);
    f = chained ? chained->Next() : nullptr;
  }
  return out;
}

std::string Difference(const TWiredState& Want, const TWiredState& Got) {
  std::string out;
  for (const auto& w : Want.Slots) {
    bool same = false;
    for (const auto& g : Got.Slots) same = same || g == w;
    if (!same) out += w.first + (w.second ? " not installed; " : " installed; ");
  }
  if (Want.Factories != Got.Factories)
    out += "factory chain of " + std::to_string(Got.Factories.size()) + " (want " +
           std::to_string(Want.Factories.size()) + ")";
  return out;
}

class Wiring : public testing::Test {
 protected:
  // Slots some steps create on first use exist from here on, so states compare whole.
  static void SetUpTestSuite() {
    InstallProgramHooks();
    RemoveProgramHooks();
  }
};

TEST_F(Wiring, InstallsEveryFolderAndRemovesEverySlotAgain) {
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
  EXPECT_EQ(RendererSubsystemFactory(), nullptr);
}

TEST_F(Wiring, EachRowsRemoveRestoresTheStateBeforeItsInstall) {
  const std::span<const TWiringStep> steps = ProgramWiringSteps();
  std::vector<TWiredState> before;
  for (const TWiringStep& s : steps) {
    before.push_back(WiredState());
    if (s.Install) s.Install();
  }
  // The font factory sits in front of the image decoder's: removing that one first does nothing.
  EXPECT_GE(WiredState().Factories.size(), 4u) << "shaders, multihead, render objects, surface font";
  for (size_t i = steps.size(); i-- > 0;) {
    if (steps[i].Remove) steps[i].Remove();
    const TWiredState after = WiredState();
    EXPECT_TRUE(after == before[i]) << steps[i].Name << ": " << Difference(before[i], after);
  }
}

TEST_F(Wiring, AStartFailingAtARowRemovesTheRowsBeforeIt) {
  const std::span<const TWiringStep> program = ProgramWiringSteps();
  const TWiredState empty = WiredState();
  for (size_t k = 0; k < program.size(); ++k) {
    std::vector<TWiringStep> steps(program.begin(), program.end());
    steps[k].Install = [] { throw std::runtime_error("step failed"); };
    EXPECT_THROW(InstallWiringSteps(steps), std::runtime_error) << program[k].Name;
    const TWiredState after = WiredState();
    EXPECT_TRUE(after == empty) << "failed at " << program[k].Name << ": " << Difference(empty, after);
  }
}

// The order of the undo: rows k-1 .. 0, last first, and nothing of row k or after.
std::vector<std::string> g_Calls;
template <int N>
TWiringStep RecordingStep() {
  return {"step", [] { g_Calls.push_back("install " + std::to_string(N)); },
          [] { g_Calls.push_back("remove " + std::to_string(N)); }};
}

TEST(WiringSteps, AFailedStepUndoesTheStepsBeforeItLastFirst) {
  std::vector<TWiringStep> steps = {RecordingStep<0>(),
                                    RecordingStep<1>(),
                                    {"no undo", [] {}, nullptr},
                                    RecordingStep<3>(),
                                    RecordingStep<4>()};
  steps[3].Install = [] {
    g_Calls.push_back("install 3");
    throw std::runtime_error("step failed");
  };
  g_Calls.clear();
  EXPECT_THROW(InstallWiringSteps(steps), std::runtime_error);
  EXPECT_EQ(g_Calls,
            (std::vector<std::string>{"install 0", "install 1", "install 3", "remove 1", "remove 0"}));

  // Without the failure all run, and a remove of the first three undoes those, last first.
  steps[3] = RecordingStep<3>();
  g_Calls.clear();
  EXPECT_EQ(InstallWiringSteps(steps), steps.size());
  RemoveWiringSteps(steps, 3);
  EXPECT_EQ(g_Calls, (std::vector<std::string>{"install 0", "install 1", "install 3", "install 4", "remove 1",
                                               "remove 0"}));
}

}  // namespace
