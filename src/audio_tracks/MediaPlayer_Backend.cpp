/*
 * Plays a media file or an audio CD through a GStreamer playbin, with times in milliseconds. A CD
 * appears as one continuous timeline built from its table of contents, while the pipeline holds a
 * single track and SetPosition changes tracks as needed. Errors and the end of a track are noticed
 * when ReadBus drains the bus, which happens on opening and when Position or Mode is called. The
 * owner therefore has to keep polling, or a CD stops advancing at the end of a track.
 */
#include "audio_tracks/MediaPlayer_Backend.h"

#include "core/Globale_Definitionen_Log.h"
#include "media_types/QMT_GStreamer_Owners.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <fcntl.h>
#include <linux/cdrom.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace {

const QString kLogTag = QStringLiteral("ORV Media-Player");
// How long an open may take to preroll before the medium counts as unplayable.
constexpr GstClockTime kOpenTimeout = 10 * GST_SECOND;
// CD frames per second (the table of contents counts in them).
constexpr int64_t kCDFramesPerSecond = 75;

// A drive's file descriptor for the scope.
class TDriveHandle {
 public:
  // O_NONBLOCK lets the drive be opened without a disc or with the tray open, which the status and
  // tray requests need.
  explicit TDriveHandle(const QString& Drive)
      : FFd(::open(Drive.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK)) {}
  ~TDriveHandle() {
    if (FFd >= 0) ::close(FFd);
  }
  // A copy would close the same descriptor twice.
  TDriveHandle(const TDriveHandle&) = delete;
  TDriveHandle& operator=(const TDriveHandle&) = delete;
  explicit operator bool() const { return FFd >= 0; }
  int Fd() const { return FFd; }

 private:
  int FFd;
};

// The audio tracks' starts and the lead-out in ms; empty when the drive holds no readable disc.
std::vector<int64_t> ReadTableOfContents(const QString& Drive) {
  TDriveHandle h(Drive);
  cdrom_tochdr hdr{};
  if (!h || ::ioctl(h.Fd(), CDROMREADTOCHDR, &hdr) != 0 || hdr.cdth_trk1 < hdr.cdth_trk0) return {};
  std::vector<int64_t> starts;
  // Runs one step past the last track to fetch the lead-out, so 12 tracks give 13 entries and each
  // track's length is the difference of two neighbours. One unreadable entry discards the whole
  // table.
  for (int t = hdr.cdth_trk0; t <= hdr.cdth_trk1 + 1; ++t) {
    cdrom_tocentry e{};
    e.cdte_track = static_cast<uint8_t>(t > hdr.cdth_trk1 ? CDROM_LEADOUT : t);
    e.cdte_format = CDROM_LBA;
    if (::ioctl(h.Fd(), CDROMREADTOCENTRY, &e) != 0) return {};
    // Block 4500 at 75 per second starts at 60000 ms.
    starts.push_back(int64_t(e.cdte_addr.lba) * 1000 / kCDFramesPerSecond);
  }
  return starts;
}

class TGstMediaPlayerBackend final : public IMediaPlayerBackend {
 public:
  explicit TGstMediaPlayerBackend(QString AudioSink) : FAudioSink(std::move(AudioSink)) { EnsureGStreamer(); }
  ~TGstMediaPlayerBackend() override { Close(); }

  bool Open(const QString& FileName, bool IsCD, QString& ErrorText) override {
    Close();
    FIsCD = IsCD;
    FDrive = FileName;
    if (IsCD) {
      FToc = ReadTableOfContents(FileName);
      // One playable track needs two entries, its start and the lead-out.
      if (FToc.size() < 2) {
        ErrorText = QStringLiteral("No audio CD in drive ") + FileName;
        FToc.clear();
        return false;
      }
      return OpenUri(QStringLiteral("cdda://1"), 1, ErrorText);
    }
    const QFileInfo info(FileName);
    if (!info.isFile()) {
      ErrorText = QStringLiteral("File not found: ") + FileName;
      return false;
    }
    return OpenUri(QUrl::fromLocalFile(info.absoluteFilePath()).toString(), 0, ErrorText);
  }

  void Close() override {
    // GStreamer requires an element to be in the NULL state before its last reference goes, so
    // this precedes the resets. The drive and its table of contents are kept, and Mode can still
    // ask for the tray.
    if (FPlaybin) gst_element_set_state(FPlaybin.get(), GST_STATE_NULL);
    FSourceSetup.disconnect();
    FBus.reset();
    FPlaybin.reset();
    FMode = mpNotReady;
    FCDTrack = 0;
  }

  void Play() override { Resume(); }
  void Resume() override { SetState(GST_STATE_PLAYING, mpPlaying); }
  void Pause() override { SetState(GST_STATE_PAUSED, mpPaused); }
  // The pipeline is only paused and keeps its position. Stopped and paused differ in FMode alone.
  void Stop() override { SetState(GST_STATE_PAUSED, mpStopped); }

