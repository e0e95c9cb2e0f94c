#pragma once
// The filter catalogue: which GStreamer element factories (the system's filters) and capture
// devices exist and which of them may be used. It scans the registry once (cache in
// "CurrentFilters.txt", "CurrentSources.txt", "CurrentSplitters.txt" of the Configuration
// folder), keeps switched-off filters ("Unused_Codecs.txt") out of every list, holds the three
// global default filters ("Global Settings"), looks filters up by name or stored identity, lets
// one graph build pass at a time, and keeps the registry of live media source descriptions.

#include "core/Global_SyncThreadAccessManager.h"
#include "core/Globale_Definitionen_FileTypes.h"
#include "media/QMT_StreamingMEDIA_BaseClasses_DevEnum.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_FilterConfiguration.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Informator.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class TQMT_StreamingMediaDataObject;
class TQMT_streamingMEDIA_Player_BaseClass;

// A name with its enumeration index, sorted by name (duplicates kept).
using TIndexedNames = std::vector<std::pair<QString, int32_t>>;

// The program clock in milliseconds the scan times a filter's creation with; tests drive it.
// nullptr restores GetGlobalMSecClock.
void SetFilterScanClock(std::function<int64_t()> Clock);

class TGlobal_streamingMEDIAObjectsManager {
 public:
  // Reads the switched-off list, scans or loads the cache, reads the default filters.
  TGlobal_streamingMEDIAObjectsManager();
  ~TGlobal_streamingMEDIAObjectsManager();
  TGlobal_streamingMEDIAObjectsManager(const TGlobal_streamingMEDIAObjectsManager&) = delete;
  TGlobal_streamingMEDIAObjectsManager& operator=(const TGlobal_streamingMEDIAObjectsManager&) = delete;

  // Writes the default filters and "KeepOpenedDivX6FileName", saves the switched-off list.
  void BeforeShutDown();

  // ---- scanning and lists ----
  void UpdateFromDirectShow(bool Refresh);
  bool IsNotForbiddenFilter(const QString& FilterName, bool CheckForNonUsableExportFilters) const;
  void AddToUnusedFilters(const QString& FilterName, bool SaveListInstantly);
  void RemoveFromUnusedFilters(const QString& FilterName, bool SaveListInstantly);
  void SetUnusedFilters(const QStringList& Value);
  QStringList UnusedFilters() const;
  TIndexedNames SourceFilters_DSFilters() const;
  TIndexedNames SplitterFilters_DSFilters() const;
  TIndexedNames SortedFilterNAMEs_DSFilters() const;
  // The switched-on sources (splitters) with their indexes, appended in name order.
  void AddSourceFiltersToStrings(TIndexedNames& Strings) const;
  void AddSplitterFiltersToStrings(TIndexedNames& Strings) const;
  const TSysDevEnum& DevEnum_DirectShowFilters() const { return FDevEnum_DirectShowFilters; }
  // The capture devices are probed when first asked for (a device monitor run takes long with
  // real cameras), and again by Update_DevEnum_CaptureDevices.
  const TSysDevEnum& DevEnum_CaptureDevices();
  void Update_DevEnum_CaptureDevices();
  // The encoders of each kind (the export dialogs' compressors), picked when first asked for.
  const TSysDevEnum& DevEnum_VideoCodecs();
  const TSysDevEnum& DevEnum_AudioCodecs();
  int32_t CategoryIndex_DevEnum_DirectShowFilters() const { return FCategoryIndex_DevEnum_DirectShowFilters; }
  int32_t CategoryIndex_DevEnum_CaptureDevices() const { return FCategoryIndex_DevEnum_CaptureDevices; }
  int32_t CategoryIndex_DevEnum_VideoCodecs() const { return FCategoryIndex_DevEnum_VideoCodecs; }
  int32_t CategoryIndex_DevEnum_AudioCodecs() const { return FCategoryIndex_DevEnum_AudioCodecs; }
  int32_t CategoryIndex_DevEnum_Crossbars() const { return FCategoryIndex_DevEnum_Crossbars; }

  // The choices of a default filter: with ListSources the source list; otherwise the switched-on
  // decoders whose class names the major type ("Audio", "Video"), by name (ignoring case, the
  // first of equal names kept).
  void AddCompatibleFiltersForMediaMajortype_ToStrings(TIndexedNames& Strings, const QString& Majortype,
                                                       bool ListSources) const;

