#pragma once
// The media player window's device: one medium (a file or an audio CD) that opens, plays,
// pauses, seeks and reports its mode. Every position and length is in milliseconds. Main thread.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

enum TMediaPlayerMode { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };

class IMediaPlayerBackend {
 public:
  virtual ~IMediaPlayerBackend() = default;
  // Opens a file, or with IsCD the drive named by FileName ("/dev/sr0"). False with
  // ErrorText filled when the medium cannot be played; the device is then closed.
  virtual bool Open(const QString& FileName, bool IsCD, QString& ErrorText) = 0;
  virtual void Close() = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual void Stop() = 0;
  // A position outside 0 .. Length() leaves the device where it was.
  virtual void SetPosition(int64_t PositionMs) = 0;
  virtual int64_t Position() = 0;
  virtual int64_t Length() = 0;
  virtual int32_t Tracks() = 0;
  // Track numbers from 1; a number outside 1 .. Tracks() gives 0.
  virtual int64_t TrackPosition(int32_t Track) = 0;
  virtual int64_t TrackLength(int32_t Track) = 0;
  virtual TMediaPlayerMode Mode() = 0;
  virtual void Eject() = 0;
  virtual void CloseDoor() = 0;
};

// The CD drives of this machine (/dev/sr0, /dev/sr1, ...).
QStringList AvailableCDROMDrives();

// Files through a GStreamer playbin, CDs through cdda:// on the chosen drive. AudioSink is a
// gst-launch description of the sink ("fakesink sync=true" in tests); empty: the system's.
std::unique_ptr<IMediaPlayerBackend> MakeGstMediaPlayerBackend(const QString& AudioSink = QString());
