// Where the load-object command is grabbed on the object track.

#include "visual_tracks/LumaVISO_LoadObjectCommand.h"

#include "timeline/CustomSubTracks_SpurControl.h"

TRect TLumaVISOObjectLoadObjectCommand::Rect_DropTarget(TCustomSpurControl* aSpurControl) {
  auto* track = dynamic_cast<TCustomSubTracksSpurControl*>(aSpurControl);
  if (!track || !track->IsOfClass(ClassType()->SpurControlClass())) return TCustomCommand::Rect_DropTarget(aSpurControl);
  const QImage& pic = TrackGraphics().Anfasser_DropTarget;
  const int32_t w2 = pic.width() > 0 ? pic.width() : 12;
  const int32_t h2 = pic.height() > 0 ? pic.height() : 12;
  const int32_t end = track->PositionToPixel(GetMaxPosition());
  const int32_t row = track->FSubTrackSettings.RowOfClass(ClassType());
  const int32_t y = track->FSubTrackSettings.GetSubTrackY(row);
  // A block too short for the square keeps its ends free for the area handles.
  if (y < 0 || end < track->PositionToPixel(GetMinPosition()) + 2 * w2) return TRect{};
  return TRect{end - w2, y, end, y + h2};
}
