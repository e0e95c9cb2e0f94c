#pragma once
// Element factories registered in-process for the catalogue's tests: each counts its
// creations, may advance the scan clock by a cost, may end the process when armed, and may be
// a URI source ("fakeproto://").

#include "media/QMT_StreamingMEDIA_BaseClasses_DevEnum.h"
#include "media_types/QMT_GStreamer_Owners.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

class TGlobal_streamingMEDIAObjectsManager;

namespace lvtest {

struct TFakeFactory {
  const char* Factory;
  const char* LongName;
  const char* Klass;
  bool UriSource = false;
  int64_t CreateCostMs = 0;  // added to the fake scan clock by each creation
  bool ExitsWhenArmed = false;
  const char* SinkCaps = nullptr;  // an always sink pad template of these caps
  std::atomic<int> Created{0};
};

// The fakes, registered once per process; the scan clock is the fake one from then on.
void RegisterFakeFactories();
TFakeFactory& Fake(const char* Factory);
// Arms the factories that end the process when created (a child process only).
void ArmExitingFactories();
int64_t& FakeScanClock();

// A "Video/Source" device offering those caps, whose element is a videotestsrc (a live one
// when the name starts with "Live"); Path, when given, is its "device.path".
gstown::TGstObject<GstDevice> FakeCamera(const char* Name, const char* Caps, const char* Path);

// A catalogue whose capture devices are the provider's, with a configuration folder of its own;
// the provider and the folder are put back when it goes.
class TFakeCaptureCatalogue {
 public:
  explicit TFakeCaptureCatalogue(TCaptureDeviceProvider Devices);
  ~TFakeCaptureCatalogue();
  TFakeCaptureCatalogue(const TFakeCaptureCatalogue&) = delete;
  TFakeCaptureCatalogue& operator=(const TFakeCaptureCatalogue&) = delete;
  TGlobal_streamingMEDIAObjectsManager* operator->() const { return FManager.get(); }
  TGlobal_streamingMEDIAObjectsManager* get() const { return FManager.get(); }

 private:
  QString FOldConfig;
  std::unique_ptr<TGlobal_streamingMEDIAObjectsManager> FManager;
};

}  // namespace lvtest
