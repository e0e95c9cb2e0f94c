#pragma once
// The document of one 16-bit PCM wave file for the wave editor, the recorder and the track
// bounce: random frame access, a ".WIF" peak file kept up to date by every write, three coarser
// level files while open, and the edit operations of the editor. TGlobalWaveDateiManager lists
// every open document of the process.
//
// Locks: CS_WaveFileAccess around the wave file handle, CS_GraphicFileAccess around peak
// reading and the peak update of writes; the edit operations hold neither between pieces.

#include "audio/WaveFileFormat.h"
#include "core/DataFile.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>

enum TWaveDarstellung : int16_t { Balken = 0, Linie = 32767 };

class TWaveDatei : public TDataFile {
 public:
  explicit TWaveDatei(TDataFileList* AOwner);
  ~TWaveDatei() override;

  QString WaveDateiName() const;
  void SetWaveDateiName(const QString& Name) { openFiles(Name); }
  QString GetDataFileName() const override { return WaveDateiName(); }

  void openFiles(const QString& Name);
  void ReOpenFiles();
  void CloseFiles();
  // Spuren 1 or 2; 0 asks the user (TSetNewWaveSettingsDialog).
  bool CreateWaveDatei(const QString& DName, int32_t Spuren, int32_t SampleRate, bool DeleteOldFile);

  int32_t WaveDateiSamples();
  int32_t WaveDateiBytes();
  int32_t WaveDateiMilliseconds();
  bool IsStereo() const { return FFormat.nChannels == 2; }
  int32_t Bytes_per_Sample() const { return FFormat.nBlockAlign; }
  int32_t SampleRate() const { return static_cast<int32_t>(FFormat.nSamplesPerSec); }
  int32_t Channels() const { return FFormat.nChannels; }
  TWaveDarstellung WaveDarstellung() const { return FWaveDarstellung; }
  void SetWaveDarstellung(int32_t Value);
  bool ReadOnly() const { return FReadOnly; }
  bool FileDirty() const { return FFileDirty; }
  int64_t FreeSamplesOnDisk() const;
  // Reading returns the value and resets it.
  int32_t WrittenSamplesMaxValueL();
  int32_t WrittenSamplesMaxValueR();
  QString WaveDateiDrive() const { return FWaveDateiDrive; }
  QString GrafikDateiName() const { return FGrafikDateiName; }
  // The level file Level (1..3) while it exists, else empty.
  QString ZusatzGrafikDateiName(int32_t Level = 1) const;
  bool IsOpen() const { return FFd >= 0; }
  uint32_t WaveDataOffset() const { return FDataOffset; }

  QString Sample_to_StrZeit(int64_t ASample) const;

  int32_t ReadSamples(int32_t StartSample, int32_t AnzSamples, void* WaveData, int32_t DataSize);
  int32_t WriteSamples(int32_t StartSample, int32_t AnzSamples, const void* WaveData, int32_t DataSize);
  // Positions in 1/10000 frame.
  bool ReadGraphicSamples(TWaveGraphicSampleArray& GS, int32_t StartIndex, int32_t ZielIndex, int64_t StartSample,
                          int64_t ZielSample);
  // The source ReadGraphicSamples uses for a step (1/10000 frame): 0 the peak file, 1..3 a
  // level file, -1 the samples.
  int32_t SelectGraphicFileLevel(int64_t Step) const;
  void GetPlayedSamplesMaxValues(int32_t& L, int32_t& R, int32_t FromPos, int32_t ActualPos);
  void ScanMaxLR(int32_t& L, int32_t& R, const void* WaveData, int32_t WaveDataBytes) const;
  void Berechne_Grafikdaten(int32_t StartSample, int32_t ZielSample, bool mit_Anzeige);
  void OpenTempGrafikFiles(bool ReOpen);
  void CloseTempGrafikFiles();