  // The switched-on deinterlacers and converters of DevEnum (by name) that work on pictures,
  // as "i.  name" with their index, in enumeration order.
  void AddUncompressedVideoInOutFiltersToStrings(const TSysDevEnum& DevEnum, TIndexedNames& Strings) const;
  // The switched-on filters of DevEnum whose input takes MediaType, as "i.  name"; none is created.
  void AddMediaFormatCompatibleFiltersToStrings(const GstCaps* MediaType, const TSysDevEnum& DevEnum,
                                                TIndexedNames& Strings) const;
  // Whether a pad of that direction takes (MediaType, MediaSubType): "video"/"audio" or empty for
  // any kind, a caps name ("audio/x-raw") or empty for any. A non-zero FormatTag asks an audio
  // format for that wave format tag.
  static bool FilterSupportsFormat(GstElement* aFilter, const QString& MediaType, const QString& MediaSubType,
                                   uint32_t FormatTag, GstPadDirection PinDir);

  // ---- lookups ----
  // Index of the name among the filters, -1 when absent (no filter is created).
  int32_t IndexOfFilterName_DSFilters(const QString& FilterName) const;
  // Creates the named filter; the caller owns it. False (empty outputs) when nothing matches.
  bool FindFilterGUIDAndIndexByName_DSFilters(const QString& FilterName, gstown::TElement& Filter, TGUID& CLSID,
                                              int32_t& DevEnumIndex) const;
  // The catalogue's name, class ID and index of an element: by its factory, else (an element
  // made without one) by its own name among the filter names. False with empty outputs.
  bool FindFilterNameGUIDAndIndexByFilter_DSFilters(GstElement* Filter, QString& FilterName, TGUID& CLSID,
                                                    int32_t& DevEnumIndex) const;
  bool FindFilterGUIDAndIndexByName_CaptureFilters(const QString& FilterName, gstown::TElement& Filter, TGUID& CLSID,
                                                   int32_t& DevEnumIndex);
  // A stored filter identity: the filter at its index when class ID and name still match there,
  // else the filter of that name, whose index the record then takes. Check answers by the same
  // rule without creating.
  gstown::TElement GetFilterFromQMT_DSFilterID(TQMT_DSFilterID* aQMT_DSFilterID);
  bool CheckFilterFromQMT_DSFilterID(const TQMT_DSFilterID* aQMT_DSFilterID);

  // ---- default filters ----
  bool SetDefault_SourceCodec(const QString& CodecName);
  bool SetDefault_AudioCodec(const QString& CodecName);
  bool SetDefault_VideoCodec(const QString& CodecName);
  QString GetDefault_SourceCodecName() const { return FDefault_SourceCodec.FilterName(); }
  QString GetDefault_AudioCodecName() const { return FDefault_AudioCodec.FilterName(); }
  QString GetDefault_VideoCodecName() const { return FDefault_VideoCodec.FilterName(); }
  const TQMT_DShowFilterConfiguration& Default_SourceCodec() const { return FDefault_SourceCodec; }
  const TQMT_DShowFilterConfiguration& Default_AudioCodec() const { return FDefault_AudioCodec; }
  const TQMT_DShowFilterConfiguration& Default_VideoCodec() const { return FDefault_VideoCodec; }

  // ---- graph building ----
  // One graph build at a time: a second builder waits for the first's leave, at most 500 ms.
  void EnterSerialBuildRenderGraph_CS();
  // Sleeps "SleepTime_VideoLoaderSerializer" ms first (not at -1 nor while a project loads).
  void LeaveSerialBuildRenderGraph_CS();
  // E_NOINTERFACE without both; the element joins the graph under Name unless it is in one.
  static int32_t CheckAddFilterToGraph(GstElement* aGraph, GstElement* aFilter, const QString& aFilterNameDescr);
  // Unlinks every element and removes all but the player's renderers, which stay, unlinked.
  static void DisconnectAndRemoveAllFiltersFromGraph(GstElement* Graph, TQMT_streamingMEDIA_Player_BaseClass* aPlayer);
  // Nothing is registered for outside graph viewers: S_FALSE, the ID unchanged.
  int32_t AddToROT(void* Graph, int32_t& ROT_RegistrationID, const QString& Descr);
  void RemoveFromROT(int32_t& ROT_RegistrationID) { ROT_RegistrationID = 0; }
  QString OpenedDivXFileName() const { return FOpenedDivXFileName; }
  // The name filters of the media file dialog the missing-file dialog offers: every streaming
  // media ending first, then one filter per streaming media kind.
  const QStringList& OpenDialog_MediaFile() const { return FOpenDialog_MediaFile; }

