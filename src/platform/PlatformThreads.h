#pragma once
// Thread identity on this platform: the kernel's thread ID stands in for the system's
// 32-bit thread ID; the main thread's ID equals the process ID.

#include <cstdint>

uint32_t GetCurrentThreadId();
uint32_t GetMainThreadId();
bool IsMainThread();
// Names the calling thread for debuggers (the kernel keeps 15 characters).
void SetThreadNameForDebugger(const char* name);
