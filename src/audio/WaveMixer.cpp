/*
 * Mixes the sound of the stream readers into output blocks for four wave players, and keeps the
 * mixer settings, the transport status and the play position that go with them. In
 * FillWaveDataBlock a player's block takes a copy of the settings, claims its stretch of
 * positions, asks the readers for samples, sums them as doubles and converts the sum to the output
 * format. Status changes run through SwitchStatus under CS_SetStatus; while
 * FNewRequestWaitingEvent is set, fills give up early. FSettingsLock guards the settings and
 * CS_GetPlayPosition the positions.
 */
#include "audio/WaveMixer.h"

#include "audio/QMT_AudioGraphicData.h"
#include "audio/QMT_AudioStreamReaderManager.h"
#include "core/Datei_SectionItem.h"
#include "core/Global_StartupManager_State.h"
#include "core/Globale_Definitionen_Clock.h"
#include "core/Globale_Definitionen_Log.h"
#include "core/Globale_Definitionen_Settings.h"
#include "core/Globale_Definitionen_Text.h"
#include "core/Globale_Definitionen_Threads.h"
#include "platform/HookSlot.h"
#include "core/ScopeExit.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "playback/GlobalMedia_Manager.h"
#include "platform/PlatformThreads.h"
#include "project/CommandList_Manager_Hooks.h"
#include "project/CommandList_Manager_Store.h"
#include "project/CommandList_Manager_StoreAccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

// Stored near the end of the constructor, once the players and reader managers exist, and cleared
// first in the destructor. The free functions below load it once per call and have a fallback for
// null.
std::atomic<TWaveMixer*> gMixer{nullptr};
THookSlot<TWaveMixerObjectAudibleFunc> gObjectAudible{"WaveMixerObjectAudible"};
THookSlot<TWaveMixerObjectPeakDataFunc> gObjectPeakData{"WaveMixerObjectPeakData"};
// Number of object addresses whose peak sets are cleared for each block through the
// gObjectPeakData hook.
constexpr int32_t kObjectAddresses = 300;
constexpr int32_t kMaxManualReaders = 64;  // two per live player
// One position is 100 ns. A frame is often no whole number of positions (208.33 at 48 kHz), which
// is why the conversions between the two choose their rounding with care.
constexpr int64_t kPositionsPerSecond = 10'000'000;
const QString kSection = QStringLiteral("WaveMixer");
const QString kGlobal = QStringLiteral("Global Settings");
// Builds the settings key of a player from its letter: 0 with "_DevName" gives
// "WaveplayerA_DevName".
QString PlayerKey(int32_t i, const char* Suffix) {
  return QStringLiteral("Waveplayer") + QChar(char16_t(u'A' + i)) + QLatin1String(Suffix);
}
bool ValidAddress(int32_t i) { return i >= 0 && i < 8; }
bool ValidPlayer(int32_t i) { return i >= 0 && i < 4; }

QString MSToTimeText(int64_t MS) {
  if (const TGlobalMediaManager* t = GlobalMediaManager.load()) return t->MSToTimeStr(MS, true, false);
  return QString::number(MS) + QStringLiteral("ms");
}

// Stored numbers come from files, so they are forced into the enum's range before the cast.
TQMT_AudioBitsPerSampleFormat ToFormat(int64_t V) {
  return TQMT_AudioBitsPerSampleFormat(std::clamp<int64_t>(V, abps32bitFloat, abps16bitInt));
}

#if defined(__x86_64__) && defined(__GNUC__)
// The loop of MixToInt16 below eight values a step in 256-bit registers, element for element
// the same operations; Peak holds the 128-bit loop's peaks (lanes by value parity). Gives the
// values done: a multiple of eight.
__attribute__((target("avx2"))) int64_t MixToInt16Avx2(const double* From, int16_t* To, int64_t Count, double Factor,
                                                        __m128d* Peak) {
  const __m256d factor = _mm256_set1_pd(Factor), full = _mm256_set1_pd(32768.0);
  const __m256d top = _mm256_set1_pd(32767.0), bottom = _mm256_set1_pd(-32767.0);
  const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
  const __m256d inf = _mm256_set1_pd(HUGE_VAL);
  // Both halves start from the same peaks. They are merged again by a maximum at the end, so the
  // doubled start value does no harm.
  __m256d pk = _mm256_set_m128d(*Peak, *Peak);
  int64_t k = 0;
  for (; k + 8 <= Count; k += 8) {
    __m128i w[2];
    for (int32_t h = 0; h < 2; ++h) {
      const __m256d y = _mm256_mul_pd(factor, _mm256_loadu_pd(From + k + 4 * h));
      // The maximum instruction returns its second operand when one of the two is NaN. pk
      // therefore has to stay second, or a NaN sample would wipe out the peak.
      pk = _mm256_max_pd(_mm256_and_pd(y, absMask), pk);
      const __m256d v = _mm256_mul_pd(y, full);
      // The mask is all ones for finite values and zero for NaN and infinities, so the AND below
      // turns those into 0.0 before the conversion to integers.
      const __m256d finite = _mm256_cmp_pd(_mm256_and_pd(v, absMask), inf, _CMP_LT_OS);
      w[h] = _mm256_cvttpd_epi32(_mm256_and_pd(finite, _mm256_max_pd(_mm256_min_pd(v, top), bottom)));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(To + k), _mm_packs_epi32(w[0], w[1]));
  }
  *Peak = _mm_max_pd(_mm256_castpd256_pd128(pk), _mm256_extractf128_pd(pk, 1));
  return k;
}
#endif

// Count mixed values (Channels a frame, 1 or 2) to 16-bit samples, each Factor x value, and the
// largest magnitude per channel into Peak: what the general loop below does, two values a step.
// Non-finite values give silence, the rest are clipped to +-32767 and cut toward zero.
void MixToInt16(const double* From, uint8_t* Out, int64_t Count, int32_t Channels, double Factor, double* Peak) {
  int16_t* To = reinterpret_cast<int16_t*>(Out);
  int64_t k = 0;
#if defined(__SSE2__)
  const __m128d factor = _mm_set1_pd(Factor), full = _mm_set1_pd(32768.0);
  const __m128d top = _mm_set1_pd(32767.0), bottom = _mm_set1_pd(-32767.0);
  const __m128d absMask = _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFLL));
  const __m128d inf = _mm_set1_pd(HUGE_VAL);
  // For stereo the two lanes are left and right. For mono both lanes belong to the one channel, so
  // both start from its peak.
  __m128d pk = Channels == 2 ? _mm_loadu_pd(Peak) : _mm_set1_pd(Peak[0]);
#if defined(__x86_64__) && defined(__GNUC__)
  // The processor is asked once, on the first call; later calls reuse the answer.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) k = MixToInt16Avx2(From, To, Count, Factor, &pk);
#endif
  auto one = [&](__m128d X) {
    const __m128d y = _mm_mul_pd(factor, X);
    // As std::max(peak, |y|): a NaN leaves the peak as it was.
    pk = _mm_max_pd(_mm_and_pd(y, absMask), pk);
    const __m128d v = _mm_mul_pd(y, full);
    const __m128d finite = _mm_cmplt_pd(_mm_and_pd(v, absMask), inf);
    return _mm_cvttpd_epi32(_mm_and_pd(finite, _mm_max_pd(_mm_min_pd(v, top), bottom)));
  };
  for (; k + 4 <= Count; k += 4) {
    const __m128i a = one(_mm_loadu_pd(From + k)), b = one(_mm_loadu_pd(From + k + 2));
    // Each conversion leaves two integers in its low half. They are joined to four and narrowed to
    // 16 bits, and only the low 8 bytes are stored.
    const __m128i w = _mm_packs_epi32(_mm_unpacklo_epi64(a, b), _mm_setzero_si128());
    _mm_storel_epi64(reinterpret_cast<__m128i*>(To + k), w);
  }
  double lanes[2];
  _mm_storeu_pd(lanes, pk);
  if (Channels == 2) {
    Peak[0] = lanes[0];
    Peak[1] = lanes[1];
  } else {
    // In mono the lanes saw the even and the odd values of one channel, so its peak is the larger
    // of the two.
    Peak[0] = std::max(lanes[0], lanes[1]);
  }
#endif
  // Does the remainder, or everything without SSE2. The vector loops advance by eight and four, so
  // k is still even here and its lowest bit names the stereo channel, provided From starts on a
  // frame.
  for (; k < Count; ++k) {
    const int32_t c = Channels == 2 ? int32_t(k & 1) : 0;
    const double y = Factor * From[k];
    Peak[c] = std::max(Peak[c], std::fabs(y));
    const double v = y * 32768.0;
    // Full scale is clipped symmetrically: 1.0 gives 32768 and is stored as 32767, -1.0 gives
    // -32767, and 0.5 gives 16384.
    const int16_t t = std::isfinite(v) ? int16_t(int64_t(std::clamp(v, -32767.0, 32767.0))) : int16_t(0);
    std::memcpy(To + k, &t, 2);
  }
}

}  // namespace

TWaveMixer* GlobalWaveMixer() { return gMixer.load(); }

void SetWaveMixerObjectAudible(TWaveMixerObjectAudibleFunc Func) { gObjectAudible.Set(Func); }
void SetWaveMixerObjectPeakData(TWaveMixerObjectPeakDataFunc Func) { gObjectPeakData.Set(Func); }

// Without a mixer the normal rate of 1.0 is reported, so callers need no check of their own.
double WaveMixerPlaybackRateWanted() {
  TWaveMixer* m = gMixer.load();
  return m ? m->PlaybackRate() : 1.0;
}

void WaveMixerLiveSoundStarts() {
  if (TWaveMixer* m = gMixer.load()) m->LiveSoundStarts();
}

// Wave tracks use the mixer's own sets, objects those supplied by the hook; other track types give
// nullptr. Asking for a set also switches it into use with a 40 Hz raster, and
// InitializeToolsStructures takes the mixer's own sets out of use again.
TWavePeakDataSet* WaveMixerPeakDataSetFor(TQMT_AudioTrackType TrackType, int32_t Address, int32_t WavePlayerNr) {
  TWaveMixer* m = gMixer.load();
  if (!m || (TrackType != attWave && TrackType != attObject)) return nullptr;
  TWavePeakDataSet* s = nullptr;
  if (TrackType == attWave) {
    s = m->GetPeakDataSetForAddress(Address, WavePlayerNr);
  } else if (TWaveMixerObjectPeakDataFunc objects = gObjectPeakData.Installed()) {
    // Object devices keep their own sets with the visual engine.
    s = objects(Address, WavePlayerNr);
  }
  if (s) m->PeakDataUpdateConfiguration(s, true, 40);
  return s;
}

