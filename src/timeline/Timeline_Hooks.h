#pragma once
// The timeline folder's services for the command model.

// Installs the timelines as the command model's view of tracks and timelines (the project's
// ITimelineHook, ISpurControlHook, IStoreTimelineHook and IMehrSpurControlHook). Start-up
// installs them once, tests around each case; Remove restores the neutral defaults.
void InstallTimelineHooks();
void RemoveTimelineHooks();
