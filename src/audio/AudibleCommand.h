#pragma once
// What the mixer's scheduler reads of a command that plays a source: the wave track's reference
// command (registry ID 2) and the object track's load-object command (ID 13) implement it.

#include <cstdint>

class TQMT_StreamingMediaDataObject;

struct IAudibleCommand {
  virtual ~IAudibleCommand() = default;
  // The command's media source description; nullptr: nothing to play.
  virtual TQMT_StreamingMediaDataObject* AudibleMediaDataObject() = 0;
  // Fade lengths in 100 ns units (0 for object tracks).
  virtual int64_t AudibleFadeInTime() const { return 0; }
  virtual int64_t AudibleFadeOutTime() const { return 0; }
  // False while the command's sound is off (an object command without audio or without a
  // visible head).
  virtual bool AudibleNow() const { return true; }
};
