#pragma once
// The main window folder's services for the core: message pumping goes to the current main
// window.

void InstallMainWindowHooks();
void RemoveMainWindowHooks();
