#include "core/Globale_Definitionen_Formats.h"

// German short date and long time, as the program's format settings print them.
QString DateTimeToStrProgram(const QDateTime& DateTime) {
  return DateTime.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString TimeToStrProgram(const QTime& Time) { return Time.toString(QStringLiteral("HH:mm:ss")); }
