#pragma once
// The numbers of the transport controls, apart from the window so they can be checked alone.

#include <cstdint>

// The application volume slider's range (the system mixer's 0..65535).
inline constexpr int32_t ApplicationVolumeMax = 65535;

// One speed step up or down: hundredths, with Fine thousandths, rounded half to even, held as a
// float and kept within -100..100 (the project's limits come after).
double NextPlaybackRate(double Rate, bool Faster, bool Fine);

// The system master volume an application-volume change asks for: with Percent, Offset percent
// of the range, else Current + Offset; always within 0..ApplicationVolumeMax.
uint32_t ApplicationVolumeTarget(uint32_t Current, int32_t Offset, bool Percent);
