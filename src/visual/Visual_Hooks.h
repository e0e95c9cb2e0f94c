#pragma once
// The visual folder's services: the live clock behind the interactivity values' "now", the
// device registry the transport resets, the visual engine the transport's factory makes, the
// open project's store the devices read, and what the project side asks of the engine.

void InstallVisualHooks();
void RemoveVisualHooks();