TWaveMixer::TWaveMixer(TXAudio2Manager* ParentSoundManager)
    : FParentSoundManager(ParentSoundManager), FLBE(std::make_unique<TEncodeSerialDataToLastBitStructure>()) {
  // Without a parent the mixer creates and owns a sound manager. FParentSoundManager then points
  // into FOwnSoundManager, so the rest of the class need not tell the cases apart.
  if (!FParentSoundManager) {
    Log(QStringLiteral("Owner of TWaveMixer must be of Type TXAudio2Manager"));
    FOwnSoundManager = std::make_unique<TXAudio2Manager>();
    FParentSoundManager = FOwnSoundManager.get();
  }
  FSettings.MainVolume = 0;
  // Every address starts muted and unnamed until SetSettings or LoadValues fills it.
  for (TWaveTrackRec& t : FSettings.TrackData) {
    t = TWaveTrackRec{};
    t.TrackName.clear();
    t.Muted = true;
  }
  for (auto& row : FPeakDataForWavemixerAddress)
    for (auto& s : row) s = std::make_unique<TWavePeakDataSet>();
  for (int32_t i = 0; i < 4; ++i) {
    FWavePlayer[size_t(i)] = std::make_unique<TXAudio2WavePlayer>(FParentSoundManager, i);
    FWavePlayer[size_t(i)]->SetMixer(this);
    FWavePlayer[size_t(i)]->SetName(QStringLiteral("WavePlayer[") + QChar(char16_t(u'A' + i)) + QStringLiteral("]"));
  }
  for (int32_t i = 0; i < 4; ++i) {
    // Only player A starts with a device, number 0; -1 leaves the others without one.
    SetDevIDForWavePlayerNr(i, i == 0 ? 0 : -1);
    AudioChannelMixerFactors_Make_OneToOne(&FAudioChannelMixerFactors_User[size_t(i)]);
    FFillWaveDataSuccessfull[size_t(i)].store(true);
  }
  // Runs after the players exist, because an unknown stored mode is logged with the player's name.
  for (int32_t i = 0; i < 4; ++i) {
    SetAudioChannelModeForWavePlayerNr(i, GlobalSettings_ReadInteger(kGlobal, PlayerKey(i, "_ChannelMixingMode"), 0));
    const QString m = GlobalSettings_ReadString(kGlobal, PlayerKey(i, "_ChannelMixingMatrix_User"), QString());
    TQMT_AudioChannelMixerFactors f;
    // A stored matrix is taken only when it parses completely enough for FromString to accept it;
    // otherwise the one-to-one matrix set above stays.
    if (!m.isEmpty() && f.FromString(m)) FAudioChannelMixerFactors_User[size_t(i)] = f;
  }
  SetDevIDForWavePlayerNr(0, 0);
  FAudioStreamReaderManager = std::make_unique<TQMT_AudioStreamReaderManager>();
  SetGlobalAudioStreamReaderManager(FAudioStreamReaderManager.get());
  FAudioGraphicDataManager = std::make_unique<TQMT_AudioGraphicDataStreamReaderManager>();
  SetGlobalAudioGraphicDataStreamReaderManager(FAudioGraphicDataManager.get());
  for (int32_t i = 0; i < 4; ++i)
    SetDevNAMEForWavePlayerNr(i, GlobalSettings_ReadString(kGlobal, PlayerKey(i, "_DevName"), QString()));
  // Takes the format from player A, so the players have to be constructed by now.
  RefreshFormats();
  SetPeakDataBlockAnzahl(FSettings.BlockAnzahl);
  gMixer.store(this);
  // Started last, so that the thread finds the players, the reader managers and the formats in
  // place.
  FThread = std::thread([this] { Execute(); });
}

TWaveMixer::~TWaveMixer() {
  // Stopping the players pumps messages: no meter or editor may find this mixer half gone.
  TWaveMixer* self = this;
  // Clears the global pointer only if it still names this mixer; another one registered meanwhile
  // stays.
  gMixer.compare_exchange_strong(self, nullptr);
  FTerminated = true;
  // Wakes the thread after the flag is set, so that it can notice the end without waiting for
  // other work, and the join below can return.
  FRequestUpdateStreamsDataEvent.SetEvent();
  if (FThread.joinable()) FThread.join();
  // The players' threads fill through this mixer: they stop before anything goes.
  for (auto& p : FWavePlayer) {
    p->SetStatus(msStopped);
    p->DeInitialize(-1);
    // Detaches the player after it has stopped, so it keeps no pointer to a mixer that is going
    // away.
    p->SetMixer(nullptr);
  }
  for (int32_t i = 0; i < 4; ++i) {
    GlobalSettings_WriteString(kGlobal, PlayerKey(i, "_DevName"), FWavePlayer[size_t(i)]->DevNAME());
    GlobalSettings_WriteInteger(kGlobal, PlayerKey(i, "_ChannelMixingMode"), int(FAudioChannelMode[size_t(i)]));
    GlobalSettings_WriteString(kGlobal, PlayerKey(i, "_ChannelMixingMatrix_User"),
                               FAudioChannelMixerFactors_User[size_t(i)].AsString());
  }
  FNewRequestWaitingEvent.SetEvent();
  // The global pointer goes to null before the manager is destroyed, so nobody can fetch a
  // dangling one. The same order follows for the stream readers.
  SetGlobalAudioGraphicDataStreamReaderManager(nullptr);
  FAudioGraphicDataManager.reset();
  SetGlobalAudioStreamReaderManager(nullptr);
  FAudioStreamReaderManager.reset();
}

void TWaveMixer::Log(const QString& Text) { LogEntry(Text, true, false, QStringLiteral("ORV Wavemixer")); }

// ---- settings ----

void TWaveMixer::RefreshFormats() {
  // The setters call this while they already hold FSettingsLock, so that lock must stay recursive.
  std::scoped_lock l(FSettingsLock);
  FWaveFormatEx = FWavePlayer[0]->WaveFormatEx();
  FWaveFormatExMixBuff = FWaveFormatEx;
  // The mix format copies player A's format but counts 4 bytes a channel: 48 kHz stereo gets a
  // block align of 8 and 384000 bytes a second.
  FWaveFormatExMixBuff.Format.wBitsPerSample = 32;
  FWaveFormatExMixBuff.wValidBitsPerSample = 32;
  FWaveFormatExMixBuff.Format.nBlockAlign = uint16_t(4 * FWaveFormatEx.Format.nChannels);
  FWaveFormatExMixBuff.Format.nAvgBytesPerSec = FWaveFormatEx.Format.nSamplesPerSec * 4 * FWaveFormatEx.Format.nChannels;
}

void TWaveMixer::SetChannels(int32_t V) {
  std::scoped_lock l(FSettingsLock);
  for (auto& p : FWavePlayer) p->SetChannels(V);
  // Read back from player A rather than copied from V, so the setting shows what the player
  // accepted.
  FSettings.Channels = FWavePlayer[0]->Channels();
  RefreshFormats();
}
void TWaveMixer::SetSampleRate(int32_t V) {
  std::scoped_lock l(FSettingsLock);
  for (auto& p : FWavePlayer) p->SetSampleRate(V);
  FSettings.SampleRate = FWavePlayer[0]->SampleRate();
  // The block size in bytes depends on the rate, so it is fetched again after the change; the
  // sample format setter does the same.
  FSettings.BlockSize = FWavePlayer[0]->BlockSize();
  RefreshFormats();
}
void TWaveMixer::SetBlockSize(int32_t V) {
  std::scoped_lock l(FSettingsLock);
  for (auto& p : FWavePlayer) p->SetBlockSize(V);
  FSettings.BlockSize = FWavePlayer[0]->BlockSize();
  RefreshFormats();
}
void TWaveMixer::SetBlockSizeMS(int32_t V) {
  std::scoped_lock l(FSettingsLock);
  for (auto& p : FWavePlayer) p->SetBlockSizeMS(V);
  FSettings.BlockSizeMS = FWavePlayer[0]->BlockSizeMS();
  FSettings.BlockSize = FWavePlayer[0]->BlockSize();
  RefreshFormats();
}
void TWaveMixer::SetBlockAnzahl(int32_t V) {
  std::scoped_lock l(FSettingsLock);
  for (auto& p : FWavePlayer) p->SetBlockAnzahl(V);
  FSettings.BlockAnzahl = FWavePlayer[0]->BlockAnzahl();
  // The peak buffers are sized by the number of blocks and have to follow it.
  SetPeakDataBlockAnzahl(FSettings.BlockAnzahl);
  RefreshFormats();
}
void TWaveMixer::SetBitsPerSampleFormat(TQMT_AudioBitsPerSampleFormat V) {
  std::scoped_lock l(FSettingsLock);
  for (auto& p : FWavePlayer) p->SetBitsPerSampleFormat(V);
  FSettings.BitsPerSampleFormat = V;
  FSettings.BlockSize = FWavePlayer[0]->BlockSize();
  RefreshFormats();
}
void TWaveMixer::SetMainVolume(int32_t V) {
  std::scoped_lock l(FSettingsLock);
  // 1024 is unity, as the fill divides by 1024: the limit of 3072 allows a gain of 3.
  FSettings.MainVolume = std::clamp(V, 0, 3072);
}
void TWaveMixer::SetEncodeToLastBitEnabled(bool V) {
  std::scoped_lock l(FSettingsLock);
  FSettings.EncodeToLastBitEnabled = V;
}

// Applies a whole set of settings through the single setters, so their limits hold here too. An
// output that is playing or paused is stopped first and returned to its former status at the end,
// so the players restart with the complete new format.
void TWaveMixer::SetSettings(const TWaveMixerSettings& S) {
  std::scoped_lock l(FSettingsLock);
  const TMediaStatus previous = FStatusSet.load();
  if (previous != msStopped) SetStatus(msStopped);
  SetChannels(S.Channels);
  SetSampleRate(S.SampleRate);
  SetBlockAnzahl(S.BlockAnzahl);
  SetBlockSizeMS(S.BlockSizeMS);
  SetBitsPerSampleFormat(ToFormat(S.BitsPerSampleFormat));
  // The length in milliseconds takes precedence; the size in bytes is used only when that length
  // is 0.
  if (S.BlockSizeMS == 0) SetBlockSize(S.BlockSize);
  SetEncodeToLastBitEnabled(S.EncodeToLastBitEnabled);
  SetMainVolume(S.MainVolume);
  for (int32_t i = 0; i < 8; ++i) {
    const TWaveTrackRec& t = S.TrackData[size_t(i)];
    SetNameForAddress(i, t.TrackName);
    SetWavePlayerNrForAddress(i, t.WavePlayerNr);
    SetVolumeForAddress(i, t.Volume);
    SetBalanceForAddress(i, t.Balance);
    SetMutedForAddress(i, t.Muted);
  }
  for (int32_t i = 0; i < 4; ++i) SetVolumeFactorForWavePlayerNr(i, S.VolumeFactorForWavePlayerNr[size_t(i)]);
  RefreshFormats();
  if (previous != msStopped) SetStatus(previous);
}

