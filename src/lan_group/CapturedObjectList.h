#pragma once
// The capture window's object tracking: marked pixels of one CPU picture form objects (boxes
// grown pixel by pixel), which keep their IDs from frame to frame while their centres move less
// than a threshold, and become one "^CaptureMotionData=" record each. Socket- and GPU-free, so
// the window, the tests and the benchmark share it. Any thread: a frame is processed under
// FLock, which the window's idle step takes to read the counts.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace lan {

// The four thresholds of the window, in texture fractions.
struct TCaptureThresholds {
  float MaxDelta_Distance = 0.1f;
  float MaxDelta_Object = 0.01f;
  float ObjectSize_Min = 0.0f;
  float ObjectSize_Max = 1.0f;
  bool ReAssignIDs = false;
};

// A CPU picture of 32-bit pixels, first byte of a pixel blue: a pixel is marked when that byte
// is not 0.
struct TCapturePicture {
  const uint8_t* Bits = nullptr;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Pitch = 0;  // bytes per row
  float BytesPerPixel = 4.0f;
};

// Coordinates: x from -0.5 at the left edge, y from +0.5 at the top edge.
class TCapturedObject {
 public:
  TCapturedObject(float X, float Y);
  void AddPixel(float X, float Y);

  int32_t ID = -1;
  int32_t LiveTime = 0;
  int32_t NumPixels = 1;
  float MinX, MaxX, MinY, MaxY;
  float SizeX = 0, SizeY = 0;
  float CenterX, CenterY;
  bool BelongsToThisFrame = true;
};

class TCapturedObjectList {
 public:
  struct TCounts {
    int32_t NumObjects = 0;
    int32_t FilteredOut_ToSmall = 0;
    int32_t FilteredOut_ToBig = 0;
  };

  // Finds the objects of one picture and hands the IDs over from the last one.
  void ProcessPicture(const TCapturePicture& Picture, const TCaptureThresholds& Thresholds);

  // One record per object (with END), and when Info is given one display line per object.
  void BuildSendingStringList(QStringList& aCommandStringList, QStringList* aInfoStringList,
                              int64_t NumPixelsPerFrame) const;

  TCounts Counts() const;
  // Copies for checks and display, taken under FLock.
  std::vector<TCapturedObject> Objects() const;

 private:
  // All of these expect FLock held.
  void Processing_Begin_Locked();
  TCapturedObject* FindObjectAt_Locked(float X, float Y, float Delta, bool CreateIfNotFound);
  void Processing_End_Locked(const TCaptureThresholds& Thresholds);

  mutable std::mutex FLock;
  std::vector<std::unique_ptr<TCapturedObject>> FObjects;
  int32_t FNumber_FilteredOut_ToSmall = 0;
  int32_t FNumber_FilteredOut_ToBig = 0;
};

// The list box's line when the processed texture is not 32-bit BGRA.
QString InvalidCaptureFormatText();

}  // namespace lan
