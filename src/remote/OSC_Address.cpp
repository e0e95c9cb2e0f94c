/*
 * Trims one leading dot and one closing mark, then adds the prefix: ".GOTO_TIME=" becomes
 * "/lumaviso/GOTO_TIME".
 */
#include "OSC_Address.h"

bool OSCRowTakesValue(const QString& DotString) {
  return DotString.endsWith(QLatin1Char('=')) || DotString.endsWith(QLatin1Char(':'));
}

QString OSCAddressOfDotString(const QString& DotString) {
  QString Keyword = DotString;
  if (Keyword.startsWith(QLatin1Char('.'))) Keyword.remove(0, 1);
  if (OSCRowTakesValue(Keyword)) Keyword.chop(1);
  // Reached by "", ".", "=" and ".=" alike.
  if (Keyword.isEmpty()) return {};
  return QStringLiteral("/lumaviso/") + Keyword;
}
