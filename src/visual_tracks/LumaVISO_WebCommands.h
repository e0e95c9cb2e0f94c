#pragma once
// The web remote's store of web commands as the interactivity commands publish into it: one
// entry per object with its markup and comment. Neutral (nothing published) until the web
// remote installs its store.

#include <QString>

#include <cstdint>

struct IVisualTracksWebCommands {
  virtual ~IVisualTracksWebCommands() = default;
  // Held around one publishing pass; may be taken from the frame-preparation workers.
  virtual void Access_Enter() {}
  virtual void Access_Leave() {}
  // The store's change tag after the entry was added or updated.
  virtual int32_t AddOrUpdateCommandsForObjectByID(const QString& /*aID*/, const QString& /*aCommands*/,
                                                   const QString& /*aComment*/) {
    return 0;
  }
  // Web remote clients fetch their data again (after an edit of interactivity limits). Main
  // thread; nothing while no web server window lives.
  virtual void ForceUpdate() {}
};
void SetVisualTracksWebCommands(IVisualTracksWebCommands* Hook);
IVisualTracksWebCommands& VisualTracksWebCommands();