void TWaveMixer::SaveValues(TSectionItemDatei& D) {
  // Copies the settings under the lock and writes from the copy, so no fill has to wait for the
  // file object.
  const TWaveMixerSettings s = [this] {
    std::scoped_lock l(FSettingsLock);
    return FSettings;
  }();
  D.WriteInteger(kSection, QStringLiteral("Channels"), s.Channels);
  D.WriteInteger(kSection, QStringLiteral("SampleRate"), s.SampleRate);
  D.WriteInteger(kSection, QStringLiteral("BlockSize"), s.BlockSize);
  D.WriteInteger(kSection, QStringLiteral("BlockSizeMS"), s.BlockSizeMS);
  D.WriteInteger(kSection, QStringLiteral("BlockNumber"), s.BlockAnzahl);
  D.WriteInteger(kSection, QStringLiteral("BitsPerSampleFormat"), s.BitsPerSampleFormat);
  D.WriteInteger(kSection, QStringLiteral("MainVolume"), s.MainVolume);
  D.WriteBoolean(kSection, QStringLiteral("EncodeToLastBitEnabled"), s.EncodeToLastBitEnabled);
  for (int32_t i = 0; i < 8; ++i) {
    const TWaveTrackRec& t = s.TrackData[size_t(i)];
    const QString a = QStringLiteral("Address%1_").arg(i);
    D.WriteString(kSection, a + QStringLiteral("Name"), t.TrackName);
    D.WriteInteger(kSection, a + QStringLiteral("WavePlayerNr"), t.WavePlayerNr);
    D.WriteInteger(kSection, a + QStringLiteral("Volume"), t.Volume);
    D.WriteInteger(kSection, a + QStringLiteral("Balance"), t.Balance);
    D.WriteBoolean(kSection, a + QStringLiteral("Muted"), t.Muted);
  }
  for (int32_t i = 0; i < 4; ++i)
    D.WriteFloat(kSection, QStringLiteral("VolumeFactorForWavePlayerNr%1").arg(i), s.VolumeFactorForWavePlayerNr[size_t(i)]);
}

// Reads each value with a default for an absent key and passes it through its setter. Numbers out
// of range in the file are therefore limited: a stored track volume of 5000 becomes 2048, a main
// volume of 5000 becomes 3072.
void TWaveMixer::LoadValues(TSectionItemDatei& D) {
  SetChannels(int32_t(D.ReadInteger(kSection, QStringLiteral("Channels"), 2)));
  SetSampleRate(int32_t(D.ReadInteger(kSection, QStringLiteral("SampleRate"), 44100)));
  SetBlockSize(int32_t(D.ReadInteger(kSection, QStringLiteral("BlockSize"), 44100)));
  SetBlockSizeMS(int32_t(D.ReadInteger(kSection, QStringLiteral("BlockSizeMS"), 500)));
  SetBlockAnzahl(int32_t(D.ReadInteger(kSection, QStringLiteral("BlockNumber"), 3)));
  SetBitsPerSampleFormat(ToFormat(D.ReadInteger(kSection, QStringLiteral("BitsPerSampleFormat"), abps16bitInt)));
  SetMainVolume(int32_t(D.ReadInteger(kSection, QStringLiteral("MainVolume"), 1024)));
  SetEncodeToLastBitEnabled(D.ReadBoolean(kSection, QStringLiteral("EncodeToLastBitEnabled"), false));
  for (int32_t i = 0; i < 8; ++i) {
    const QString a = QStringLiteral("Address%1_").arg(i);
    SetNameForAddress(i, D.ReadString(kSection, a + QStringLiteral("Name"), QStringLiteral("Wave-track")));
    SetWavePlayerNrForAddress(i, int32_t(D.ReadInteger(kSection, a + QStringLiteral("WavePlayerNr"), 0)));
    SetVolumeForAddress(i, int32_t(D.ReadInteger(kSection, a + QStringLiteral("Volume"), 1024)));
    SetBalanceForAddress(i, int32_t(D.ReadInteger(kSection, a + QStringLiteral("Balance"), 0)));
    SetMutedForAddress(i, D.ReadBoolean(kSection, a + QStringLiteral("Muted"), false));
  }
  // The default is the factor in force, so an older section without these keys leaves the players'
  // factors unchanged.
  for (int32_t i = 0; i < 4; ++i)
    SetVolumeFactorForWavePlayerNr(i, D.ReadFloat(kSection, QStringLiteral("VolumeFactorForWavePlayerNr%1").arg(i),
                                                  GetVolumeFactorForWavePlayerNr(i)));
}

// An address outside 0..7 gives a neutral answer instead of touching the array; the getters below
// follow the same rule and the setters ignore such an address.
QString TWaveMixer::NameForAddress(int32_t i) const {
  std::scoped_lock l(FSettingsLock);
  return ValidAddress(i) ? FSettings.TrackData[size_t(i)].TrackName : QStringLiteral("Wave-track");
}
void TWaveMixer::SetNameForAddress(int32_t i, const QString& V) {
  std::scoped_lock l(FSettingsLock);
  if (ValidAddress(i)) FSettings.TrackData[size_t(i)].TrackName = V;
}
int32_t TWaveMixer::WavePlayerNrForAddress(int32_t i) const {
  std::scoped_lock l(FSettingsLock);
  return ValidAddress(i) ? FSettings.TrackData[size_t(i)].WavePlayerNr : 0;
}
void TWaveMixer::SetWavePlayerNrForAddress(int32_t i, int32_t V) {
  std::scoped_lock l(FSettingsLock);
  // -1 is allowed and names none of the four players.
  if (ValidAddress(i)) FSettings.TrackData[size_t(i)].WavePlayerNr = std::clamp(V, -1, 3);
}
int32_t TWaveMixer::VolumeForAddress(int32_t i) const {
  std::scoped_lock l(FSettingsLock);
  return ValidAddress(i) ? FSettings.TrackData[size_t(i)].Volume : 0;
}
void TWaveMixer::SetVolumeForAddress(int32_t i, int32_t V) {
  std::scoped_lock l(FSettingsLock);
  if (ValidAddress(i)) FSettings.TrackData[size_t(i)].Volume = std::clamp(V, 0, 2048);
}
int32_t TWaveMixer::BalanceForAddress(int32_t i) const {
  std::scoped_lock l(FSettingsLock);
  return ValidAddress(i) ? FSettings.TrackData[size_t(i)].Balance : 0;
}
void TWaveMixer::SetBalanceForAddress(int32_t i, int32_t V) {
  std::scoped_lock l(FSettingsLock);
  if (ValidAddress(i)) FSettings.TrackData[size_t(i)].Balance = std::clamp(V, -100, 100);
}
bool TWaveMixer::MutedForAddress(int32_t i) const {
  std::scoped_lock l(FSettingsLock);
  // An unknown address counts as muted.
  return ValidAddress(i) ? FSettings.TrackData[size_t(i)].Muted : true;
}
void TWaveMixer::SetMutedForAddress(int32_t i, bool V) {
  std::scoped_lock l(FSettingsLock);
  if (ValidAddress(i)) FSettings.TrackData[size_t(i)].Muted = V;
}
bool TWaveMixer::Selected(int32_t i) const { return ValidAddress(i) ? FSelected[size_t(i)] : false; }
void TWaveMixer::SetSelected(int32_t i, bool V) {
  if (ValidAddress(i)) FSelected[size_t(i)] = V;
}
// The array is indexed by player first and by address second, the reverse of the parameters. The
// mixer owns the set; callers get a plain pointer, or nullptr when either number is out of range.
TWavePeakDataSet* TWaveMixer::GetPeakDataSetForAddress(int32_t Address, int32_t P) {
  return ValidAddress(Address) && ValidPlayer(P) ? FPeakDataForWavemixerAddress[size_t(P)][size_t(Address)].get()
                                                 : nullptr;
}

TXAudio2WavePlayer* TWaveMixer::GetWavePlayer(int32_t i) { return ValidPlayer(i) ? FWavePlayer[size_t(i)].get() : nullptr; }

double TWaveMixer::GetVolumeFactorForWavePlayerNr(int32_t i) const {
  std::scoped_lock l(FSettingsLock);
  return ValidPlayer(i) ? FSettings.VolumeFactorForWavePlayerNr[size_t(i)] : 0.0;
}
void TWaveMixer::SetVolumeFactorForWavePlayerNr(int32_t i, double V) {
  std::scoped_lock l(FSettingsLock);
  if (!ValidPlayer(i)) return;
  // Player A cannot be taken out of use by its factor: 0 becomes 1. For the players B to D a
  // factor of 0 makes IsUsedWavePlayer answer false.
  if (i == 0 && V == 0) V = 1;
  FSettings.VolumeFactorForWavePlayerNr[size_t(i)] = V;
}

TQMT_AudioChannelMixingMode TWaveMixer::AudioChannelModeForWavePlayerNr(int32_t i) const {
  std::scoped_lock l(FSettingsLock);
  return ValidPlayer(i) ? FAudioChannelMode[size_t(i)] : acmmOneToOne;
}
void TWaveMixer::SetAudioChannelModeForWavePlayerNr(int32_t i, int32_t Mode) {
  if (!ValidPlayer(i)) return;
  // An unknown mode would leave the block's bytes stale: it plays one to one.
  if (Mode < acmmOneToOne || Mode > acmmDownmixStereo) {
    Log(QStringLiteral("Channel mixing mode %1 of ").arg(Mode) + FWavePlayer[size_t(i)]->Name() +
        QStringLiteral(" is unknown -> 1:1"));
    Mode = acmmOneToOne;
  }
  std::scoped_lock l(FSettingsLock);
  FAudioChannelMode[size_t(i)] = TQMT_AudioChannelMixingMode(Mode);
}
TQMT_AudioChannelMixerFactors TWaveMixer::GetAudioChannelMixerFactors_UserForWavePlayerNr(int32_t i) const {
  std::scoped_lock l(FSettingsLock);
  return ValidPlayer(i) ? FAudioChannelMixerFactors_User[size_t(i)] : TQMT_AudioChannelMixerFactors{};
}
void TWaveMixer::SetAudioChannelMixerFactors_UserForWavePlayerNr(int32_t i, const TQMT_AudioChannelMixerFactors& F) {
  std::scoped_lock l(FSettingsLock);
  if (ValidPlayer(i)) FAudioChannelMixerFactors_User[size_t(i)] = F;
}

// The index is limited rather than refused, so 7 answers for player D.
int32_t TWaveMixer::DevIDForWavePlayerNr(int32_t i) { return FWavePlayer[size_t(std::clamp(i, 0, 3))]->DevID(); }

// Assigns a device number and keeps each number with one player. Negative values mean no device
// and are stored as -1, except for player A, which falls back to device 0.
void TWaveMixer::SetDevIDForWavePlayerNr(int32_t Index, int32_t Value) {
  Index = std::clamp(Index, 0, 3);
  if (Value < -1) Value = -1;
  if (Index == 0 && Value < 0) Value = 0;
  if (FWavePlayer[size_t(Index)]->DevID() != Value) FWavePlayer[size_t(Index)]->SetDevID(Value);
  if (Value < 0) return;
  // Compares each pair, and on a clash the higher player loses its device. Giving B the number of
  // A therefore removes it from B again, while giving A the number of C removes it from C.
  for (int32_t c = 3; c >= 1; --c)
    for (int32_t i = c - 1; i >= 0; --i) {
      TXAudio2WavePlayer* pc = FWavePlayer[size_t(c)].get();
      TXAudio2WavePlayer* pi = FWavePlayer[size_t(i)].get();
      if (pc->DevID() >= 0 && pc->DevID() == pi->DevID()) {
        pc->HintOutput(QStringLiteral("Device-ID[%1] is already used by ").arg(pc->DevID()) + pi->Name() +
                       QStringLiteral(" -> removed"));
        pc->SetDevID(-1);
      }
    }
}

