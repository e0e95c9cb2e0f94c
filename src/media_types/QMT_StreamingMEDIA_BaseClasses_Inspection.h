#pragma once
// Finds the streams of a media source with GStreamer's discoverer and describes each one as
// the media type a splitter of the source's platform reports, so stored projects stay alike.

#include <QString>

#include <cstdint>
#include <memory>

class TQMT_MediaInformator;
class TQMT_MediaStreamInfos;

// Fills the informator's stream lists; a negative HRESULT when the source cannot be used:
// VFW_E_NOT_FOUND, VFW_E_NO_DECOMPRESSOR, VFW_E_UNKNOWN_FILE_TYPE, VFW_E_TIMEOUT or
// VFW_E_INVALID_FILE_FORMAT.
int32_t InspectMediaSourceWithGStreamer(TQMT_MediaInformator& Informator);

// The longest a discoverer run may take (20000 ms unless set).
void SetMediaInspectionTimeoutMS(uint32_t TimeoutMS);
uint32_t MediaInspectionTimeoutMS();

// The base-form FOURCC or wave tag for a GStreamer caps name (with its format field for raw
// audio and its version for MPEG); 0 when unknown.
uint32_t MediaTypeCodeForCaps(const QString& CapsName, const QString& Format, int32_t Version);

// Runs the discoverer alone on a file (for comparisons); true when it found the file's streams.
bool DiscoverWithGStreamerOnly(const QString& FileName);

// A stream as the platform's splitter describes it: a VIDEOINFOHEADER of the size and frame
// rate, or a WAVEFORMATEX (compressed audio as a decoder hands it on: 16 bits). Times in 100 ns;
// nullptr for a size, rate or channel count of 0.
std::unique_ptr<TQMT_MediaStreamInfos> MakeVideoStreamInfos(int32_t ID, int32_t Width, int32_t Height,
                                                            uint32_t FrameRateNum, uint32_t FrameRateDen,
                                                            int64_t Duration, uint32_t Code);
std::unique_ptr<TQMT_MediaStreamInfos> MakeAudioStreamInfos(int32_t ID, uint32_t Channels, uint32_t Rate,
                                                            uint32_t Depth, uint32_t Bitrate, int64_t Duration,
                                                            uint32_t Code);
// Whether the source is a RIFF WAVE file, and its streams read from its own chunks.
bool IsRiffWaveFile(const QString& FileName);
int32_t InspectWaveFile(const QString& FileName, TQMT_MediaInformator& Informator);
