// The text an object shows and the letters its text renderer builds.

#include "render/objects/QMT_D3D_Image.h"

#include "core/Globale_Definitionen_Text.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

const QString& SurfaceFontFixedCharacters() {
  static const QString kSet = QStringLiteral(
      "°<>|^\\`@01234567890.,:=_+-*/%?~!\"§$&()[]{ }_abcdefghijklmnopqrstuvwxyzäöüABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÜ#' ");
  return kSet;
}

QString SurfaceFontGlyphText(const QString& Text, bool CharactersOnly) {
  return CharactersOnly ? Text : Text + SurfaceFontFixedCharacters();
}

QString SurfaceFontSourceText(const TQMT_D3D_ImageValues& V, bool IsLANClient) {
  QString text;
  const QString& source = V.SurfaceFont_TextSourceFileNameURL;
  // A LAN client shows the fixed text until the server's text arrives; network paths are not read.
  if (!source.isEmpty() && !IsLANClient && !V.SurfaceFont_XMLParserEnabled && !IsNetworkPath(source) &&
      QFileInfo(source).isFile()) {
    QFile f(source);
    if (f.open(QIODevice::ReadOnly | QIODevice::Text)) {
      QStringList lines;
      QTextStream in(&f);
      while (!in.atEnd()) lines << in.readLine();
      text = lines.join(QLatin1Char('\n'));
    }
  }
  return text.isEmpty() ? V.SurfaceFont_Text : text;
}
