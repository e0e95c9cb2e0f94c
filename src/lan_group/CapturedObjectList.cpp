/*
 * Turns the marked pixels of one picture into boxes, drops those of the wrong size, hands the IDs
 * of the last picture's boxes to nearby new ones and writes the survivors out as text.
 * ProcessPicture runs the three locked steps in a fixed order: flag the old objects, grow new ones
 * pixel by pixel, then filter, match and number them. During that run FObjects holds both
 * generations, told apart by BelongsToThisFrame; the old ones are erased before FLock is released.
 * Readers therefore see just the objects of the last processed picture.
 */
#include "lan_group/CapturedObjectList.h"

#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Text.h"
#include "lan_group/LANProtocol.h"

#include <algorithm>
#include <cmath>

namespace lan {

TCapturedObject::TCapturedObject(float X, float Y) : MinX(X), MaxX(X), MinY(Y), MaxY(Y), CenterX(X), CenterY(Y) {}

// Grows the box only. Size and centre stay stale until Processing_End_Locked derives them from the
// final bounds.
void TCapturedObject::AddPixel(float X, float Y) {
  ++NumPixels;
  MinX = std::min(MinX, X);
  MaxX = std::max(MaxX, X);
  MinY = std::min(MinY, Y);
  MaxY = std::max(MaxY, Y);
}

// A null or empty picture still runs the begin and end steps, so the previous objects are erased
// and the list ends up empty.
void TCapturedObjectList::ProcessPicture(const TCapturePicture& Picture, const TCaptureThresholds& Thresholds) {
  std::scoped_lock lock(FLock);
  Processing_Begin_Locked();
  if (Picture.Bits != nullptr && Picture.Width > 0 && Picture.Height > 0) {
    const float w = static_cast<float>(Picture.Width);
    const float h = static_cast<float>(Picture.Height);
    for (int32_t y = 0; y < Picture.Height; ++y) {
      // In a picture 4 rows high, row 0 gives 0.5 and row 3 gives -0.25; the y axis points up
      // while the rows run down.
      const float fy = 0.5f - static_cast<float>(y) / h;
      const uint8_t* row = Picture.Bits + static_cast<std::ptrdiff_t>(y) * Picture.Pitch;
      for (int32_t x = 0; x < Picture.Width; ++x) {
        const auto offset = static_cast<std::ptrdiff_t>(static_cast<float>(x) * Picture.BytesPerPixel);
        if (row[offset] == 0) continue;
        const float fx = static_cast<float>(x) / w - 0.5f;
        // With creation allowed the result is not null, so it is used directly.
        FindObjectAt_Locked(fx, fy, Thresholds.MaxDelta_Object, true)->AddPixel(fx, fy);
      }
    }
  }
  Processing_End_Locked(Thresholds);
}

void TCapturedObjectList::Processing_Begin_Locked() {
  for (auto& o : FObjects) o->BelongsToThisFrame = false;
}

// The first box in list order that contains the point, widened by Delta on each side, wins. Boxes
// that later grow into each other stay separate objects. The pointer survives growth of the vector
// because the vector owns the objects through unique_ptr.
TCapturedObject* TCapturedObjectList::FindObjectAt_Locked(float X, float Y, float Delta, bool CreateIfNotFound) {
  for (auto& o : FObjects) {
    if (!o->BelongsToThisFrame) continue;
    if (X >= o->MinX - Delta && X <= o->MaxX + Delta && Y >= o->MinY - Delta && Y <= o->MaxY + Delta)
      return o.get();
  }
  if (!CreateIfNotFound) return nullptr;
  FObjects.push_back(std::make_unique<TCapturedObject>(X, Y));
  return FObjects.back().get();
}

void TCapturedObjectList::Processing_End_Locked(const TCaptureThresholds& Thresholds) {
  FNumber_FilteredOut_ToSmall = 0;
  FNumber_FilteredOut_ToBig = 0;
  // Runs backwards so that an erase does not shift the entries still to be visited. The reference
  // o is dead after the erase.
  for (auto i = static_cast<std::ptrdiff_t>(FObjects.size()) - 1; i >= 0; --i) {
    TCapturedObject& o = *FObjects[static_cast<size_t>(i)];
    if (!o.BelongsToThisFrame) continue;
    o.SizeX = o.MaxX - o.MinX;
    o.SizeY = o.MaxY - o.MinY;
    // One side below the minimum is enough, and this test comes first: a box too narrow and too
    // tall counts as too small. With a minimum of 0 a single-pixel box of size 0 passes.
    if (o.SizeX < Thresholds.ObjectSize_Min || o.SizeY < Thresholds.ObjectSize_Min) {
      ++FNumber_FilteredOut_ToSmall;
      FObjects.erase(FObjects.begin() + i);
    } else if (o.SizeX > Thresholds.ObjectSize_Max || o.SizeY > Thresholds.ObjectSize_Max) {
      ++FNumber_FilteredOut_ToBig;
      FObjects.erase(FObjects.begin() + i);
    } else {
      o.CenterX = o.MinX + o.SizeX / 2;
      o.CenterY = o.MinY + o.SizeY / 2;
    }
  }

  // Hand-over: with few objects the first close one is taken, with many the closest, so a
  // crowd does not swap IDs between neighbours.
  const bool pickNearest = FObjects.size() >= 4;
  // Both generations are still in the list, so two old and two new objects already reach the limit
  // of 4. Each old object gives its ID to at most one new one, and a new one that has an ID is no
  // longer a candidate.
  for (auto& old : FObjects) {
    if (old->BelongsToThisFrame || old->ID < 0) continue;
    TCapturedObject* best = nullptr;
    float bestDx = 10.0f, bestDy = 10.0f;
    for (auto& cand : FObjects) {
      if (!cand->BelongsToThisFrame || cand->ID != -1) continue;
      const float dx = std::fabs(cand->CenterX - old->CenterX);
      const float dy = std::fabs(cand->CenterY - old->CenterY);
      if (dx >= Thresholds.MaxDelta_Distance || dy >= Thresholds.MaxDelta_Distance) continue;
      if (!pickNearest) {
        best = cand.get();
        break;
      }
      // Closer means closer on both axes: after a candidate at (0.03, 0.04), one at (0.02, 0.05)
      // does not replace it.
      if (dx < bestDx && dy < bestDy) {
        best = cand.get();
        bestDx = dx;
        bestDy = dy;
      }
    }
    if (best != nullptr) {
      best->ID = old->ID;
      best->LiveTime = old->LiveTime;
    }
  }

  // Old objects may go only now, after the hand-over has read their ID and LiveTime. A new object
  // starts at LiveTime 1, a matched one continues its predecessor's count.
  for (auto i = static_cast<std::ptrdiff_t>(FObjects.size()) - 1; i >= 0; --i) {
    TCapturedObject& o = *FObjects[static_cast<size_t>(i)];
    if (o.BelongsToThisFrame)
      ++o.LiveTime;
    else
      FObjects.erase(FObjects.begin() + i);
  }

  // Each object that needs one takes the lowest ID no object holds, in list order. The IDs in
  // use are counted once, so a picture of thousands of objects does not stall the frame.
  const auto count = static_cast<int32_t>(FObjects.size());
  std::vector<int32_t> holders(static_cast<size_t>(count) + 1, 0);  // a free ID is never above count
  for (const auto& o : FObjects)
    if (o->ID >= 0 && o->ID <= count) ++holders[static_cast<size_t>(o->ID)];
  int32_t lowest = 0;
  // Three objects with IDs 5, -1 and 0 become 1, 2 and 0 when ReAssignIDs is set, because 5 is not
  // below the count of 3. Without it they become 5, 1 and 0.
  for (auto& o : FObjects) {
    if (o->ID != -1 && !(Thresholds.ReAssignIDs && o->ID >= count)) continue;
    while (holders[static_cast<size_t>(lowest)] > 0) ++lowest;
    const int32_t id = lowest;
    // The old ID is released before it is overwritten. Only an ID equal to count can pass this
    // test, as lower ones were kept above and higher ones have no slot in holders.
    if (o->ID >= 0 && o->ID <= count && --holders[static_cast<size_t>(o->ID)] == 0) lowest = std::min(lowest, o->ID);
    o->ID = id;
    ++holders[static_cast<size_t>(id)];
  }
}

namespace {
QString Fixed5(float V) { return FloatToStrFixed(V, true, 5, true); }
QString General(float V) { return FloatToStrFixedSettings(static_cast<double>(V)); }
}  // namespace

void TCapturedObjectList::BuildSendingStringList(QStringList& aCommandStringList, QStringList* aInfoStringList,
                                                 int64_t NumPixelsPerFrame) const {
  std::scoped_lock lock(FLock);
  aCommandStringList.clear();
  if (aInfoStringList != nullptr) aInfoStringList->clear();
  const QString end = EndTag();
  for (const auto& o : FObjects) {
    // 50 pixels of 1000 give 0.05; a frame size of 0 or less gives 0 instead of a division by
    // zero.
    const double relSize =
        NumPixelsPerFrame > 0 ? static_cast<double>(o->NumPixels) / static_cast<double>(NumPixelsPerFrame) : 0.0;
    // The field order is the record's format: ID, live time, relative size, then x and y of
    // centre, size, minimum and maximum.
    aCommandStringList << QStringLiteral("^CaptureMotionData=") + QString::number(o->ID) + u';' +
                              QString::number(o->LiveTime) + u';' + FloatToStrFixedSettings(relSize) + u';' +
                              General(o->CenterX) + u';' + General(o->CenterY) + u';' + General(o->SizeX) + u';' +
                              General(o->SizeY) + u';' + General(o->MinX) + u';' + General(o->MinY) + u';' +
                              General(o->MaxX) + u';' + General(o->MaxY) + end;
    if (aInfoStringList == nullptr) continue;
    *aInfoStringList << QStringLiteral("ID: ") + QString::number(o->ID).rightJustified(4, u' ') +
                            QStringLiteral("  Livetime: ") + QString::number(o->LiveTime) + QStringLiteral("  nPixels(") +
                            QString::number(o->NumPixels) + QStringLiteral(" = ") +
                            Fixed5(static_cast<float>(relSize)) + u')' + QStringLiteral("  Center(") +
                            Fixed5(o->CenterX) + QStringLiteral(", ") + Fixed5(o->CenterY) + u')' +
                            QStringLiteral("  Size(") + Fixed5(o->SizeX) + QStringLiteral(", ") + Fixed5(o->SizeY) +
                            u')' + QStringLiteral("  Min(") + Fixed5(o->MinX) + QStringLiteral(", ") +
                            Fixed5(o->MinY) + u')' + QStringLiteral("  Max(") + Fixed5(o->MaxX) +
                            QStringLiteral(", ") + Fixed5(o->MaxY) + u')';
  }
}

// The two filter counts belong to the last picture alone, since each run resets them.
TCapturedObjectList::TCounts TCapturedObjectList::Counts() const {
  std::scoped_lock lock(FLock);
  return {static_cast<int32_t>(FObjects.size()), FNumber_FilteredOut_ToSmall, FNumber_FilteredOut_ToBig};
}

std::vector<TCapturedObject> TCapturedObjectList::Objects() const {
  std::scoped_lock lock(FLock);
  std::vector<TCapturedObject> copy;
  copy.reserve(FObjects.size());
  for (const auto& o : FObjects) copy.push_back(*o);
  return copy;
}

QString InvalidCaptureFormatText() { return QStringLiteral("Error: Invalid texture format, please use A8R8G8B8 ;-)"); }

}  // namespace lan
