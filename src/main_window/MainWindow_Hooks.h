#pragma once
// The main window folder's services: message pumping, the main-loop host, the transport's and
// the UI foundation's view of the main window, all going to Main.

class TFormMehrspurEditor;

void InstallMainWindowHooks(TFormMehrspurEditor* Main);
void RemoveMainWindowHooks();
