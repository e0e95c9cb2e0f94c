#pragma once
// The live timelines and tracks, so the command model's hooks can tell a track pointer from
// any other and find the timeline of a store. Any thread.

class TMehrSpurControl;
class TCustomSpurControl;

void RegisterMehrSpurControl(TMehrSpurControl* Timeline);
void UnregisterMehrSpurControl(TMehrSpurControl* Timeline);
void RegisterSpurControl(TCustomSpurControl* Track);
void UnregisterSpurControl(TCustomSpurControl* Track);
bool IsLiveSpurControl(const TCustomSpurControl* Track);
class TBaseCustomMehrSpurControl;
// The live timeline behind Control (by address, never dereferenced first); nullptr for any
// other or a destroyed one.
TMehrSpurControl* LiveMehrSpurControl(const TBaseCustomMehrSpurControl* Control);
struct IMehrSpurControlHook;
// The timeline's answers to the project document (MehrSpur_Component_Projekt.cpp).
IMehrSpurControlHook* TimelineMehrSpurControlHook();
