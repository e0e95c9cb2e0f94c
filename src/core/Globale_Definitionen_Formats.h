#pragma once
// The program's date and time texts: German forms with '.' whatever the user's locale.

#include <QDateTime>
#include <QString>

QString DateTimeToStrProgram(const QDateTime& DateTime);
QString TimeToStrProgram(const QTime& Time);