  // Edit operations; ranges include the start and exclude the stop frame.
  bool HasSameWaveFormat(const QString& OtherName);
  bool DeleteSamples(int32_t StartSample, int32_t StopSample);
  bool SilentSamples(int32_t StartSample, int32_t StopSample);
  bool CopySamplesToNewFile(int32_t SampleStart, int32_t SampleStop, const QString& DateiName);
  bool MoveSamplesToNewFile(int32_t SampleStart, int32_t SampleStop, const QString& DateiName);
  bool NormalizeSamples(int32_t StartSample, int32_t StopSample, int32_t Promille, bool PromilleAsMaxValue,
                        int32_t& MaxValuePos);
  bool FadeSamples(int32_t StartSample, int32_t StopSample, int32_t FromPromille, int32_t ToPromille);
  // The other file's frames on success, 0 on failure.
  int32_t InsertWaveFile(int32_t ZielSamplePos, const QString& DateiName);
  int32_t ReplaceByWaveFile(int32_t ZielSamplePos, const QString& DateiName);
  int32_t MixInWaveFile(int32_t ZielSamplePos, const QString& DateiName);

  // Free bytes of the folder of a file; tests replace it to simulate a full disk (nullptr: the
  // file system's answer).
  using TFreeBytesQuery = std::function<int64_t(const QString& Folder)>;
  static void SetFreeBytesQuery(TFreeBytesQuery Query);

 private:
  int32_t MergeWaveFile(int32_t ZielSamplePos, const QString& DateiName, bool Mix);
  bool TruncateWaveFile(int64_t NewLength);
  void UpdateChunkSizes();
  int64_t FileLength() const;
  int32_t CopyFrames(TWaveDatei& From, int32_t FromPos, TWaveDatei& To, int32_t ToPos, int32_t Frames,
                     bool Mix);
  bool HasRoomFor(int64_t GrowFrames);

  QString FGrafikDateiName;
  QString FWaveDateiDrive;
  int32_t FWrittenSamplesMaxValueL = 0;
  int32_t FWrittenSamplesMaxValueR = 0;
  int32_t FWaveDateiSamples = 0;
  int32_t FWaveDateiBytes = 0;
  TWaveDarstellung FWaveDarstellung = Balken;
  bool FFileDirty = true;
  bool FReadOnly = true;
  bool FDataChanged = false;
  QString FName;
  QString FLockKey;  // set while this document holds the file locked for writing
  int FFd = -1;        // the wave file, read-only until the first write
  int FReadFd = -1;    // second read-only handle for the views
  int FPeakFd = -1;
  int FLevelFd[3] = {-1, -1, -1};
  QString FLevelName[3];
  uint32_t FDataOffset = 0;
  uint32_t FDataSizeOffset = 0;
  uint32_t FHeldDataBytes = 0;
  TWaveFormatEx FFormat;
  mutable std::recursive_mutex CS_GraphicFileAccess;
  mutable std::recursive_mutex CS_WaveFileAccess;
};

class TGlobalWaveDateiManager : public TDataFileList {
 public:
  TGlobalWaveDateiManager();
  ~TGlobalWaveDateiManager() override;
  bool IsMyFileType(const QString& AFileName) const override;
  // Spuren -1 only finds an open document, 0 opens an existing file, 1 or 2 creates a missing
  // one. DateiName returns the name used. nullptr when there is none.
  TWaveDatei* Get_WaveDatei(QString& DateiName, int32_t Spuren, int32_t SampleRate, bool ExactPath);
  TWaveDatei* GetWaveDatei(int32_t Index) const;
};

// The process's manager; nullptr before start-up and after shut-down.
TGlobalWaveDateiManager* GlobalWaveDateiManager();
// Creates the manager and the clipboard name (first instance); frees it again.
void WaveDateiManager_StartUp();
void WaveDateiManager_ShutDown();

QString GetWaveClipboardFileName();
void SetWaveClipboardFileName(const QString& Name);
void WaveFileManagerLog(const QString& Text);

// Another process holds a lock on the file (our own documents never count).
bool IsWaveFileLocked(const QString& Name);