QString TWaveMixer::DevNAMEForWavePlayerNr(int32_t i) { return FWavePlayer[size_t(std::clamp(i, 0, 3))]->DevNAME(); }

// Assigns a device by name, compared without regard to case, so that no two players share one. An
// empty name skips the search and just clears the player's device name.
void TWaveMixer::SetDevNAMEForWavePlayerNr(int32_t Index, const QString& Value) {
  Index = std::clamp(Index, 0, 3);
  TXAudio2WavePlayer* target = FWavePlayer[size_t(Index)].get();
  if (target->DevNAME().compare(Value, Qt::CaseInsensitive) == 0) return;
  QString candidate = Value;
  for (int32_t i = 3; i >= 0 && !candidate.isEmpty(); --i) {
    TXAudio2WavePlayer* p = FWavePlayer[size_t(i)].get();
    if (i == Index || p->DevNAME().isEmpty()) continue;
    if (p->DevNAME().compare(candidate, Qt::CaseInsensitive) != 0) continue;
    // Any player but A gives the name up to the new owner. Player A keeps it, and the target ends
    // up with no name: B asking for C's device gets it, B asking for A's is switched off.
    if (i != 0) {
      target->HintOutput(QStringLiteral("Device[") + candidate + QStringLiteral("] is already used by ") + p->Name() +
                         QStringLiteral(" -> Switching off ") + p->Name());
      p->SetDevNAME(QString());
    } else {
      target->HintOutput(QStringLiteral("Device[") + candidate + QStringLiteral("] is already used by ") + p->Name() +
                         QStringLiteral(" (Main output) -> Switching off ") + target->Name());
      candidate.clear();
    }
  }
  target->SetDevNAME(candidate);
}

bool TWaveMixer::FillWaveDataSuccessfull(int32_t i) const {
  return ValidPlayer(i) ? FFillWaveDataSuccessfull[size_t(i)].load() : false;
}
// The resting value is true, meaning that no failed block is recorded; each fill that gets as far
// as mixing overwrites it.
void TWaveMixer::ResetFillWaveDataSuccessfull(int32_t i) {
  if (ValidPlayer(i)) FFillWaveDataSuccessfull[size_t(i)].store(true);
}

// A player is in use when it has a device, by number or by name, and a volume factor other than 0.
// ForceInit waives the factor, and CheckForReallyInitiazedAndAudibleOnly also asks for an
// initialized device.
bool TWaveMixer::IsUsedWavePlayer(int32_t P, bool CheckForReallyInitiazedAndAudibleOnly, bool ForceInit) {
  if (!ValidPlayer(P)) return false;
  TXAudio2WavePlayer* p = FWavePlayer[size_t(P)].get();
  if (p->DevID() < 0 && p->DevNAME().isEmpty()) return false;
  const bool r = ForceInit || GetVolumeFactorForWavePlayerNr(P) != 0;
  return CheckForReallyInitiazedAndAudibleOnly ? r && p->Initialized() : r;
}

// ---- play position (the transport's view) ----

TXAudio2WavePlayer* TWaveMixer::ActivePlayer(int32_t i) {
  return IsUsedWavePlayer(i, true, false) ? FWavePlayer[size_t(i)].get() : nullptr;
}

// The first active player is the clock: its played samples, converted to positions, are added to
// the starting place, or subtracted when playing backwards and held at 0. From 50,000,000, one
// second played gives 60,000,000 forwards and 40,000,000 backwards. Callers hold
// CS_GetPlayPosition.
int64_t TWaveMixer::CalcPlayPosition() {
  for (int32_t i = 0; i < 4; ++i) {
    TXAudio2WavePlayer* p = ActivePlayer(i);
    if (!p) continue;
    const int64_t d = SampleToPosition(p->PlayedSamplesInterpolated(FPlaybackRate_Wanted.load()), p->SampleRate());
    return FIsPlayingForwards ? FPlayFromPosition + d : std::max<int64_t>(0, FPlayFromPosition - d);
  }
  return FPlayFromPosition;
}

int64_t TWaveMixer::PlayPosition() {
  std::scoped_lock l(CS_GetPlayPosition);
  // Only a running, playable transport is computed anew; otherwise the last stored position
  // stands.
  if (FStatusSet.load() == msPlaying && FIsPlaybackRate_OK) FPlayPosition = CalcPlayPosition();
  return FPlayPosition;
}

int64_t TWaveMixer::UpdatePlayposition() {
  const int64_t p = PlayPosition();
  SyncPlayers();
  return p;
}

// Jumps to a position: the players are stopped, all mix positions moved, and play resumed if it
// was running. CS_SetStatus is held throughout and taken again in SwitchStatus, so it must be
// recursive.
void TWaveMixer::SetPlayPosition(int64_t Position) {
  Position = std::clamp<int64_t>(Position, 0, 9223372036854775LL);
  // At a rate the players cannot play they are not running, so storing the place is enough.
  if (!FIsPlaybackRate_OK) {
    std::scoped_lock l(CS_GetPlayPosition);
    FPlayFromPosition = FPlayPosition = Position;
    return;
  }
  if (FLiveOnly.load()) LeaveLiveOnly();
  // The players' fills take the position lock: it is never held across a status switch.
  std::scoped_lock ls(CS_SetStatus);
  // Makes fills under way give up the block for the old place. It has to be reset before play
  // starts again, because FillWaveDataBlock refuses every block while it is set.
  FNewRequestWaitingEvent.SetEvent();
  const TMediaStatus was = FStatusSet.load();
  if (was != msStopped) SwitchStatus(msStopped, false);
  // In a pause the players stay stopped until no jump came for a second (the idle step).
  if (was == msPaused) {
    FStatusWanted.store(msStopped);
    UpdateSwitchToOldStatusTimer();
  }
  {
    std::scoped_lock l(CS_GetPlayPosition);
    for (int32_t i = 0; i < 4; ++i) {
      // All four players move, also those not in use, so that one switched on later starts from
      // the same place.
      FMixPosition[size_t(i)] = Position;
      FWavePlayer[size_t(i)]->MarkFullPreparation();
    }
    FPlayFromPosition = FPlayPosition = Position;
  }
  FNewRequestWaitingEvent.ResetEvent();
  // While playing, play goes on from the new place at once.
  if (was == msPlaying) SwitchStatus(msPlaying, false);
  ForceStreamsUpdate();
}

void TWaveMixer::SetPlaybackRate(double Rate) {
  std::scoped_lock l(CS_SetStatus);
  if (Rate == FPlaybackRate_Wanted.load()) return;
  // Player A's limits decide whether the players can play the rate at all.
  double limited = Rate;
  const bool ok = TXAudio2WavePlayer::CheckPlaybackRate(limited);
  const bool forwards = Rate >= 0;
  const bool wasOk = FIsPlaybackRate_OK;
  if (ok)
    for (auto& p : FWavePlayer) p->SetPlaybackRate(Rate);
  // A change of direction, or to or from a rate the players cannot play, needs a stop. A mere
  // change of speed reaches the running players through SetPlaybackRate above.
  if ((forwards != FIsPlayingForwards || !ok || !wasOk) && FStatusSet.load() != msStopped) {
    {
      std::scoped_lock lp(CS_GetPlayPosition);
      // Has to come before the direction and rate fields change: the samples played so far belong
      // to the old ones.
      FPlayPosition = CalcPlayPosition();
    }
    SwitchStatus(msStopped, true);
  }
  FIsPlayingForwards = forwards;
  FIsPlaybackRate_OK = ok;
  FPlaybackRate_Wanted.store(Rate);
  // Takes up the wanted status again after the stop above, or after a spell at an unplayable rate
  // during which SetStatus only noted the wish.
  if (ok && FStatusWanted.load() != msStopped && FStatusSet.load() == msStopped) SwitchStatus(FStatusWanted.load(), true);
}

void TWaveMixer::LogMixer(const QString& Text) { LogEntry(Text, true, false, QStringLiteral("ORV Wavemixer")); }

// A failed switch still records Status as wanted: the idle step then sees a switch pending and
// does not try again on every pass; the next request of the transport does.
void TWaveMixer::SetStatus(TMediaStatus Status) {
  if (FLiveOnly.load()) LeaveLiveOnly();
  // Both values are compared, so a request also goes through when the actual status has drifted
  // from the wanted one.
  if (Status == FStatusWanted.load() && Status == FStatusSet.load()) return;
  if (FIsPlaybackRate_OK) {
    SwitchStatus(Status, false);
    if (Status == msPlaying && FStatusSet.load() != msPlaying) {
      LogMixer(QStringLiteral("Starting playback failed -> Stop and release devices..."));
      SwitchStatus(msStopped, false);
      FParentSoundManager->DeInitializeXAudio2();
    }
  } else {
    // At an unplayable rate nothing is started. The starting place and the wanted status are
    // recorded, and SetPlaybackRate switches once the rate is playable.
    std::scoped_lock l(CS_GetPlayPosition);
    FPlayFromPosition = FPlayPosition;
  }
  FStatusWanted.store(Status);
}