  // ---- capture devices: the devices of the capture list serve the live-device list too ----
  // Names with their device index; S_OK.
  int32_t MediaFoundation_AddAvailableVideoCaptureDevicesToStrings(TIndexedNames& Strings);
  // The device's link: its device path, else its provider and name. Empty out of range.
  QString MediaFoundation_SymbolicLink(int32_t DeviceIndex);
  // Position of the device with that link (case-insensitive), -1 for none or an empty link.
  int32_t MediaFoundation_IndexOfVideoCaptureDevice(const QString& FriendlyName, const QString& SymbolicLink,
                                                    int32_t DevIndex);
  // "Default configuration", then one per caps structure of the device's one stream. S_FALSE
  // with the default alone for an index out of range or another device's link.
  int32_t MediaFoundation_GetAvailableVideoCaptureDeviceConfigs(
      int32_t DeviceIndex, const QString& SymbolicLink, std::vector<TMediaFoundationStreamConfigurationStored>& Array);
  int32_t MediaFoundation_GetAvailableVideoCaptureDeviceConfig(int32_t DeviceIndex, int32_t ConfigurationIndex,
                                                               TMediaFoundationStreamConfigurationStored& Stored);
  // Puts the configuration's caps structure (of the source's caps) into the caps filter after
  // the source. S_FALSE for a negative stream or type (the device's default), E_UNEXPECTED out
  // of range, E_NOINTERFACE without a source.
  static int32_t MediaFoundation_SetVideoCaptureDeviceConfig(GstElement* MediaSource, GstElement* CapsFilter,
                                                             const TMediaFoundationStreamConfigurationStored& Stored);
  // The one rule both engines open a device by: the configuration's caps structure of the
  // device's caps into Format (fixated). A negative stream or type keeps the device's own formats
  // (all of DeviceCaps) and answers S_FALSE; E_UNEXPECTED when it is not one of the device's.
  static int32_t MediaFoundation_VideoCaptureConfigCaps(const GstCaps* DeviceCaps,
                                                        const TMediaFoundationStreamConfigurationStored& Stored,
                                                        gstown::TCaps& Format);
  // One user per device: waits (looking every 500 ms) while another has it; INFINITE never
  // runs out. False when the time ran out.
  bool CurrentlyUsedCaptureDevList_WaitForAndAdd(const QString& DevDesc, uint32_t WaitTime);
  void CurrentlyUsedCaptureDevList_Remove(const QString& DevDesc);

  // A new element of the capture device of that name (ignoring case); with Dup > 0 of the
  // Dup-th further device of that name. Index gets its position, -1 when there is none; Caps,
  // when given, the formats the device sends.
  gstown::TElement CreateCaptureDevice(const QString& Name, int32_t Dup, int32_t& Index, gstown::TCaps* Caps = nullptr);
  // The device a stored description ("2. Cam", "Cam (Dup 1)") names among the devices of the
  // stored class, as its name and its count among devices of that name; false: none.
  bool CaptureDeviceByClass(const QString& Descr, const TGUID& CLSID, QString& Name, int32_t& Dup);

  // ---- registry of live descriptions, keyed by serial number ----
  // Returns the serial number the description is known by.
  uint64_t RegisterStreamingMediaDataObject(TQMT_StreamingMediaDataObject* Data);
  void UnregisterStreamingMediaDataObject(TQMT_StreamingMediaDataObject* Data);
  // 0 when the description is not registered.
  uint64_t StreamingMediaObjectSerial(const TQMT_StreamingMediaDataObject* Data) const;
  bool IsAlreadyFreedStreamingMediaObject(uint64_t Serial) const;
  // Descriptions belong to their commands: with FreeAll nothing is destroyed, the ones still
  // registered are logged and forgotten.
  void FreeReleasedStreamingMediaObjects(bool FreeAll);

