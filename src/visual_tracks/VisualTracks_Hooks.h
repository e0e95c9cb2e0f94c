#pragma once
// The visual tracks' services: their command classes take their slots in the command class
// registry, and the project reader's conversions reach them through the project hook.

void InstallVisualTracksHooks();
void RemoveVisualTracksHooks();
