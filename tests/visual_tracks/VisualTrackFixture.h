#pragma once
// A shown timeline with the visual command classes and object tracks of known project times
// (fade 1000 ms, show 3000 ms), and the keys the tracks read scripted.

#include "VisualTracksTestSupport.h"

#include "core/Globale_Definitionen_System.h"
#include "timeline/MehrSpurTestSupport.h"
#include "visual_tracks/LumaVISO_SpurControls.h"

namespace vttest {

// Key states (negative while down) the tracks and the auto selection read.
inline int16_t gShift = 0;
inline int16_t gEscape = 0;
inline int16_t ScriptedKeys(int Key) { return Key == VK_SHIFT ? gShift : Key == VK_ESCAPE ? gEscape : 0; }
constexpr int16_t KeyDown = static_cast<int16_t>(0x8000);

class VisualTimeline : public mstest::TimelineTest {
 protected:
  void SetUp() override {
    TimelineTest::SetUp();
    InstallVisualTracksHooks();
    SetASCKeyState(&ScriptedKeys);
    gShift = gEscape = 0;
  }
  void TearDown() override {
    SetASCKeyState(nullptr);
    TimelineTest::TearDown();
  }
  TLumaVISOObjectSpurControl* AddObjectTrack(int32_t Address, int32_t Height) {
    auto* t = static_cast<TLumaVISOObjectSpurControl*>(
        Timeline->AddTrack(-1, TLumaVISOObjectSpurControl::StaticClass(), false, true));
    EXPECT_NE(t, nullptr);
    t->SetAddress(Address);
    t->ProjectSettings = [] {
      TProjectSettings s;
      s.ACC_ImageFadeTime = 1000;
      s.ACC_ImageShowTime = 3000;
      return s;
    };
    t->FSpurPanel->Setze_Height(Height);
    QApplication::processEvents();
    return t;
  }
};

}  // namespace vttest
