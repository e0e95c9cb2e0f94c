// The transport's edit-mode cursor reaches the track that holds the mouse.

#include "playback/GlobalMedia_Manager_TimelineCursor.h"
#include "timeline/MehrSpur_Component.h"
#include "timeline/MehrSpur_Component_SpurControl.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Guards against an edit-mode change whose cursor never reaches the track the mouse is on.
TEST(TimelineCursor, GoesToTheTrackThatCapturedTheMouse) {
  InstallTimelineHooks();
  auto timeline = std::make_unique<TMehrSpurControl>();
  timeline->resize(800, 300);
  timeline->show();
  TCustomSpurControl* track = timeline->AddTrack(-1, TCustomSpurControl::StaticClass(), false, true);
  ASSERT_NE(track, nullptr);
  track->grabMouse();
  SetDefaultCursorOfTrackWithMouse(121);
  track->releaseMouse();
  const int32_t grabbed = track->DefaultCursor();
  timeline->grabMouse();  // not a track: nothing changes
  SetDefaultCursorOfTrackWithMouse(122);
  timeline->releaseMouse();
  const int32_t after = track->DefaultCursor();
  timeline.reset();
  RemoveTimelineHooks();
  EXPECT_EQ(grabbed, 121);
  EXPECT_EQ(after, 121);
}

}  // namespace
