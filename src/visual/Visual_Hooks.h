#pragma once
// The visual folder's services: the live clock behind the interactivity values' "now".
// The LAN group and the visual engine manager install the folder's other slots themselves.

void InstallVisualHooks();
void RemoveVisualHooks();