  void SetPosition(int64_t PositionMs) override {
    // Positions outside the medium are ignored, not limited.
    if (!FPlaybin || PositionMs < 0 || PositionMs > Length()) return;
    if (FIsCD) {
      // Looks for the last track starting at or before the position. With starts at 0 and 180000,
      // position 200000 lies in track 2, and the seek goes to 20000 within it.
      int32_t t = 1;
      while (t < Tracks() && TrackPosition(t + 1) <= PositionMs) ++t;
      if (t != FCDTrack) {
        // OpenUri leaves the mode at stopped, so the former mode is saved here and restored once
        // the new track is loaded.
        const TMediaPlayerMode keep = FMode;
        QString error;
        if (!OpenUri(QStringLiteral("cdda://") + QString::number(t), t, error)) {
          LogEntry(error, true, false, kLogTag);
          return;
        }
        if (keep == mpPlaying) Resume();
        FMode = keep;
      }
      PositionMs -= TrackPosition(t);
    }
    gst_element_seek_simple(FPlaybin.get(), GST_FORMAT_TIME,
                            GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                            PositionMs * GST_MSECOND);
    // Waits until the flushing seek has settled, at most kOpenTimeout.
    gst_element_get_state(FPlaybin.get(), nullptr, nullptr, kOpenTimeout);
  }

  int64_t Position() override {
    ReadBus();
    gint64 pos = 0;
    if (!FPlaybin || !gst_element_query_position(FPlaybin.get(), GST_FORMAT_TIME, &pos)) pos = 0;
    // After the end of the medium the full length is reported instead of the pipeline's own
    // position.
    if (FMode == mpStopped && FAtEnd) return Length();
    return pos / GST_MSECOND + (FIsCD ? TrackPosition(FCDTrack) : 0);
  }

  int64_t Length() override {
    if (FIsCD) return FToc.empty() ? 0 : FToc.back();
    // The duration may not be known right after opening, so it is queried again until it is
    // positive and then kept.
    if (FLength <= 0 && FPlaybin) {
      gint64 d = 0;
      if (gst_element_query_duration(FPlaybin.get(), GST_FORMAT_TIME, &d) && d > 0) FLength = d / GST_MSECOND;
    }
    return std::max<int64_t>(FLength, 0);
  }

  int32_t Tracks() override {
    if (!FPlaybin) return 0;
    return FIsCD ? int32_t(FToc.size()) - 1 : 1;
  }

  int64_t TrackPosition(int32_t Track) override {
    if (Track < 1 || Track > Tracks()) return 0;
    return FIsCD ? FToc[size_t(Track - 1)] : 0;
  }

  int64_t TrackLength(int32_t Track) override {
    if (Track < 1 || Track > Tracks()) return 0;
    // Works for the last track too, because the lead-out follows it in the table.
    return FIsCD ? FToc[size_t(Track)] - FToc[size_t(Track - 1)] : Length();
  }

  TMediaPlayerMode Mode() override {
    // The drive is asked first, since the tray can be opened by hand while a track is still
    // loaded.
    if (FIsCD && !FDrive.isEmpty()) {
      TDriveHandle h(FDrive);
      const int status = h ? ::ioctl(h.Fd(), CDROM_DRIVE_STATUS, CDSL_CURRENT) : -1;
      if (status == CDS_TRAY_OPEN) return mpOpen;
      if (status == CDS_NO_DISC) return mpNotReady;
    }
    ReadBus();
    return FMode;
  }

  void Eject() override { DriveCommand(CDROMEJECT); }
  void CloseDoor() override { DriveCommand(CDROMCLOSETRAY); }