 private:
  void LoadUnusedFilters();
  void SaveUnusedFilters();
  bool LoadFromCache();
  void ScanFilters();
  void WriteCache();
  void RebuildNameLists();
  bool SetDefault(TQMT_DShowFilterConfiguration& Config, const QString& CodecName, const char* Descr);
  // FDSAccessCS held.
  int32_t StoredIdentityIndex(const TQMT_DSFilterID& Id) const;

  mutable std::recursive_mutex FDSAccessCS;
  TSysDevEnum FDevEnum_DirectShowFilters;
  TSysDevEnum FDevEnum_CaptureDevices;
  bool FCaptureDevicesRead = false;
  TSysDevEnum FDevEnum_VideoCodecs;
  TSysDevEnum FDevEnum_AudioCodecs;
  bool FCodecsRead = false;
  int32_t FCategoryIndex_DevEnum_VideoCodecs = -1, FCategoryIndex_DevEnum_AudioCodecs = -1,
          FCategoryIndex_DevEnum_DirectShowFilters = -1, FCategoryIndex_DevEnum_CaptureDevices = -1,
          FCategoryIndex_DevEnum_Crossbars = -1;
  QStringList FUnusedFilters;  // sorted, case-insensitive
  // FDSAccessCS held: the filters by name, made at the first lookup (a start needs none).
  const TIndexedNames& SortedFilterNames() const;
  // By name only: nothing here looks a filter up by its class ID.
  mutable TIndexedNames FSortedFilterNAMEs_DSFilters;
  mutable bool FSortedFilterNAMEsValid = false;
  TIndexedNames FSortedFilterNAMEs_CaptureFilters;
  TIndexedNames FSourceFilters_DSFilters, FSplitterFilters_DSFilters;
  QStringList FSavedList_DirectShowFilters;
  TQMT_DShowFilterConfiguration FDefault_SourceCodec, FDefault_AudioCodec, FDefault_VideoCodec;
  QString FOpenedDivXFileName;
  QStringList FOpenDialog_MediaFile;
  TSyncEvent FSerialBuildRenderGraph_Event{false, true};

  std::mutex FCaptureDevicesCurrentlyInUse_CS;
  TSyncEvent FCaptureDevicesCurrentlyInUse_Event{false, true};
  QStringList FCaptureDevicesCurrentlyInUse;

  mutable std::mutex FExistingStreamingMediaObjects_CS;
  std::map<const TQMT_StreamingMediaDataObject*, uint64_t> FSerialOf;
  std::map<uint64_t, const TQMT_StreamingMediaDataObject*> FExistingStreamingMediaObjects;
  uint64_t FNextSerial = 1;
};

// One graph build as a scope: enters the catalogue's serial gate, leaves it at the end (without
// a catalogue nothing waits).
class TSerialBuildRenderGraphScope {
 public:
  TSerialBuildRenderGraphScope();
  ~TSerialBuildRenderGraphScope();
  TSerialBuildRenderGraphScope(const TSerialBuildRenderGraphScope&) = delete;
  TSerialBuildRenderGraphScope& operator=(const TSerialBuildRenderGraphScope&) = delete;

 private:
  TGlobal_streamingMEDIAObjectsManager* FManager;
};

// The media file dialog's name filters of the file-type table (Qt's "Text (*.a *.b)" form).
QStringList MediaFileDialogFilters(const TFileTypeDescrArray& Types);
// The catalogue's filters; empty without a catalogue.
QStringList CatalogueMediaFileDialogFilters();

// The catalogue's log line (tag "streamingMEDIA Manager").
void StreamingMediaManagerLog(const QString& Text);

// The process's catalogue, nullptr before the unit's start and after its end.
TGlobal_streamingMEDIAObjectsManager* GlobalStreamingMediaObjectsManager();
// The unit's start (first instance, after the start-up procedure: gst_init, then the
// catalogue) and end (BeforeShutDown, then the catalogue goes), both from main.
void StreamingMediaObjectsManager_StartUp();
void StreamingMediaObjectsManager_ShutDown();

// The index the by-class search of a stored capture description finds; -1: none.
int32_t QMT_CaptureDeviceIndexByClass(const TSysDevEnum& Devices, const QString& Descr, const TGUID& CLSID);