// Carries out one status change. From stopped, the players are prepared into a pause and then
// started if playing is wanted; stopping and pausing first fix the position heard. When a player
// does not reach its status, all are stopped, the devices released and both status values set to
// stopped. KeepPosition only prevents the play position from being reset to the starting place
// after a start.
void TWaveMixer::SwitchStatus(TMediaStatus Value, bool KeepPosition) {
  std::scoped_lock ls(CS_SetStatus);
  const TMediaStatus old = FStatusSet.load();
  if (Value == old) return;
  // Gives the players two seconds to settle before they are compared and synchronized.
  FNextSyncPlayersTime = GetGlobalMSecClock() + 2000;
  FSetStatusInProgress = true;
  if (Value == msPlaying) {
    FNumDevicesUsed = 0;
    for (int32_t i = 0; i < 4; ++i)
      if (IsUsedWavePlayer(i, false, false)) ++FNumDevicesUsed;
    // A start cancels a pending return from a jump made in a pause; the exchange reads and clears
    // the time in one step. Players already initialized then have to prepare their whole ring
    // again.
    if (FSwitchToOldStatusTime.exchange(0) != 0)
      for (int32_t i = 0; i < 4; ++i)
        if (TXAudio2WavePlayer* p = ActivePlayer(i)) p->MarkFullPreparation();
  }
  bool ok = true;
  FMinBytesInBuffer = FSettings.BlockAnzahl * FSettings.BlockSize;
  FMaxTimeForMixing.store(0);
  auto prepare = [&] {
    InitializeToolsStructures(-1);
    for (int32_t i = 0; i < 4 && ok; ++i) {
      if (!IsUsedWavePlayer(i, false, false)) continue;
      TXAudio2WavePlayer* p = FWavePlayer[size_t(i)].get();
      p->SetMixer(this);
      {
        std::scoped_lock lp(CS_GetPlayPosition);
        // Set before the player is initialized and paused, because a fill takes the start of its
        // block from here.
        FMixPosition[size_t(i)] = FPlayFromPosition;
      }
      ok = p->Initialize(i, p->DevNAME(), p->DevID(), FSettings.Channels, FSettings.SampleRate);
      if (ok) {
        p->SetPlaybackRate(FPlaybackRate_Wanted.load());
        p->SetStatus(msPaused);
        // A pause that is not reached counts as failure and ends the loop through ok, so the
        // remaining players are not opened.
        ok = p->Status() == msPaused;
      }
    }
  };
  auto play = [&] {
    // Two separate loops: first every player gets up to 5000 ms to fill its buffers, then all are
    // started. With one loop, the wait for a later player would delay its start against the
    // earlier ones.
    for (int32_t i = 0; i < 4 && ok; ++i)
      if (TXAudio2WavePlayer* p = ActivePlayer(i)) p->WaitForBuffersPrepared(5000);
    for (int32_t i = 0; i < 4 && ok; ++i)
      if (TXAudio2WavePlayer* p = ActivePlayer(i)) {
        p->SetStatus(msPlaying);
        ok = p->Status() == msPlaying;
      }
  };
  auto stop = [&] {
    // Lets fills in progress return early, so that stopping a player need not wait for its block;
    // reset once all have stopped.
    FNewRequestWaitingEvent.SetEvent();
    for (int32_t i = 0; i < 4; ++i)
      if (TXAudio2WavePlayer* p = ActivePlayer(i)) p->SetStatus(msStopped);
    std::scoped_lock lp(CS_GetPlayPosition);
    // The next start resumes where this stop left off.
    FPlayFromPosition = FPlayPosition;
    FNewRequestWaitingEvent.ResetEvent();
  };
  if (old == msStopped && Value == msPaused) {
    prepare();
  } else if (old == msStopped && Value == msPlaying) {
    prepare();
    if (ok) play();
  } else if (old == msPaused && Value == msPlaying) {
    play();
  } else if (Value == msStopped) {
    if (old == msPlaying) {
      std::scoped_lock lp(CS_GetPlayPosition);
      // Read before the players stop, while their sample counts still tell what was heard.
      FPlayPosition = CalcPlayPosition();
    }
    stop();
  } else if (old == msPlaying && Value == msPaused) {
    {
      std::scoped_lock lp(CS_GetPlayPosition);
      FPlayPosition = CalcPlayPosition();
      FPlayFromPosition = FPlayPosition;
    }
    for (int32_t i = 0; i < 4 && ok; ++i)
      if (TXAudio2WavePlayer* p = ActivePlayer(i)) {
        // Blocks are prepared ahead of what is heard. A pause takes the mix position back to the
        // heard place and asks for a full preparation, so that play resumes there and not behind
        // the prepared blocks.
        FMixPosition[size_t(i)] = FPlayFromPosition;
        p->MarkFullPreparation();
        p->SetStatus(msPaused);
        ok = p->Status() == msPaused;
      }
  }
  if (ok) {
    FStatusSet.store(Value);
  } else {
    LogMixer(QStringLiteral("Playback preparation FAILED -> STOP and release sound-devices..."));
    for (int32_t i = 0; i < 4; ++i) FWavePlayer[size_t(i)]->SetStatus(msStopped);
    FStatusSet.store(msStopped);
    // Stopped is also recorded as the wanted status; SetStatus overwrites this with the requested
    // one afterwards.
    FStatusWanted.store(msStopped);
    FParentSoundManager->DeInitializeXAudio2();
    LogMixer(QStringLiteral("Playback preparation FAILED -> STOPPED and released sound-devices (check used "
                            "sound-device(s) in global-settings?)..."));
  }
  FSetStatusInProgress = false;
  if (FStatusSet.load() == msPlaying && old != msPlaying && !KeepPosition) {
    std::scoped_lock lp(CS_GetPlayPosition);
    FPlayPosition = FPlayFromPosition;
  }
}

void TWaveMixer::ReleaseSoundDevices() {
  for (auto& p : FWavePlayer) p->SetStatus(msStopped);
  // The players were stopped directly and not through SwitchStatus, so both status values have to
  // be set here.
  FStatusSet.store(msStopped);
  FStatusWanted.store(msStopped);
  for (int32_t i = 0; i < 4; ++i) {
    TXAudio2WavePlayer* p = FWavePlayer[size_t(i)].get();
    if (!p->Initialized()) continue;
    LogMixer(QStringLiteral("TWaveMixer.ReleaseSoundDevices(Player[") + QString::number(i) + QStringLiteral("]: ") +
             p->ActualDevDescr() + QStringLiteral(")"));
    p->DeInitialize(-1);
  }
}

// Tells whether a live player's object reader is sounding and audible. Without the audibility hook
// a sounding reader counts as audible.
bool TWaveMixer::LivePlayerSounding() {
  TQMT_AudioStreamReaderManager* m = FAudioStreamReaderManager.get();
  if (!m) return false;
  // The reader list busy: nothing changes until the next idle step.
  TStreamsAccess streams(*m, false, 0);
  if (!streams) return FLiveOnly.load();
  const TWaveMixerObjectAudibleFunc audible = gObjectAudible.Installed();
  for (int32_t i = 0; i < m->ManualStreamCount(); ++i) {
    TQMT_AudioStreamReader* r = m->GetManualStream(i);
    if (r && r->AssignedTrackType() == attObject && r->ManualControl_Sounding() &&
        (audible == nullptr || audible(r->AssignedAddress())))
      return true;
  }
  return false;
}

// Runs the output for live players while the transport itself stands still. The transport's
// position is put aside first, since the players will move FPlayPosition as if the timeline were
// playing.
void TWaveMixer::EnterLiveOnly() {
  {
    std::scoped_lock l(CS_GetPlayPosition);
    FLiveOnlyKeptPosition = FPlayPosition;
  }
  // Set before the switch, because blocks are filled during preparation already and must leave out
  // the timeline's readers.
  FLiveOnly = true;
  LogMixer(QStringLiteral("Live player sounding while the transport stands -> output on"));
  // A pause's ring holds the timeline's sound: it goes first.
  if (FStatusSet.load() == msPaused) SwitchStatus(msStopped, false);
  SwitchStatus(msPlaying, false);
  if (FStatusSet.load() != msPlaying) LeaveLiveOnly();
}

// Ends the output for live players and puts the transport back. The positions are restored after
// the stop, because SwitchStatus writes the position reached into FPlayPosition and
// FPlayFromPosition.
void TWaveMixer::LeaveLiveOnly() {
  SwitchStatus(msStopped, false);
  FStatusWanted.store(msStopped);
  FLiveOnly = false;
  std::scoped_lock l(CS_GetPlayPosition);
  FPlayFromPosition = FPlayPosition = FLiveOnlyKeptPosition;
  for (int64_t& p : FMixPosition) p = FLiveOnlyKeptPosition;
  LogMixer(QStringLiteral("Live player sounding while the transport stands -> output off"));
}

bool TWaveMixer::StatusStoppedAndStable() const {
  // A pending return from a jump in a pause also counts as unstable, although both status values
  // read stopped at that time.
  return FStatusWanted.load() == msStopped && FStatusSet.load() == msStopped && FSwitchToOldStatusTime.load() == 0;
}
int64_t TWaveMixer::MixPosition() { return GetMixPosition(0); }
int64_t TWaveMixer::GetMixPosition(int32_t P) {
  std::scoped_lock l(CS_GetPlayPosition);
  return ValidPlayer(P) ? FMixPosition[size_t(P)] : 0;
}

int32_t TWaveMixer::PlayerNr(const TXAudio2WavePlayer* Player) const {
  for (int32_t i = 0; i < 4; ++i)
    if (Player && FWavePlayer[size_t(i)].get() == Player) return i;
  // An unknown or null player is treated as player A, so SetMixPositionOf would then move A's
  // position.
  return 0;
}

int64_t TWaveMixer::MixPositionOf(const TXAudio2WavePlayer* Player) { return GetMixPosition(PlayerNr(Player)); }

void TWaveMixer::SetMixPositionOf(const TXAudio2WavePlayer* Player, int64_t Position) {
  std::scoped_lock l(CS_GetPlayPosition);
  FMixPosition[size_t(PlayerNr(Player))] = Position;
}

// Steps back by whole frames rather than by a length in positions: at 48 kHz, 480 frames before
// 10,000,000 is frame 47520 and position 9,900,000.
int64_t TWaveMixer::MixPositionFramesBefore(int64_t Position, int64_t Frames) const {
  const int32_t rate = int32_t(FWaveFormatEx.Format.nSamplesPerSec);
  return rate > 0 ? FirstPositionOfSample(PositionToSample(Position, rate) - Frames, rate) : Position;
}

bool TWaveMixer::LiveSoundMissed(const TXAudio2WavePlayer* Player) { return FLiveSoundMissed[size_t(PlayerNr(Player))]; }

bool TWaveMixer::MayMixAgain(const TXAudio2WavePlayer* Player) {
  std::scoped_lock l(FSettingsLock);
  // Encoding consumes the queued message bits as it writes them. Mixing a block of player A twice
  // would put the following bits into the second version, so this is refused while the encoding is
  // on.
  return !(FSettings.EncodeToLastBitEnabled && PlayerNr(Player) == 0);
}

// Asks every player to mix its prepared sound again, so that a live sound need not wait behind
// blocks that were mixed without it.
void TWaveMixer::LiveSoundStarts() {
  for (const auto& p : FWavePlayer)
    if (p) p->RequestMixAgain();
}

// ---- block fill ----

