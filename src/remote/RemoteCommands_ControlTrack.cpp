#include "remote/RemoteCommands_ControlTrack.h"

#include "timeline/Control_Manager.h"

int64_t TRemoteControlTrack::GetNextPosition(int64_t FromPosition, int32_t Channel) {
  return FManager->GetNextPosition(FromPosition, Channel);
}
int64_t TRemoteControlTrack::GetPrevPosition(int64_t FromPosition, int32_t Channel) {
  return FManager->GetPrevPosition(FromPosition, Channel);
}
int64_t TRemoteControlTrack::PositionOfCommandNo(int32_t Number) { return FManager->PositionOfCommandNo(Number); }
int64_t TRemoteControlTrack::PositionOfCommandWithID(const QString& ID) {
  return FManager->PositionOfCommandWithID(ID);
}
int64_t TRemoteControlTrack::GetNextPositionByID(int64_t FromPosition) {
  return FManager->GetNextPositionByID(FromPosition);
}
int64_t TRemoteControlTrack::GetPrevPositionByID(int64_t FromPosition) {
  return FManager->GetPrevPositionByID(FromPosition);
}
bool TRemoteControlTrack::LastPositionFound() { return FManager->FLastPositionFound; }
void TRemoteControlTrack::ExecuteOnJumpHere() { FManager->LastCommandFound_Execute_OnJumpHereExecuteCommand(); }
void TRemoteControlTrack::SetIgnoreActionNextRun(bool Value) { FManager->SetIgnoreActionNextRun(Value); }
