#pragma once
// The multi-head folder's part of the program's wiring: the renderer's subsystem factory makes
// the renderer's preset manager (prefix "Current"), its warp manager and its soft-edge mask
// manager; every other kind goes
// to the factory that was installed before. The head preset editor's "Edit" buttons open the
// warp and mask editors. The LAN group's pushes of saved warp files
// ("MultiheadLANGroupHook") stay at their default until the LAN group installs them.

void InstallMultiheadHooks();
void RemoveMultiheadHooks();
