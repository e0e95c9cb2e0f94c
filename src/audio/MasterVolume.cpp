// The system master volume through ALSA's simple mixer: "Master" on the "default" card, opened
// and closed again for every change and reading, so a card that comes or goes is followed. Each
// open parses ALSA's whole configuration, and the readers (status line, web remote) ask several
// times a second: a reading is kept for a moment, and a missing mixer is looked for again only
// every few seconds.

#include "audio/Waveplayer.h"

#include "playback/MainWindowLog.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>

namespace {

std::atomic<bool> g_LackLogged{false};

void LogLackOnce(const QString& Why) {
  if (!g_LackLogged.exchange(true))
    MainWindowLog(QStringLiteral("No master volume: ") + Why, true, QStringLiteral("ORV Waveplayer"), false);
}

// The "Master" element of the default mixer, closed when it goes.
class TMasterElement {
 public:
  TMasterElement() {
    if (snd_mixer_open(&FMixer, 0) < 0) {
      FMixer = nullptr;
      LogLackOnce(QStringLiteral("the mixer cannot be opened"));
      return;
    }
    if (snd_mixer_attach(FMixer, "default") < 0 || snd_mixer_selem_register(FMixer, nullptr, nullptr) < 0 ||
        snd_mixer_load(FMixer) < 0) {
      LogLackOnce(QStringLiteral("no sound card"));
      return;
    }
    snd_mixer_selem_id_t* sid = nullptr;
    snd_mixer_selem_id_alloca(&sid);
    snd_mixer_selem_id_set_index(sid, 0);
    snd_mixer_selem_id_set_name(sid, "Master");
    FElem = snd_mixer_find_selem(FMixer, sid);
    if (FElem == nullptr) LogLackOnce(QStringLiteral("no \"Master\" control"));
  }
  ~TMasterElement() {
    if (FMixer != nullptr) snd_mixer_close(FMixer);
  }
  TMasterElement(const TMasterElement&) = delete;
  TMasterElement& operator=(const TMasterElement&) = delete;
  snd_mixer_elem_t* Elem() const { return FElem; }

 private:
  snd_mixer_t* FMixer = nullptr;
  snd_mixer_elem_t* FElem = nullptr;
};

}  // namespace

uint32_t MasterVolumeToUnit(int64_t Value, int64_t Min, int64_t Max) {
  if (Max <= Min) return 0;
  const int64_t v = std::clamp(Value, Min, Max);
  return static_cast<uint32_t>(std::llround(static_cast<double>(v - Min) * 65535.0 / static_cast<double>(Max - Min)));
}

int64_t MasterVolumeFromUnit(uint32_t Value, int64_t Min, int64_t Max) {
  if (Max <= Min) return Min;
  const double u = std::min<uint32_t>(Value, 65535);
  return Min + std::llround(u * static_cast<double>(Max - Min) / 65535.0);
}

namespace {

using TSteady = std::chrono::steady_clock;
constexpr auto kReadingKept = std::chrono::milliseconds(250);
constexpr auto kMissingKept = std::chrono::seconds(5);

struct TMasterReading {
  uint32_t Volume = 0;
  bool Mute = false;
  bool Present = false;
  bool Valid = false;
  TSteady::time_point At;
};

std::mutex g_ReadingLock;
TMasterReading g_Reading;

void ForgetReading() {
  std::scoped_lock lock(g_ReadingLock);
  g_Reading.Valid = false;
}

TMasterReading Reading() {
  std::scoped_lock lock(g_ReadingLock);
  const auto now = TSteady::now();
  if (g_Reading.Valid && now - g_Reading.At < (g_Reading.Present ? kReadingKept : kMissingKept)) return g_Reading;
  TMasterReading r;
  r.Valid = true;
  r.At = now;
  TMasterElement m;
  if (m.Elem() != nullptr) {
    r.Present = true;
    long lo = 0;
    long hi = 0;
    long v = 0;
    if (snd_mixer_selem_has_playback_volume(m.Elem()) &&
        snd_mixer_selem_get_playback_volume_range(m.Elem(), &lo, &hi) >= 0 &&
        snd_mixer_selem_get_playback_volume(m.Elem(), SND_MIXER_SCHN_FRONT_LEFT, &v) >= 0)
      r.Volume = MasterVolumeToUnit(v, lo, hi);
    int on = 1;
    if (snd_mixer_selem_has_playback_switch(m.Elem()) &&
        snd_mixer_selem_get_playback_switch(m.Elem(), SND_MIXER_SCHN_FRONT_LEFT, &on) >= 0)
      r.Mute = on == 0;
  }
  g_Reading = r;
  return r;
}

}  // namespace

namespace {

bool WriteVolume(uint32_t Value) {
  TMasterElement m;
  if (m.Elem() == nullptr || !snd_mixer_selem_has_playback_volume(m.Elem())) return false;
  long lo = 0;
  long hi = 0;
  if (snd_mixer_selem_get_playback_volume_range(m.Elem(), &lo, &hi) < 0) return false;
  return snd_mixer_selem_set_playback_volume_all(m.Elem(), static_cast<long>(MasterVolumeFromUnit(Value, lo, hi))) >= 0;
}

bool WriteMute(bool Flag) {
  TMasterElement m;
  if (m.Elem() == nullptr || !snd_mixer_selem_has_playback_switch(m.Elem())) return false;
  int on = 0;
  if (snd_mixer_selem_get_playback_switch(m.Elem(), SND_MIXER_SCHN_FRONT_LEFT, &on) < 0) return false;
  // The switch is "sound on": muting turns it off.
  return snd_mixer_selem_set_playback_switch_all(m.Elem(), Flag ? 0 : 1) >= 0;
}

}  // namespace

// A change is read back at once, not after the kept reading runs out.
bool SetMasterVolume(uint32_t Value) {
  const bool ok = WriteVolume(Value);
  ForgetReading();
  return ok;
}

bool SetMasterMute(bool Flag) {
  const bool ok = WriteMute(Flag);
  ForgetReading();
  return ok;
}

uint32_t GetMasterVolume() { return Reading().Volume; }

bool GetMasterMute() { return Reading().Mute; }