 private:
  bool OpenUri(const QString& Uri, int32_t CDTrack, QString& ErrorText) {
    if (FPlaybin) gst_element_set_state(FPlaybin.get(), GST_STATE_NULL);
    FSourceSetup.disconnect();
    FBus.reset();
    FPlaybin = gstown::MakeElement("playbin");
    if (!FPlaybin) {
      ErrorText = QStringLiteral("GStreamer has no playbin");
      return false;
    }
    g_object_set(FPlaybin.get(), "uri", Uri.toUtf8().constData(), nullptr);
    // Audio only: a video stream in the file is not shown.
    g_object_set(FPlaybin.get(), "video-sink", gst_element_factory_make("fakesink", nullptr), nullptr);
    if (!FAudioSink.isEmpty()) {
      gstown::TError error;
      // TRUE gives the bin ghost pads, through which playbin can link to it. If the description
      // cannot be parsed, playbin keeps its default sink.
      GstElement* sink = gst_parse_bin_from_description(FAudioSink.toUtf8().constData(), TRUE, error.out());
      if (sink) g_object_set(FPlaybin.get(), "audio-sink", sink, nullptr);
    }
    // Must be connected before the state change below, because playbin creates its source only
    // then and the source needs the drive's name.
    if (CDTrack > 0)
      FSourceSetup =
          gstown::TSignalConnection(FPlaybin.get(), "source-setup", G_CALLBACK(&OnSourceSetup), this);
    FBus = gstown::TBus(gstown::Adopt, gst_element_get_bus(FPlaybin.get()));
    FBusDrain = gstown::TBusDrain(
        [](const QString& Line) { LogEntry(QStringLiteral("Media-Player: ") + Line, true, false, kLogTag); },
        [this](GstMessage* M) {
          if (GST_MESSAGE_TYPE(M) != GST_MESSAGE_EOS || FMode != mpPlaying) return;
          if (FIsCD && FCDTrack < Tracks()) {
            // Only noted here: changing the track replaces the bus and its drain while this
            // handler is still running from them. ReadBus does it once the drain has returned.
            FPendingNextTrack = true;
          } else {
            FMode = mpStopped;
            FAtEnd = true;
          }
        });
    FLength = 0;
    FAtEnd = false;
    FError.clear();
    gst_element_set_state(FPlaybin.get(), GST_STATE_PAUSED);
    // Going to PAUSED prerolls the medium, which shows whether it can be played. ASYNC after the
    // wait means the time ran out and counts as a failure.
    const GstStateChangeReturn r = gst_element_get_state(FPlaybin.get(), nullptr, nullptr, kOpenTimeout);
    ReadBus();
    if (r == GST_STATE_CHANGE_FAILURE || r == GST_STATE_CHANGE_ASYNC || !FError.isEmpty()) {
      ErrorText = FError.isEmpty() ? QStringLiteral("Cannot open ") + Uri : FError;
      const bool cd = FIsCD;
      Close();
      FIsCD = cd;
      return false;
    }
    FCDTrack = CDTrack;
    FMode = mpStopped;
    return true;
  }

  static void OnSourceSetup(GstElement*, GstElement* Source, gpointer Self) {
    auto* self = static_cast<TGstMediaPlayerBackend*>(Self);
    // Setting a property the source does not have would raise a GLib warning.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(Source), "device"))
      g_object_set(Source, "device", self->FDrive.toLocal8Bit().constData(), nullptr);
  }

  void SetState(GstState State, TMediaPlayerMode Mode) {
    if (!FPlaybin) return;
    // Starting after the end begins again at 0, which for a CD may mean loading track 1.
    if (State == GST_STATE_PLAYING && FAtEnd) {
      FAtEnd = false;
      SetPosition(0);
    }
    gst_element_set_state(FPlaybin.get(), State);
    gst_element_get_state(FPlaybin.get(), nullptr, nullptr, kOpenTimeout);
    FMode = Mode;
  }

  // The bus is read on the main thread whenever the window asks for the mode or the position.
  void ReadBus() {
    if (!FBus) return;
    if (FBusDrain.Drain(FBus.get()) > 0) {
      FError = FBusDrain.ErrorText();
      if (FMode == mpPlaying) FMode = mpStopped;
    }
    if (FPendingNextTrack) {
      // Cleared before the seek, because SetPosition opens the next track and OpenUri calls
      // ReadBus again; a flag still set would change tracks a second time.
      FPendingNextTrack = false;
      SetPosition(TrackPosition(FCDTrack + 1));
    }
  }

  void DriveCommand(unsigned long Request) {
    if (!FIsCD || FDrive.isEmpty()) return;
    // READY makes the source let go of the disc before the tray is moved.
    if (FPlaybin) gst_element_set_state(FPlaybin.get(), GST_STATE_READY);
    TDriveHandle h(FDrive);
    if (!h || ::ioctl(h.Fd(), Request, 0) != 0)
      LogEntry(QStringLiteral("Media-Player: the tray of ") + FDrive + QStringLiteral(" does not move"), true,
               false, kLogTag);
    // Closed even when the tray did not move, so the medium has to be opened again before it can
    // play.
    Close();
    FIsCD = true;
  }

  QString FAudioSink;
  bool FIsCD = false;
  // Holds the file's name when no CD is open, so users of it as a drive check FIsCD first.
  QString FDrive;
  std::vector<int64_t> FToc;
  int32_t FCDTrack = 0;
  gstown::TElement FPlaybin;
  gstown::TBus FBus;
  gstown::TBusDrain FBusDrain;  // FBus's: the media's first error, the end of a track
  gstown::TSignalConnection FSourceSetup;
  TMediaPlayerMode FMode = mpNotReady;
  int64_t FLength = 0;
  bool FAtEnd = false;
  bool FPendingNextTrack = false;
  QString FError;
};

}  // namespace

QStringList AvailableCDROMDrives() {
  QStringList out;
  const QStringList names =
      QDir(QStringLiteral("/dev")).entryList({QStringLiteral("sr*")}, QDir::System, QDir::Name);
  for (const QString& n : names) out << QStringLiteral("/dev/") + n;
  return out;
}

std::unique_ptr<IMediaPlayerBackend> MakeGstMediaPlayerBackend(const QString& AudioSink) {
  return std::make_unique<TGstMediaPlayerBackend>(AudioSink);
}
