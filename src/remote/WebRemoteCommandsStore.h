#pragma once
// The web remote's web commands as the visual commands publish into them: the store of the
// web server window that is open, nothing while none is.

#include "visual_tracks/LumaVISO_WebCommands.h"

#include <functional>

class TORVWebCommands_Manager;

// The store the interactivity commands reach (install with SetVisualTracksWebCommands).
IVisualTracksWebCommands& WebRemoteCommandsStore();
// The web server window's manager while the window lives, with the window's own forced
// update. Waits for a publishing pass in progress.
void SetWebRemoteCommandsManager(TORVWebCommands_Manager* Manager, std::function<void()> ForceUpdate = {});
// The window goes: its manager is let go of unless another window's took its place.
void ReleaseWebRemoteCommandsManager(TORVWebCommands_Manager* Manager);
