#pragma once
// What the filter catalogue gives the program: the media description host with the registry
// of live descriptions and the filter category index (over the program's host), and the
// transport's "GMM_MediaObjects". Both forward to the catalogue while it lives.

void InstallMediaHooks();
void RemoveMediaHooks();
