#pragma once
// Finds the streams of a media source with GStreamer's discoverer and describes each one as
// the media type a splitter of the source's platform reports, so stored projects stay alike.

#include <QString>

#include <cstdint>

class TQMT_MediaInformator;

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