bool TWaveMixer::FillWaveDataBlock(QObject* /*Sender*/, void* WaveData, int32_t WaveDataSize, float Start, float End,
                                   int32_t& neueSamples, int32_t& neueBytes, bool& Loopen, bool ResetMixPosition,
                                   bool LongTimeAvailForPreparation, bool MixInBackwards,
                                   TXAudio2WavePlayer* SenderPlayer) {
  // Fills one block for a player. The readers are all asked first, then waited for and summed, and
  // the sum is converted into WaveData. False means that the block is not complete: a new request
  // came, a lock was not had in time, or a timeline reader or the store failed.
  if (FNewRequestWaitingEvent.WaitFor(0) || FNewRequestWaitingEvent.WaitFor(0)) return false;
  // A player preparing its whole ring has time: the scheduler looks at the commands meanwhile.
  if (LongTimeAvailForPreparation && SenderPlayer) FRequestUpdateStreamsDataEvent.SetEvent();
  // One consistent copy of what the main thread may change meanwhile.
  TFillSettings s;
  int32_t player = 0;
  {
    std::scoped_lock l(FSettingsLock);
    // An unknown sender leaves player at 0 and gets player A's settings.
    for (int32_t i = 3; i >= 0; --i)
      if (SenderPlayer && FWavePlayer[size_t(i)].get() == SenderPlayer) {
        player = i;
        break;
      }
    s.MainVolume = FSettings.MainVolume;
    s.BlockSizeMS = FSettings.BlockSizeMS;
    s.Factor = FSettings.VolumeFactorForWavePlayerNr[size_t(player)];
    s.Mode = FAudioChannelMode[size_t(player)];
    // The matrix is copied whatever the mode, but it is applied only when the mode is not one to
    // one.
    s.Matrix = s.Mode == acmmDownmixStereo ? *FParentSoundManager->GetAudioChannelMixerFactors_Downmix_Stereo()
                                           : FAudioChannelMixerFactors_User[size_t(player)];
    for (int32_t a = 0; a < 8; ++a) s.Muted[size_t(a)] = FSettings.TrackData[size_t(a)].Muted;
    s.Format = FWaveFormatEx;
    s.MixFormat = FWaveFormatExMixBuff;
    s.EncodeToLastBit = FSettings.EncodeToLastBitEnabled;
  }
  const int64_t startTime = GetGlobalMSecClock();
  // An ordinary block may take 80 percent of its own length, but at least 10 ms: 500 ms blocks get
  // 400 ms. Preparing a whole ring gets a minute.
  const int64_t deadline = startTime + (LongTimeAvailForPreparation ? 60000 : std::max<int64_t>(10, std::llround(0.8 * s.BlockSizeMS)));
  Loopen = false;
  const int32_t align = std::max<int32_t>(1, s.Format.Format.nBlockAlign);
  const int32_t n = std::max<int32_t>(1, s.Format.Format.nChannels);
  const int32_t bytesPerSample = std::max<int32_t>(1, s.Format.Format.wBitsPerSample / 8);
  // Only whole frames are filled: 1003 bytes of 16-bit stereo become 1000 bytes and 250 frames.
  neueBytes = std::max(0, WaveDataSize) / align * align;
  neueSamples = neueBytes / bytesPerSample / n;
  const int32_t rate = int32_t(s.Format.Format.nSamplesPerSec);
  int64_t from, to;
  {
    std::scoped_lock l(CS_GetPlayPosition);
    if (ResetMixPosition) {
      // Starts this player from the current play position and counts later play from there as
      // well.
      FMixPosition[size_t(player)] = FPlayPosition;
      FPlayFromPosition = FPlayPosition;
    }
    from = FMixPosition[size_t(player)];
    // The block ends on the first position of its last frame's successor: the readers take the
    // frames [PositionToSample(from), PositionToSample(to)), exactly neueSamples of them, and the
    // next block starts where this one ended (a plain length in positions falls short of a frame
    // whenever the block is no whole number of positions).
    const int64_t edge = PositionToSample(from, rate) + (MixInBackwards ? -neueSamples : neueSamples);
    // From 0 at 48 kHz, 1000 frames end at 208334: the plain quotient 208333 would still belong to
    // frame 999 and make the block one frame short.
    to = rate > 0 ? FirstPositionOfSample(edge, rate) : from;
    // Moves on before anything is mixed, so a block that later returns false has already advanced
    // it; SetMixPositionOf can set it back.
    FMixPosition[size_t(player)] = to;
  }
  // Backwards the end lies before the start. The readers get an ascending range, and the
  // conversion below reverses the frames.
  if (to < from) std::swap(from, to);
  const int64_t heard = PlayPosition();
  TMixBuffer& mix = MixBuff[size_t(player)];
  // Only the output's channels are mixed, side by side.
  mix.Resize(neueSamples, std::clamp(n, 1, 21));
  bool silent = true, incomplete = false;
  if (LongTimeAvailForPreparation || FStatusSet.load() != msPlaying || ResetMixPosition) {
    // A whole ring (a start, a jump) first waits for the scheduler's pass: a reader for the
    // new place may not exist yet.
    if (LongTimeAvailForPreparation && !FStreamsUptodateEvent.WaitFor(0)) WaitForStreamsUptodate(startTime, deadline);
    // The wait above also ends when a new request arrives, and its return does not say which, so
    // the event is checked again.
    if (FNewRequestWaitingEvent.WaitFor(0)) {
      Log(QStringLiteral("Waiting for streams ready: False"));
      return false;
    }
  }
  TQMT_AudioStreamReaderManager* m = FAudioStreamReaderManager.get();
  // The reader list is held with shared access until the method returns, so the readers fetched
  // from it stay in place between the request and the wait. Its timeout is what remains of the
  // deadline.
  TStreamsAccess streams(*m, false, uint32_t(std::max<int64_t>(0, deadline - GetGlobalMSecClock())));
  if (!streams) return false;
  bool result = false;
  // The volume points are read under the store's shared access, taken after the reader list.
  TCommandListmanager* store = TransportHook().CommandListManager();
  std::optional<TStoreAccess> storeAccess;
  try {
    bool storeHeld = false;
    if (store) {
      storeHeld =
          storeAccess.emplace(store, false, uint32_t(std::max<int64_t>(0, deadline - GetGlobalMSecClock()))).Held();
      // Without the store the volume points cannot be read: the timeline's readers are not asked
      // and the block counts as incomplete.
      if (!storeHeld) incomplete = true;
    }
    const int32_t count = m->StreamCount();
    const int32_t manualCount = m->ManualStreamCount();
    std::array<double, kMaxManualReaders> manualGain{};
    // Playing for live players alone, the timeline's readers stay silent.
    const bool liveOnly = FLiveOnly.load();
    if (!FNewRequestWaitingEvent.WaitFor(0)) {
      // Only hands out the work. The results are collected in a second loop, so that the readers
      // decode side by side instead of one after the other.
      for (int32_t i = 0; i < count && !liveOnly && (!store || storeHeld); ++i) {
        TQMT_AudioStreamReader* r = m->GetStream(i);
        if (!r || (r->AssignedTrackType() != attWave && r->AssignedTrackType() != attObject)) continue;
        // A reader whose volume for this player is 0 is skipped here and again in the collecting
        // loop.
        if (r->Own_StreamingMediaDataObject()->AudioMasterVolumeForWavePlayerNr(player) == 0.0f) continue;
        r->Request_ReadSamplesAndMixIntoBuffer(player, from, to, s.MixFormat, deadline, &FNewRequestWaitingEvent);
      }
      // The live players' readers: the block starts where their owner will stand when it is heard.
      const int64_t lead = std::max<int64_t>(0, MixInBackwards ? heard - to : from - heard);
      // Counted from zero, a length whose frame count is exactly the block's.
      const int64_t manualLength = FirstPositionOfSample(neueSamples, rate);
      // A reader that sounds yet is not mixed (its object not audible yet) counts as missed.
      bool missed = false;
      // The lead tells a live reader how far ahead of the heard place this block lies: heard at
      // 10,000,000 and a block from 15,000,000 give half a second.
      for (int32_t i = 0; i < manualCount && i < kMaxManualReaders; ++i) {
        TQMT_AudioStreamReader* r = m->GetManualStream(i);
        // A gain left at 0 tells the collecting loop that this reader has nothing to deliver for
        // the block.
        manualGain[size_t(i)] = 0;
        if (r && r->AssignedTrackType() == attObject) {
          const TWaveMixerObjectAudibleFunc audible = gObjectAudible.Installed();
          if (audible == nullptr || audible(r->AssignedAddress()))
            r->Request_ManualControlBlock(player, lead, manualLength, s.MixFormat, manualGain[size_t(i)]);
          else
            missed = missed || r->ManualControl_Sounding();
        }
      }
      // Cleared once the readers were asked: their streaming threads decode meanwhile.
      mix.Clear();
      // The meters' slots for this block are emptied before the readers are mixed, so no values of
      // an earlier round remain in them.
      for (int32_t a = 0; a < 8; ++a) FPeakDataForWavemixerAddress[size_t(player)][size_t(a)]->PeakDataToZero(Start, End);
      if (TWaveMixerObjectPeakDataFunc objects = gObjectPeakData.Installed())
        for (int32_t a = 0; a < kObjectAddresses; ++a)
          if (TWavePeakDataSet* set = objects(a, player)) set->PeakDataToZero(Start, End);
      for (int32_t i = 0; i < count && !liveOnly && !FNewRequestWaitingEvent.WaitFor(0); ++i) {
        TQMT_AudioStreamReader* r = m->GetStream(i);
        if (!r || r->Own_StreamingMediaDataObject()->AudioMasterVolumeForWavePlayerNr(player) == 0.0f) continue;
        const int32_t addr = r->AssignedAddress();
        if (r->AssignedTrackType() == attObject) {
          const TWaveMixerObjectAudibleFunc audible = gObjectAudible.Installed();
          // Stricter than for live readers: without the audibility hook a timeline object is not
          // mixed at all.
          if (audible == nullptr || !audible(addr)) continue;
        } else if (r->AssignedTrackType() != attWave || (ValidAddress(addr) && s.Muted[size_t(addr)])) {
          continue;
        }
        // Waits for the reader's samples and adds them to the mix with the main volume as gain, so
        // 2048 doubles them. A result above 0 means that something was mixed and the block is not
        // silent.
        if (r->WaitFor_ReadSamplesAndMixIntoBuffer(player, mix.Frames(), Start, End, s.MixFormat, neueSamples,
                                                   double(s.MainVolume) / 1024.0, deadline, &FNewRequestWaitingEvent,
                                                   nullptr, 40) > 0)
          silent = false;
        // Once set, incomplete stays set; a later reader that succeeds does not clear it.
        if (!incomplete) incomplete = r->LastReadSamplesAndMixIntoBufferFailed(player);
      }
      // A live reader that misses its block leaves a gap, not a failed block: the timeline's
      // sound goes on.
      for (int32_t i = 0; i < manualCount && i < kMaxManualReaders && !FNewRequestWaitingEvent.WaitFor(0); ++i) {
        if (manualGain[size_t(i)] <= 0) continue;
        TQMT_AudioStreamReader* r = m->GetManualStream(i);
        if (r && r->WaitFor_ReadSamplesAndMixIntoBuffer(player, mix.Frames(), Start, End, s.MixFormat, neueSamples,
                                                        manualGain[size_t(i)] * double(s.MainVolume) / 1024.0,
                                                        deadline, &FNewRequestWaitingEvent, nullptr, 40) > 0)
          silent = false;
        else
          missed = true;
      }
      // Kept for each player and read back through LiveSoundMissed.
      FLiveSoundMissed[size_t(player)] = missed;
    }
    // With a new request pending the output is left unwritten, since the result is false anyway.
    if (!FNewRequestWaitingEvent.WaitFor(0)) {
      TWavePeakDataSet* own = FWavePlayer[size_t(player)]->PeakDataPTR();
      own->Lock();
      TScopeExit unlock([own] { own->UnLock(); });  // a throw below must not keep the meters' set
      own->ZeroPeakSampleWorker();
      const bool peaks = PeakDataEnabled();
      const bool forward = PlaybackRate() > 0;
      uint8_t* out = static_cast<uint8_t*>(WaveData);
      // With nothing mixed the conversion is skipped. The peak slots are still stepped through
      // frame by frame, so the meters keep pace with the sound.
      if (silent) {
        std::memset(out, 0, size_t(neueBytes));
        if (peaks)
          for (int32_t f = 0; f < neueSamples; ++f) own->CheckProcessPeakSample(Start, End, f, forward);
      } else {
        const bool isFloat = s.Format.Format.wBitsPerSample == 32 && s.Format.SubFormat == BaseFormGUID(3);
        const int32_t bits = s.Format.Format.wBitsPerSample;
        const double S = bits == 16 ? 32768.0 : bits == 24 ? 8388608.0 : 2147483648.0;
        // The negative limit mirrors the positive one, so the lowest integer of each width is not
        // produced.
        const int64_t P = bits == 16 ? 32767 : bits == 24 ? 8388607 : 2147483647;
        const int32_t nm = std::min(n, 21);
        // Handles the plain case of 16 bits, one or two channels, forwards and without a matrix in
        // whole runs. Other cases go through the loop over single frames below.
        if (s.Mode == acmmOneToOne && bits == 16 && !MixInBackwards && (n == 1 || n == 2)) {
          // Channel for channel the block's values in order are the output's samples: converted
          // in runs up to each peak slot the meters take.
          TWavePeakData* pd = own->Data();
          const bool ring = peaks && pd->PEAK_BUFFERSIZE_Samples > 0;
          const int32_t slot = ring ? std::max(1, int32_t(std::ceil(double(own->Settings()->Peak_SampleRaster)))) : 0;
          const double* values = mix.Frames()[0];
          for (int32_t f = 0; f < neueSamples;) {
            // A run ends where the current meter slot is full: with a raster of 1200 frames and
            // 200 already counted it takes 1000, or fewer when the block ends first. It is at
            // least 1, so the loop always advances.
            const int32_t m = ring ? std::min(neueSamples - f, std::max(1, slot - pd->PeakPosInRasterCounter))
                                   : neueSamples - f;
            double peak[2] = {0.0, 0.0};
            MixToInt16(values + int64_t(f) * n, out + int64_t(f) * n * 2, int64_t(m) * n, n, s.Factor, peak);
            // A slot can span two blocks, so the run's peak is merged with what the worker already
            // holds.
            for (int32_t c = 0; c < n; ++c) pd->PeakSampleWorker.F[c] = std::max(pd->PeakSampleWorker.F[c], peak[c]);
            f += m;
            if (!ring) continue;
            pd->PeakPosInRasterCounter += m;
            // The slot is full: its peak is pushed with the index of the run's last frame, as f
            // already points behind it.
            if (float(pd->PeakPosInRasterCounter) >= own->Settings()->Peak_SampleRaster)
              own->PushPeakSample(Start, End, f - 1, forward);
          }
        } else {
          for (int32_t f = 0; f < neueSamples; ++f) {
            // Backwards the block is read from its end: of 1000 frames, output frame 0 is mixed
            // frame 999.
            const double* fr = mix.Frames()[MixInBackwards ? neueSamples - 1 - f : f];
            for (int32_t c = 0; c < nm; ++c) {
              double y;
              if (s.Mode == acmmOneToOne) {
                y = s.Factor * fr[c];
              } else {
                y = 0;
                // Output channel c is the sum of the first 11 mixed channels, each weighted by
                // Factor[k][c]. The matrix has no columns beyond that, so output channels from 11
                // on get 0.
                for (int32_t k = 0; k < std::min(nm, 11); ++k)
                  y += fr[k] * s.Factor * (c < 11 ? s.Matrix.Factor[k][c] : 0.0f);
              }
              uint8_t* dst = out + (int64_t(f) * n + c) * bytesPerSample;
              if (isFloat) {
                const float v = float(y);
                std::memcpy(dst, &v, 4);
              } else {
                const double scaled = y * S;
                // NaN and infinities become silence, because converting them to an integer is
                // undefined.
                const int64_t t = std::isfinite(scaled) ? int64_t(std::clamp(scaled, -double(P), double(P))) : 0;
                if (bits == 16) {
                  const int16_t v = int16_t(t);
                  std::memcpy(dst, &v, 2);
                } else if (bits == 24) {
                  const uint32_t v = uint32_t(int32_t(t));
                  // The three low bytes are stored lowest first: -2 becomes FE FF FF.
                  dst[0] = uint8_t(v);
                  dst[1] = uint8_t(v >> 8);
                  dst[2] = uint8_t(v >> 16);
                } else {
                  const int32_t v = int32_t(t);
                  std::memcpy(dst, &v, 4);
                }
              }
              // Taken before clipping, so an overdriven channel shows a peak above 1.0.
              double& pk = own->Data()->PeakSampleWorker.F[c];
              pk = std::max(pk, std::fabs(y));
            }
            if (peaks) own->CheckProcessPeakSample(Start, End, f, forward);
          }
        }
      }
      // Disarms the guard first, or the set would be unlocked a second time when the scope ends.
      unlock.Dismiss();
      own->UnLock();
      // The last-bit channel only fits 16-bit stereo at 48 kHz; other formats would be corrupted.
      if (s.EncodeToLastBit && player == 0 && n == 2 && rate == 48000 && s.Format.Format.wBitsPerSample == 16)
        EncodeLastBits(out, neueSamples);
    }
    // A request that came in while mixing makes the block invalid even if every reader delivered.
    result = !incomplete && !FNewRequestWaitingEvent.WaitFor(0);
  } catch (const std::exception& e) {
    // An exception is logged and turned into a failed block, so it does not escape into the
    // calling player.
    Log(QStringLiteral("FillWaveDataBlock(): ") + QString::fromUtf8(e.what()));
    result = false;
  }
  // Lets go of the store before the reader list, the reverse of the order in which they were
  // taken.
  storeAccess.reset();
  FFillWaveDataSuccessfull[size_t(player)].store(result);
  // Covers the waiting as well as the mixing; GetInformations shows it and derives the maximum
  // from it.
  FTimeForMixing.store(GetGlobalMSecClock() - startTime);
  return result;
}

