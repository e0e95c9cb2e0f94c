#pragma once
// The control track as the jump rows see it. Kept apart from the transport's headers, which
// cannot share a unit with the control track's.

#include <QString>

#include <cstdint>

class TControlManager;

class IRemoteControlTrack {
 public:
  virtual ~IRemoteControlTrack() = default;
  virtual int64_t GetNextPosition(int64_t FromPosition, int32_t Channel) = 0;
  virtual int64_t GetPrevPosition(int64_t FromPosition, int32_t Channel) = 0;
  virtual int64_t PositionOfCommandNo(int32_t Number) = 0;
  virtual int64_t PositionOfCommandWithID(const QString& ID) = 0;
  virtual int64_t GetNextPositionByID(int64_t FromPosition) = 0;
  virtual int64_t GetPrevPositionByID(int64_t FromPosition) = 0;
  // Whether the last search found a position.
  virtual bool LastPositionFound() = 0;
  virtual void ExecuteOnJumpHere() = 0;
  virtual void SetIgnoreActionNextRun(bool Value) = 0;
};

// Over a real control manager, which must outlive it.
class TRemoteControlTrack final : public IRemoteControlTrack {
 public:
  explicit TRemoteControlTrack(TControlManager* Manager) : FManager(Manager) {}
  int64_t GetNextPosition(int64_t FromPosition, int32_t Channel) override;
  int64_t GetPrevPosition(int64_t FromPosition, int32_t Channel) override;
  int64_t PositionOfCommandNo(int32_t Number) override;
  int64_t PositionOfCommandWithID(const QString& ID) override;
  int64_t GetNextPositionByID(int64_t FromPosition) override;
  int64_t GetPrevPositionByID(int64_t FromPosition) override;
  bool LastPositionFound() override;
  void ExecuteOnJumpHere() override;
  void SetIgnoreActionNextRun(bool Value) override;

 private:
  TControlManager* FManager;
};
