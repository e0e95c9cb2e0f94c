#pragma once
// The playback subsystem's services installed into the hooks of the lower folders: the
// transport behind the project document, and the closing state for the worker pool. The
// program calls these once, in its start-up order.

void InstallPlaybackHooks();
void RemovePlaybackHooks();
