#pragma once
// How a row of the remote command table is named over OSC: "/lumaviso/" + its dot-string
// without the leading "." and without the "=" or ":" that marks a value.

#include <QString>

// Empty for the row with an empty keyword (it has no address).
QString OSCAddressOfDotString(const QString& DotString);
// True when the row takes a value text (its dot-string ends in "=" or ":").
bool OSCRowTakesValue(const QString& DotString);
