#pragma once
// The explorer folder's services: the program-wide dialog holders (missing file, new project)
// and the timeline's new-project question. The main window reaches the dialogs through the
// holders' accessors.

void InstallExplorerHooks();
void RemoveExplorerHooks();
