#pragma once
// The value commands of the object track: object colour, alpha, fade parameters, position,
// rotation and scale; mask coordinates; modifier image values; video offset; render-target
// clear colour, alpha and motion blur. Each class is one row of a table (persistent ID, name,
// sub-track theme, value names, defaults, limits) on the kind base that fixes its behaviour.

#include "visual_tracks/LumaVISO_CustomFadeValuesCommand.h"

#include <vector>

// One class of the table.
struct TLumaVISOValueClassRow {
  const char* ClassName;
  int32_t ID;
  const char* CommandName;
  int32_t Theme;                   // BelongsToSubtrackTheme_ID in group mode 1
  std::vector<const char*> Names;  // value names = project-file keys
  std::vector<float> Defaults;
  float Min, Max;
  TAnfasserMode Handles = amUpDown;
};

// The class objects of the table, in table order (built once).
const std::vector<TCustomCommandClass>& LumaVISOObjectValueClasses();
// The row of a class of the table; nullptr for any other class.
const TLumaVISOValueClassRow* LumaVISOValueClassRowOf(TCustomCommandClass AClass);
