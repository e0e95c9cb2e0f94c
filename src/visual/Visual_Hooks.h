#pragma once
// The visual folder's services: the live clock behind the interactivity values' "now" and
// the device registry the transport resets.
// The LAN group and the visual engine manager install the folder's other slots themselves.

void InstallVisualHooks();
void RemoveVisualHooks();
