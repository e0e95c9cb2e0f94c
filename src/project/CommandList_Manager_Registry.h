#pragma once
// The command class registry: persistent class IDs back to command classes, in a fixed order.
// The classes themselves live with the track types of higher subsystems; until a subsystem
// installs its class (CommandClassRegistry_InstallClass), its slot holds a declared class that
// answers the class operations of the table (ID, names, track class) but creates no command,
// so nothing is read into a command that would lose its fields.
// Also the command model's log line and a few unit-wide helpers.
//
// Build and install on the main thread before other threads read commands; lookups take no lock.

#include "project/CommandList_Manager_Command.h"

#include <QString>

#include <cstdint>
#include <vector>

// Builds both lists anew (declared classes in every slot). Runs on first use when not called.
void CommandClassRegistry_Init();
// Frees both lists (the end of the unit).
void CommandClassRegistry_Done();

// Puts a real class into the slot of the registered or incompatible list whose declared class
// has the same persistent ID and class name; false (logged) when there is no such slot.
bool CommandClassRegistry_InstallClass(TCustomCommandClass AClass);

const std::vector<TCustomCommandClass>& RegisteredCommandClasses();
const std::vector<TCustomCommandClass>& IncompatibleCommandClasses();

// The first registered class answering ID, else Default. The incompatible list is not searched.
TCustomCommandClass ClassFromCommandClassID(int32_t ID, TCustomCommandClass Default);
int32_t CommandClassID_Of(TCustomCommandClass AClass);

// The subsystem's log line: tag "ORV Commandlist manager"; messages are pumped when asked or
// while the program is closing.
void CommandListManagerLog(const QString& Text, bool WriteToFile = true, bool PumpMessages = false);

// "Screen", "Wave" or "?".
QString SpurControlClassTypeName(TSpurControlClass ASpurControlClass);

// The macro file that holds the command clipboard.
QString ClipboardMacroFileName();

// A class named in the tables: answers the table's class operations, creates nothing.
class TDeclaredCommandClassInfo : public TCommandClassInfo {
 public:
  TDeclaredCommandClassInfo(QString AClassName, int32_t AID, QString ACommandName, QString ASpurTypInfo,
                            QString ASpurControlClassName);
  bool CanCreate() const override { return false; }
  int32_t CommandClass_GUID() const override { return FID; }
  QString CommandName() const override { return FCommandName; }
  QString CommandSpurTypInfo() const override { return FSpurTypInfo; }
  TSpurControlClass SpurControlClass() const override { return FSpurControlClass; }
  TCustomCommandClass CommandClass() const override { return this; }

 private:
  int32_t FID;
  QString FCommandName;
  QString FSpurTypInfo;
  TSpurControlClass FSpurControlClass;
};

// Unit start and end of the command model (first program instance only): the start-up manager
// calls them; the end is reported under the unit name "Commandlist manager".
void CommandListManagerUnit_Init();
void CommandListManagerUnit_Done();