// Wakes the scheduler and waits until the streams are up to date, a new request comes or the
// deadline has passed. The deadline is checked only after ten waits of 10 ms, so the wait can
// exceed it by about 100 ms.
void TWaveMixer::WaitForStreamsUptodate(int64_t StartTime, int64_t Deadline) {
  FRequestUpdateStreamsDataEvent.SetEvent();
  const bool main = IsMainThread();
  for (;;) {
    for (int i = 0; i < 10; ++i)
      if (FStreamsUptodateEvent.WaitFor(10) || FNewRequestWaitingEvent.WaitFor(0)) return;
    const int64_t now = GetGlobalMSecClock();
    if (now > Deadline) return;
    Log(QStringLiteral("Waiting for streams ready(") + MSToTimeText(now - StartTime) + QStringLiteral(")..."));
    // On the main thread messages are handled between the waits, since the scheduler's work may
    // depend on them.
    if (main) ProcessMessagesThrottled();
  }
}

QString TWaveMixer::GetInformations() {
  int32_t errors = 0;
  int64_t bytes = 8'000'000, minBytes = FMinBytesInBuffer.load();
  int32_t first = -1;
  QString drift;
  for (int32_t i = 0; i < 4; ++i) {
    TXAudio2WavePlayer* p = ActivePlayer(i);
    if (!p) continue;
    errors += p->NumErrors();
    bytes = minBytes = 0;
    if (first < 0) {
      // The first active player becomes the reference named in the differences of the others.
      first = i;
    } else if (first <= 2) {
      // Converts a difference in frames to milliseconds: 48 frames at 48000 Hz are 1 ms.
      const double ms = double(PlaybackDeltaToMainPlayer(i)) * 1000.0 / double(std::max(1, FSettings.SampleRate));
      drift += QStringLiteral("  ") + QChar(char16_t(u'A' + first)) + QLatin1Char('-') + QChar(char16_t(u'A' + i)) +
               QStringLiteral("-diff: ") + QString::number(ms, 'f', 5) + QStringLiteral("ms ");
    }
  }
  FNumErrors = errors;
  FBytesInBuffer = int32_t(bytes);
  FMinBytesInBuffer = int32_t(minBytes);
  const int64_t t = FTimeForMixing.load();
  // The maximum is taken when the text is requested, so the peaks of blocks between two calls are
  // not seen.
  if (FMaxTimeForMixing.load() < t) FMaxTimeForMixing.store(t);
  return QStringLiteral("Errors: %1, Bytes: %2/%3, Mix-time: %4/%5/%6 ms")
             .arg(errors)
             .arg(IntToStrDotThousands(FBytesInBuffer), IntToStrDotThousands(FMinBytesInBuffer),
                  IntToStrDotThousands(t), IntToStrDotThousands(FMaxTimeForMixing.load()),
                  IntToStrDotThousands(FSettings.BlockSizeMS)) +
         drift;
}

// Queues a message of 1 to 56 bytes for EncodeLastBits, which sends it once the output reaches
// tDestPosition. Returns false when the encoding is off, the data is empty or too long, or the
// ring is full; nothing is queued then.
bool TWaveMixer::LBE_AddData(int64_t tDestPosition, int32_t tDestComNr, int32_t tAddBits, const void* tData,
                             int32_t tDataSize) {
  {
    std::scoped_lock l(FSettingsLock);
    if (!FSettings.EncodeToLastBitEnabled) return false;
  }
  if (tDataSize <= 0 || !tData) return false;
  if (tDataSize > 56) {
    Log(QStringLiteral("LBE_AddData: %1 bytes do not fit a message of 56 bytes").arg(tDataSize));
    return false;
  }
  std::scoped_lock l(FLBELock);
  // Destinations below 2 go to queue 1, which EncodeLastBits writes into the left channel; the
  // others go to queue 0 and the right one.
  TEncodeSerialDataToLastBitRing& ring = FLBE->QueForChannel[tDestComNr < 2 ? 1 : 0];
  const int32_t next = (ring.WriteIndex + 1) % 801;
  // Equal indexes mean an empty ring, so one slot always stays free: of 801 slots, 800 can hold
  // messages.
  if (next == ring.ReadIndex) {
    Log(QStringLiteral("LBE_AddData: ring full, message dropped"));
    return false;
  }
  TEncodeSerialDataToLastBitMessage& m = ring.Slots[ring.WriteIndex];
  // Resets the slot completely, including the count of bits sent by its former message.
  m = TEncodeSerialDataToLastBitMessage{};
  m.DestComNr = uint8_t(tDestComNr);
  m.AddBits = uint8_t(tAddBits);
  m.DuePosition = tDestPosition;
  // Each data byte travels in a group of 15 bits, so 3 bytes take 45.
  m.TotalBits = tDataSize * 15;
  std::memcpy(m.Data, tData, size_t(tDataSize));
  FLBE->PreparedToPosition = tDestPosition;
  ring.WriteIndex = next;
  return true;
}

