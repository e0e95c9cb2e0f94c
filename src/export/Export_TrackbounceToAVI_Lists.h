#pragma once
// The older export dialog's encoder, muxer and file writer lists, built from what the element
// registry offers. Each item is a display text and the factory that makes the element.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

// One element factory as the lists judge it.
struct TDSFactoryInfo {
  QString Name;      // factory name ("lamemp3enc")
  QString LongName;  // the friendly name
  QString Klass;     // "Codec/Encoder/Audio"
  // What the src pad templates offer.
  bool OffersPCM = false, OffersPCMExtensible = false, OffersMP3 = false, OffersMPEGAudio = false, OffersAAC = false;
  bool OffersMPEGVideo = false, OffersMPEGSystem = false;
  int PadTemplates = 0;          // a request template counts once
  int AlwaysSinkPads = 0;        // sink templates present always
  bool WritableLocation = false;  // a "location" property that can be written
  int Makeable = -1;               // -1: try to make one; 0 no; 1 yes
  int Encodes = -1;                // -1: try one frame (only where it was made); 0 no; 1 yes
  // Caps text of the src templates (encoders) and of the sink templates (muxers); empty: not read.
  QString SrcCaps, SinkCaps;
};

// Sorted without case, duplicates (by text) dropped.
class TDSFilterList final {
 public:
  struct TItem {
    QString Text;
    QString Factory;  // empty: "none"
  };
  void Clear() { FItems.clear(); }
  void Add(const QString& Text, const QString& Factory);
  bool ContainsText(const QString& Text) const;
  const std::vector<TItem>& Items() const { return FItems; }
  QStringList Texts() const;
  QString FactoryAt(int Index) const;
  int Count() const { return int(FItems.size()); }

 private:
  std::vector<TItem> FItems;
};

struct TDSExportLists {
  TDSFilterList FileSinks, Muxers;
  TDSFilterList WMAudio, WMVideo;  // rebuilt with every audio format
  TDSFilterList DSAudio, DSAudioMP3, DSAudioWAV, DSAudioMPG;
  TDSFilterList DSVideo, DSVideoMPG;
  std::vector<TDSFactoryInfo> FactoryInfos;  // what the lists were built from
};

// The none items: file writers and muxers; encoders whose absence leaves the stream raw; those
// whose absence passes the mixer's format on. The MP3 list has none (an MP3 needs its encoder).
inline const QString kDSNoneItem = QStringLiteral("- none -");
inline const QString kDSNoneUncompressed = QStringLiteral(" - none, uncompressed -");
inline const QString kDSNoneUnchanged = QStringLiteral(" - none, unchanged -");

// Every factory of the registry (one walk). Tests replace the source.
std::vector<TDSFactoryInfo> DSExportRegistryFactories();
void SetDSExportFactorySource(std::function<std::vector<TDSFactoryInfo>()> Source);
std::vector<TDSFactoryInfo> DSExportFactories();

// Whether the factory can make an element (the classification needs a working one).
bool DSExportFactoryUsable(const TDSFactoryInfo& F);

// Whether the encoder can be made and encodes a few small frames (Video) or blocks here, each
// element at its defaults. Some encoders of the libraries here refuse every stream (libav's MPEG-1/2
// video encoders take no frame rate from GStreamer 1.22): offered, they would stop every run at
// its start.
bool DSExportEncoderWorks(const TDSFactoryInfo& F, bool Video = true);
// Whether its output in Muxer's file reads back here (a decoder opens the stream): an AVI of
// JPEG 2000 or lossless JPEG, or H.264 in an MPEG-1 system stream, is written but read by nothing.
bool DSExportEntryReadsBack(const TDSFactoryInfo& F, const QString& Muxer, bool Video);
// Why the video encoder cannot take frames of that size (DV and H.263 take their own sizes only),
// for GO to say before a run starts; empty when it can, or for no encoder.
QString DSExportEncoderRefusesSize(const QString& Factory, int32_t Width, int32_t Height);

// Fills all lists from the factories; unusable names (the catalogue's forbidden ones) are left out.
// The AVI (2.0) lists hold only encoders whose output the AVI muxer's sink caps take (when the
// factories describe the muxer "avimux" and the encoder's src caps).
// Scanning: each element examined (its place among the usable ones from 0, their count, its
// name), and Index -1 when a scan (file writers, muxers, audio, video encoders) is done.
using TDSScanProgress = std::function<void(int Index, int Count, const QString& Name)>;
void BuildDSExportLists(const std::vector<TDSFactoryInfo>& Factories, TDSExportLists& Lists,
                        const std::function<bool(const QString&)>& Usable = {}, const TDSScanProgress& Scanning = {});

// The items of List whose encoder's output the muxer Muxer takes, by the sink caps Lists' factories
// give it (the MPG lists follow the chosen muxer); none items and encoders of unread caps stay. A
// muxer without caps keeps the whole list.
TDSFilterList DSListForMuxer(const TDSExportLists& Lists, const TDSFilterList& List, const QString& Muxer, bool Video);

// The entry of an MPG list a first use starts with: MPEG-1/2 video (mpeg2enc) or MPEG audio layer 2
// where the list holds one, else its first encoder; 0 (none) for a list without encoders.
int DSFirstUseMPGEntry(const TDSFilterList& List, bool Video);

// The Windows Media lists: the ASF writer's own encoders stand in for the codec formats of a
// Windows Media runtime, which has no counterpart here (no profiles, no WMV 9, no WMA Pro,
// Lossless or Voice). A blank first item without factory leaves the writer's default. Audio
// encoders are listed only when they take Channels; their text shows Rate, Channels and the
// encoder's own bitrate ("Windows Media Audio 2 @ 48.000Hz (2), 128.000bps").
void ListWMCodecFormats(bool Video, int32_t Channels, int32_t Rate, TDSFilterList& List);
