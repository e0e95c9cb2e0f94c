#pragma once
// The shader effects give the renderer its shader manager and technique handles through the
// renderer's subsystem factory, and take over the root-signature removal hook.

void InstallShadersHooks();
void RemoveShadersHooks();