// Expects 16-bit stereo frames.
void TWaveMixer::EncodeLastBits(uint8_t* Data, int32_t Frames) {
  // Replaces the lowest bit of every sample it covers with a bit of the queued messages, one bit
  // per frame and channel. The progress is kept in FLBE, so a message can run on over several
  // blocks.
  std::scoped_lock l(FLBELock);
  TEncodeSerialDataToLastBitStructure& L = *FLBE;
  // About 208.33 positions a frame. It is kept as a double so that the fraction is not lost from
  // frame to frame.
  const double sampleLength = double(kPositionsPerSecond) / 48000.0;
  for (int32_t f = 0; f < Frames; ++f) {
    for (int32_t side = 0; side < 2; ++side) {
      if (side == 1 && L.DontUseRightChannel) break;
      TEncodeSerialDataToLastBitRing& ring = L.QueForChannel[side == 0 ? 1 : 0];
      uint8_t* word = Data + int64_t(f) * 4 + side * 2;
      int bit = 0;
      TEncodeSerialDataToLastBitMessage& m = ring.Slots[ring.ReadIndex];
      // A message waits at the head of its ring until its position is due; those behind it wait
      // too, even if they are due earlier.
      if (ring.ReadIndex != ring.WriteIndex && L.EncodePosition >= double(m.DuePosition) && m.BitsSent < m.TotalBits) {
        const int32_t b = m.BitsSent;
        L.tByteNr = b / 15;
        L.tBitNr = (b % 15) - 5;
        // Place within the group of 15 bits: 0 carries a 1, 1 the lowest bit of DestComNr, 2 to 4
        // the three low bits of AddBits, 5 to 12 the data byte with its highest bit first, and 14
        // again a 1. A byte A5 thus goes out as 1, 0, 1, 0, 0, 1, 0, 1.
        const int32_t slot = b % 15;
        if (slot == 0) {
          bit = 1;
          L.tParity = false;
        } else if (slot == 1) {
          bit = m.DestComNr & 1;
        } else if (slot <= 4) {
          bit = (m.AddBits >> (4 - slot)) & 1;
        } else if (slot <= 12) {
          bit = (m.Data[L.tByteNr] >> (12 - slot)) & 1;
          if (bit) L.tParity = !L.tParity;
        } else if (slot == 13) {
          bit = L.tParity ? 1 : 0;
        } else {
          bit = 1;
        }
        // After its last bit the message is dropped from the ring, and the next one can start with
        // the following frame.
        if (++m.BitsSent >= m.TotalBits) ring.ReadIndex = (ring.ReadIndex + 1) % 801;
      }
      // The first byte of a sample is its low one. The bit is written as 0 when nothing is due, so
      // the sound changes by one step at most.
      word[0] = uint8_t((word[0] & 0xFE) | bit);
    }
    // Runs on without messages too, since the due positions are compared with it.
    L.EncodePosition += sampleLength;
  }
}

void TWaveMixer::GetPeakValues(TSample64& APeekSample, int32_t P, TWavePeakDataSet* PeakDataPTR, int64_t PlayedSamples) {
  // Cleared first, so each early return below reports silence.
  APeekSample = TSample64{};
  if (!ValidPlayer(P) || FStatusSet.load() != msPlaying) return;
  TWavePeakDataSet* s = PeakDataPTR ? PeakDataPTR : FWavePlayer[size_t(P)]->PeakDataPTR();
  const int32_t nSlots = s->Data()->PEAK_BUFFERSIZE_Samples;
  const float raster = s->Settings()->Peak_SampleRaster;
  // Keeps the division and the remainder below from running with a raster or slot count of 0.
  if (!s->IsInUse() || nSlots <= 0 || raster <= 0) return;
  // The slots form a ring: 12000 played samples at a raster of 1200 are step 10, which is slot 2
  // of 8.
  const int32_t slot = int32_t(int64_t(double(PlayedSamples) / double(raster)) % nSlots);
  s->Data()->PeakPosOut = slot;
  APeekSample = s->GetPeakValues(slot);
}

void TWaveMixer::PeakDataUpdateConfiguration(TWavePeakDataSet* PeakData, bool _IsInUse, uint32_t PeakRaster_Hz) {
  if (!PeakData) return;
  TWAVEFORMATEXTENSIBLE f;
  int64_t samples;
  {
    std::scoped_lock l(FSettingsLock);
    f = FWaveFormatEx;
    // Player A's buffer length and format serve for every set, also for those of other players.
    // Both are copied under the lock, which is released before the set is configured.
    samples = FWavePlayer[0]->BufferSizeSamples();
  }
  PeakData->PeakDataUpdateConfiguration(int32_t(samples), f, _IsInUse, PeakRaster_Hz);
}

// Resets the last-bit queues and the meters before a start. -1 means all players, 0 to 3 a single
// one.
void TWaveMixer::InitializeToolsStructures(int32_t WaveplayerNr) {
  // True for player A and for all players, since only player A carries the last-bit data. Queued
  // messages are discarded, and the encoder starts at the place where play will begin.
  if (WaveplayerNr < 1) {
    std::scoped_lock l(FLBELock);
    for (auto& ring : FLBE->QueForChannel) ring.WriteIndex = ring.ReadIndex = 0;
    std::scoped_lock p(CS_GetPlayPosition);
    FLBE->EncodePosition = double(FPlayFromPosition);
    FLBE->PreparedToPosition = FPlayFromPosition;
  }
  if (ProgramClosing.load()) return;
  for (int32_t i = 0; i < 4; ++i) {
    if (ValidPlayer(WaveplayerNr) && i != WaveplayerNr) continue;
    TXAudio2WavePlayer* p = FWavePlayer[size_t(i)].get();
    if (IsUsedWavePlayer(i, true, false)) {
      p->PeakDataUpdateConfiguration();
      p->PeakDataPTR()->PeakDataToZero(0, 1);
    } else {
      PeakDataUpdateConfiguration(p->PeakDataPTR(), false, 40);
    }
    // The address sets go out of use here; WaveMixerPeakDataSetFor switches one on again when a
    // meter asks for it.
    for (auto& s : FPeakDataForWavemixerAddress[size_t(i)]) PeakDataUpdateConfiguration(s.get(), false, 40);
  }
}

int64_t TWaveMixer::PositionToSample(int64_t Position, int32_t r) const {
  if (r == 0) r = FSettings.SampleRate;
  // The product is formed in 128 bits, because a large position times the rate exceeds 64 bits.
  // The division cuts toward zero, and a rate of 0 stands for the one in the settings.
  return int64_t(__int128(Position) * r / kPositionsPerSecond);
}
int64_t TWaveMixer::FirstPositionOfSample(int64_t Sample, int32_t r) const {
  if (r == 0) r = FSettings.SampleRate;
  if (r <= 0) return 0;
  // A position P with PositionToSample(P) == Sample, the one nearest zero. PositionToSample
  // truncates towards zero: a ceiling above zero, a floor below.
  const __int128 n = __int128(Sample) * kPositionsPerSecond;
  __int128 q = n / r;
  // Moves away from zero whenever the division leaves a remainder: at 48 kHz frame 1 starts at 209
  // and frame -1 at -209.
  if (n % r != 0) q += n > 0 ? 1 : -1;
  return int64_t(q);
}
int64_t TWaveMixer::SampleToPosition(int64_t Sample, int32_t r) const {
  if (r == 0) r = FSettings.SampleRate;
  // Cuts toward zero and so does not reverse PositionToSample exactly: frame 1 at 48 kHz gives
  // 208, which converts back to frame 0. Where the frame has to be hit, FirstPositionOfSample is
  // used.
  return r > 0 ? int64_t(__int128(Sample) * kPositionsPerSecond / r) : 0;
}
double TWaveMixer::SampleToPositionF(double Sample, int32_t r) const {
  if (r == 0) r = FSettings.SampleRate;
  return r > 0 ? Sample * double(kPositionsPerSecond) / double(r) : 0;
}

// Keeps the first nChannels of every frame and drops the others; nothing is summed. 100 frames of
// six 16-bit channels reduced to two give 400 bytes, which is the return value. An unknown format
// or a null pointer gives 0.
int32_t TWaveMixer::ChannelDownMix(int32_t nChannels, int32_t Num, const void* Src, void* Dst) const {
  const int32_t fmt = FSettings.BitsPerSampleFormat;
  const int32_t size = fmt == abps16bitInt ? 2 : fmt == abps24bitInt ? 3 : (fmt == abps32bitFloat || fmt == abps32bitInt) ? 4 : 0;
  if (size == 0 || !Src || !Dst) return 0;
  const int32_t ch = FWaveFormatEx.Format.nChannels;
  nChannels = std::clamp(nChannels, 0, ch);
  const uint8_t* s = static_cast<const uint8_t*>(Src);
  uint8_t* d = static_cast<uint8_t*>(Dst);
  for (int32_t i = 0; i < Num; ++i) {
    // Src and Dst may be the same buffer: nChannels is at most ch, so the writing place does not
    // overtake the reading place, and memmove copes with the overlap.
    std::memmove(d, s, size_t(nChannels * size));
    d += nChannels * size;
    s += ch * size;
  }
  return Num * nChannels * size;
}

// The output format for a reduced channel count, matching ChannelDownMix. The block align and byte
// rate follow from the channels: two 16-bit channels at 48 kHz give 4 and 192000.
TWAVEFORMATEXTENSIBLE TWaveMixer::ChannelDownMixWaveFormatEx(int32_t nChannels) const {
  TWAVEFORMATEXTENSIBLE f = FWaveFormatEx;
  if (nChannels != f.Format.nChannels) {
    f.Format.nChannels = uint16_t(nChannels);
    f.Format.nBlockAlign = uint16_t(nChannels * f.Format.wBitsPerSample / 8);
    f.Format.nAvgBytesPerSec = f.Format.nSamplesPerSec * f.Format.nBlockAlign;
  }
  return f;
}

QString TWaveMixer::GetCurrentOutputFormatDescription() const {
  const TWAVEFORMATEXTENSIBLE& f = FWaveFormatEx;
  // Builds a text such as "2c 44.1kHz i16". At 32 bits the sub-format decides between f32 and i32,
  // and other widths add nothing.
  QString s = QString::number(f.Format.nChannels) + QStringLiteral("c ") +
              QString::number(double(f.Format.nSamplesPerSec) / 1000.0, 'g', 10) + QStringLiteral("kHz");
  switch (f.Format.wBitsPerSample) {
    case 8: s += QStringLiteral(" i8"); break;
    case 16: s += QStringLiteral(" i16"); break;
    case 24: s += QStringLiteral(" i24"); break;
    case 32: s += f.SubFormat == BaseFormGUID(3) ? QStringLiteral(" f32") : QStringLiteral(" i32"); break;
    default: break;
  }
  return s;
}

QString TWaveMixer::GetCurrentOutputChannelMixModeDescription() const {
  // Describes player A only; modes other than the two matrix ones read as "1:1".
  switch (AudioChannelModeForWavePlayerNr(0)) {
    case acmmUserMatrix: return QStringLiteral("User matrix");
    case acmmDownmixStereo: return QStringLiteral("Stereo downmix");
    default: return QStringLiteral("1:1");
  }
}
