#pragma once
// The two LAN-group messages of interactivity: "^IA_InputData=" repeats one input request on the
// clients, "^IA_InputLiveCorrectionData=" carries a set's values right after the server applied
// a request. Fields end with ';', a message with U+FFFD "||" U+FFFD. The parsers run on the
// client's message dispatch (main thread) and refuse any message that does not fit the set it
// names before anything is allocated or applied.

#include "visual/QMT_InteractivityManagementClasses.h"

#include <QString>

#include <cstdint>
#include <vector>

// The message end mark.
QString InteractivityMessageEnd();

QString Get_InteractivityInputDataString(int32_t Destination, int32_t Address, const TQMT_InteractivityInput& Request);
QString Get_InteractivityInputLiveCorrectionDataString(int32_t Destination, int32_t Address, int64_t StartTime,
                                                       int64_t Offset,
                                                       const std::vector<TQMT_InteractivityValueData>& Values);

// True when a complete message was taken from the front of InputStr and applied. A message
// that starts InputStr but is refused is taken off as well (logged, nothing applied); text that
// is not such a message, or not complete yet, is left alone.
bool Eval_InteractivityInputDataString(QString& InputStr);
bool Eval_InteractivityInputLiveCorrectionDataString(QString& InputStr);

// The connection manager's message cutter: when Input starts with Name and (with EndTag) the
// end mark follows, Parameter gets the text between and the message leaves Input.
bool InteractivityExtractCommandString(const QString& Name, QString& Input, QString& Parameter, bool EndTag);
