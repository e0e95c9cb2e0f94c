#pragma once
// A font as the system stores it in settings and documents: the properties of the system's
// font object, with the colour and character set that a QFont does not carry.

#include <QFont>
#include <QString>

struct TORVFont {
  QString Name = QStringLiteral("Tahoma");
  int CharSet = 1;      // 0..255; 1 is the default character set
  int Color = 0;        // colour value 0x00BBGGRR
  int Height = -11;     // pixels; negative: character height without internal leading
  int Pitch = 0;        // 0 default, 1 variable, 2 fixed
  int Size = 8;         // points
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;

  QFont ToQFont() const;
  bool operator==(const TORVFont&) const = default;
};
