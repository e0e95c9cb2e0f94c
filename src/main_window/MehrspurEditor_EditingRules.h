#pragma once
// The arithmetic behind the main window's editing keys, kept apart from the window so that every
// case can be checked: the next insert mode, zoom ranges and their anchor, the fine-editing
// steps and the fast-forward step. Positions are int64_t counts of 100 ns.

#include "timeline/MehrSpur_Component_Types.h"

#include <QString>

#include <cstdint>
#include <optional>

class TCustomSpurControl;

// The track kind the edit-mode table speaks of: 1 wave, 2 PCOM, 4 control and visual, 5 DMX,
// 0 for any other track or none.
int32_t TrackKindOfTrack(const TCustomSpurControl* Track);

// One step of the insert-mode key from From (21 wraps to 0): SBM_Normal is taken at once, modes
// of no track kind are skipped, a mode of kind k is taken when K is 0, k equals K, or the round
// came back to M.
TSBMModus StepInsertMode(TSBMModus From, TSBMModus M, int32_t K);
// The mode the insert-mode key asks for in mode M over a track of kind K, with the window's last
// mode L: in SBM_Normal an insert mode L that fits K comes back first; otherwise the next step.
// L becomes SBM_Normal when the step lands there.
TSBMModus NextInsertMode(TSBMModus M, TSBMModus& L, int32_t K);

// Range x Factor, rounded; a product at or beyond the 64-bit limit gives the limit.
int64_t ScaledZoomRange(int64_t Range, double Factor);
// The new view start for NewRange that keeps Anchor at its place on screen (rounded, halves to
// even); without an anchor the view keeps its centre.
int64_t ZoomViewStart(int64_t ViewStart, int64_t Range, int64_t NewRange, std::optional<int64_t> Anchor);

// The X-fine length after the increment (Up) or the decrement: whole 50 ms steps, at least 1.
double XFineStepped(double Length, bool Up);
// The Y-fine multiplier a text gives: a finite number >= 0 ('.' as separator); false keeps the old.
bool ParseYFineMultiplier(const QString& Text, double& Value);

// The fast-forward step in ms for the held keys: Ctrl+Shift a minute, Ctrl 100 ms, Shift 1 ms,
// else a second.
int64_t FastStepMS(bool Ctrl, bool Shift);
// Position moved by StepMS and cut to whole milliseconds (towards zero), never below 0.
int64_t FastSteppedPosition(int64_t Position, int64_t StepMS, bool Forward);
