#pragma once
// The clip the player tests play: 3 s at 25 fps, frame n one flat grey made from n (raw I420 in
// Matroska, so values arrive exact).

#include <QString>

namespace lvtest {
bool WriteNumberedClip(const QString& Path);
}
