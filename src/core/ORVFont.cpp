/*
 * Builds a QFont in points; Height, Color and CharSet play no part.
 */
#include "core/ORVFont.h"

QFont TORVFont::ToQFont() const {
  QFont f(Name);
  if (Size > 0) f.setPointSize(Size);
  f.setBold(Bold);
  f.setItalic(Italic);
  f.setUnderline(Underline);
  f.setStrikeOut(StrikeOut);
  if (Pitch == 2) f.setFixedPitch(true);
  return f;
}
