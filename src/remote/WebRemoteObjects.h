#pragma once
// The visual engine's objects on the web remote: each used object device's web entry is copied
// into the web commands, and the devices' change calls raise one process-wide tag the server
// adds to its own (a tag that outlives any server window, so a device never reaches a freed one).

#include <QString>

#include <cstdint>
#include <map>

class TORVWebCommands_Manager;

// The entries last taken from the object devices, by address.
class TWebRemoteObjectEntries {
 public:
  // Under the manager's access: adds, updates or removes the entry of every used object device
  // whose web data changed since the last call. Nothing without a running engine.
  void Refresh(TORVWebCommands_Manager& Commands);

 private:
  struct TEntry {
    bool InList = false;
    QString ID, MediaType, Commands, Comment;
  };
  std::map<int32_t, TEntry> FEntries;
};

int32_t WebRemoteObjectsTag();
// The renderer's average frame rate; 0 without a running engine.
double WebRemoteFrameRate();

void InstallWebRemoteObjectsHooks();
void RemoveWebRemoteObjectsHooks();
