#pragma once
// The multi-head folder's part of the program's wiring: the renderer's subsystem factory makes
// the renderer's preset manager (prefix "Current"); every other kind goes to the factory that
// was installed before.

void InstallMultiheadHooks();
void RemoveMultiheadHooks();
