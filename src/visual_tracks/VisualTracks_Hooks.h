#pragma once
// The visual tracks' services: their command classes take their slots in the command class
// registry, and the project reader's conversions reach them through the project hook.

void InstallVisualTracksHooks();
void RemoveVisualTracksHooks();

struct TLumaVISONewObjectSettings;
// What a new load-object command starts from in the running program: the new-picture values of
// the engine's global device, touch-from-outside from the active project's own settings where
// its timeline holds them. False without an engine.
bool ProgramNewObjectSettings(TLumaVISONewObjectSettings& Settings);
