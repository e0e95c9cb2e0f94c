#pragma once
// Whether the renderer can run on this machine at all, asked before anything else starts.

#include <QString>

// A Vulkan instance and a physical device with a graphics queue; Detail gets the reason for the
// log when not. Asked once per process; the instance is kept for the program's run, so the
// driver stays loaded until the renderer makes its own.
bool QMT_GraphicsRuntimeUsable(QString& Detail);
