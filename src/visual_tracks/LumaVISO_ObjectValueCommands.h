#pragma once
// The value commands of the visual tracks: global clear colour, alpha and motion blur; scene
// parameters and camera; light colour, position, direction and parameters; fog colour and
// parameters; object colour, alpha, fade parameters, position, rotation and scale; mask
// coordinates; modifier image values; video offset; render-target clear colour, alpha and
// motion blur. Each class is one row of a table (persistent ID, name, track and device, sub-track
// theme, value names, defaults, limits) on the kind base that fixes its behaviour.

#include "visual_tracks/LumaVISO_CustomFadeValuesCommand.h"

#include <vector>

enum class TLumaVISOValueKind { Color, Position, Scale, Rotation, Base };

// One class of the table.
struct TLumaVISOValueClassRow {
  const char* ClassName;
  int32_t ID;
  const char* CommandName;
  TLumaVISOValueKind Kind;
  int32_t Theme;               // BelongsToSubtrackTheme_ID in group mode 1
  std::vector<QString> Names;  // value names = project-file keys
  std::vector<float> Defaults;
  std::vector<float> Mins, Maxs;  // per value; the last one holds for the rest
  TAnfasserMode Handles = amUpDown;
  bool GlobalTrack = false;
  const char* Device = nullptr;  // device class name; nullptr: the track's
  int32_t ParentID = -1;         // a class of the table it derives from
};

// The class objects of the table, in table order (built once).
const std::vector<TCustomCommandClass>& LumaVISOObjectValueClasses();
// The row of a class of the table; nullptr for any other class.
const TLumaVISOValueClassRow* LumaVISOValueClassRowOf(TCustomCommandClass AClass);
