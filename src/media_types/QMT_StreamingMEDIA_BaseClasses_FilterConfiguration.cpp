/*
 * Keeps the choice of one DirectShow filter, with its pins and output format, and passes changes
 * on to the video player of the assigned data object. The setters lock the recursive FAccessCS,
 * and those for the filter index, filter name, pins and media format end in TriggerPlayerUpdate,
 * which stays quiet while BeginUpdate and EndUpdate bracket a batch. Loading and copying go
 * through the same setters, so clamping and notification apply there as well. The text form and
 * the binary form both end early when no category or no media format is chosen, and reader and
 * writer have to agree on these two exits.
 */
#include "media_types/QMT_StreamingMEDIA_BaseClasses_FilterConfiguration.h"

#include "core/Datei_SectionItem.h"
#include "core/Datei_Stream.h"
#include "core/Globale_Definitionen_Setup.h"
#include "core/Globale_Definitionen_Text.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_DataObject.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Hooks.h"
#include "media_types/QMT_StreamingMEDIA_BaseClasses_Informator.h"

#include <QUuid>

#include <algorithm>

// QUuid::toString writes lower-case hex digits, so toUpper() is what gives the stored text its
// upper-case form.
QString GUIDToText(const TGUID& g) {
  const QUuid u(g.D1, g.D2, g.D3, g.D4[0], g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
  return u.toString(QUuid::WithBraces).toUpper();
}

// Copies the parsed QUuid field by field, the three leading numbers by initialisation and the
// eight trailing bytes by std::copy, so TGUID and QUuid need not share a memory layout.
TGUID TextToTGUIDSafe(const QString& Text) {
  const QUuid u = TextToGUIDSafe(Text);
  TGUID g{u.data1, u.data2, u.data3, {}};
  std::copy(std::begin(u.data4), std::end(u.data4), g.D4);
  return g;
}

TQMT_DShowFilterConfiguration::TQMT_DShowFilterConfiguration(TQMT_StreamingMediaDataObject* Assigned)
    : FAssigned_StreamingMediaDataObject(Assigned) {}

// Notifies the player once, when the outermost bracket closes: after two BeginUpdate calls the
// first EndUpdate takes the counter from 2 to 1 and does nothing, the second reaches 0 and
// triggers. This happens even when no value changed in between. Calls must pair up, because
// TriggerPlayerUpdate keeps silent at any counter other than 0.
void TQMT_DShowFilterConfiguration::EndUpdate() {
  if (--FUpdateCounter == 0) TriggerPlayerUpdate();
}

// Drops the notification inside an update bracket, without a data object or without an assigned
// player. Nothing is queued for the bracketed case; EndUpdate makes up for it with its own call.
void TQMT_DShowFilterConfiguration::TriggerPlayerUpdate() {
  if (FUpdateCounter.load() != 0 || !FAssigned_StreamingMediaDataObject) return;
  if (IQMT_StreamingMediaPlayerLink* p = FAssigned_StreamingMediaDataObject->AssignedVideoPlayer())
    p->TriggerUpdateStreamingMediaDataObject();
}

// True for the one configuration that stands for the capture device itself: the informator's
// Preferred_Source() while the source type is smstCaptureDevice. A splitter or codec configuration
// of the same informator gets false, so its filter name never overwrites the source name.
bool TQMT_DShowFilterConfiguration::IsCaptureDeviceConfigOfCaptureSource() const {
  TQMT_StreamingMediaDataObject* d = FAssigned_StreamingMediaDataObject;
  return d && d->SourceType() == smstCaptureDevice && d->MediaInformator() &&
         d->MediaInformator()->Preferred_Source() == this;
}

// Stores without telling the player, as do the setters for the category index, the category name,
// the filter class ID and the filter description.
void TQMT_DShowFilterConfiguration::SetCategoryCLSID(const TGUID& Value) {
  std::scoped_lock l(FAccessCS);
  FCategoryCLSID = Value;
}

void TQMT_DShowFilterConfiguration::SetCategoryIndex(int32_t Value) {
  std::scoped_lock l(FAccessCS);
  // Anything below -1 becomes -1, so "no category" has a single stored value: -5 is kept as -1 and
  // then compares equal to an existing -1.
  Value = std::max(Value, -1);
  if (Value == FCategoryIndex) return;
  FCategoryIndex = Value;
  // A filter is chosen within a category, so losing the category drops the names and the filter
  // index too. Loading and copying therefore set the category index before these fields; the other
  // way round, a negative index would wipe what was just stored.
  if (Value < 0) {
    FCategoryName.clear();
    FFilterIndex = -1;
    FFilterName.clear();
    FFilterNameDescr.clear();
  }
}

void TQMT_DShowFilterConfiguration::SetCategoryName(const QString& Value) {
  std::scoped_lock l(FAccessCS);
  FCategoryName = Value;
}

void TQMT_DShowFilterConfiguration::SetFilterCLSID(const TGUID& Value) {
  std::scoped_lock l(FAccessCS);
  FFilterCLSID = Value;
}

void TQMT_DShowFilterConfiguration::SetFilterIndex(int32_t Value) {
  std::scoped_lock l(FAccessCS);
  if (Value == FFilterIndex) return;
  // Stored before the data object is told, so if SetSourceIndex leads back here with the same
  // value, the equality test above ends the round. The recursive FAccessCS lets the same thread
  // enter again.
  FFilterIndex = Value;
  if (IsCaptureDeviceConfigOfCaptureSource()) FAssigned_StreamingMediaDataObject->SetSourceIndex(Value);
  TriggerPlayerUpdate();
}

void TQMT_DShowFilterConfiguration::SetFilterName(const QString& Value) {
  std::scoped_lock l(FAccessCS);
  if (Value == FFilterName) return;
  FFilterName = Value;
  // For a capture device the filter name doubles as the source name, so it goes to the data object
  // first. FFilterName then takes the name the data object reports back, which keeps the two equal
  // even if it did not accept Value unchanged.
  if (IsCaptureDeviceConfigOfCaptureSource()) {
    FAssigned_StreamingMediaDataObject->SetSourceName(Value);
    FFilterName = FAssigned_StreamingMediaDataObject->SourceName();
  }
  TriggerPlayerUpdate();
}

void TQMT_DShowFilterConfiguration::SetFilterNameDescr(const QString& Value) {
  std::scoped_lock l(FAccessCS);
  FFilterNameDescr = Value;
}

// Generates the setters that differ just in field and range. Clamp is an expression in terms of
// Value and is applied before the comparison, so a request that clamps to the stored value counts
// as no change and sends no player update.
#define LV_NOTIFYING_SETTER(Name, Field, Clamp)                  \
  void TQMT_DShowFilterConfiguration::Set##Name(int32_t Value) { \
    std::scoped_lock l(FAccessCS);                               \
    Value = Clamp;                                               \
    if (Value == Field) return;                                  \
    Field = Value;                                               \
    TriggerPlayerUpdate();                                       \
  }
// Passing Value as the clamp means no limit. PreferredVideoOut is the exception with -1 to 100:
// 250 is stored as 100 and -7 as -1.
LV_NOTIFYING_SETTER(PinIndex_PreferredVideoIn, FPinIndex_PreferredVideoIn, Value)
LV_NOTIFYING_SETTER(PinIndex_PreferredVideoOut, FPinIndex_PreferredVideoOut, std::clamp(Value, -1, 100))
LV_NOTIFYING_SETTER(MediaFormatIndex_PreferredVideoOut, FMediaFormatIndex_PreferredVideoOut, Value)
LV_NOTIFYING_SETTER(MediaFormatPreferredVideoOut_SourceX, FMediaFormatPreferredVideoOut_SourceX, Value)
LV_NOTIFYING_SETTER(MediaFormatPreferredVideoOut_SourceY, FMediaFormatPreferredVideoOut_SourceY, Value)
LV_NOTIFYING_SETTER(MediaFormatPreferredVideoOut_DestX, FMediaFormatPreferredVideoOut_DestX, Value)
LV_NOTIFYING_SETTER(MediaFormatPreferredVideoOut_DestY, FMediaFormatPreferredVideoOut_DestY, Value)
LV_NOTIFYING_SETTER(MediaFormatPreferredVideoOut_Frametime, FMediaFormatPreferredVideoOut_Frametime, Value)
#undef LV_NOTIFYING_SETTER

void TQMT_DShowFilterConfiguration::Reset() {
  // Writes the fields directly instead of through the setters, so clearing them sends no player
  // updates and does not push an empty filter name into the source name of a capture device.
  std::scoped_lock l(FAccessCS);
  FCategoryIndex = -1;
  FFilterIndex = -1;
  FCategoryName.clear();
  FFilterName.clear();
  FFilterNameDescr.clear();
  FFilterCLSID = MediaGUIDs::GUID_NULL;
  FPinIndex_PreferredVideoIn = FPinIndex_PreferredVideoOut = FMediaFormatIndex_PreferredVideoOut = -1;
  FMediaFormatPreferredVideoOut_DestX = FMediaFormatPreferredVideoOut_DestY = 0;
  FMediaFormatPreferredVideoOut_SourceX = FMediaFormatPreferredVideoOut_SourceY = 0;
  FMediaFormatPreferredVideoOut_Frametime = 0;
  // An NDI address needs its source filter even after a reset, so the preferred source of a file
  // or URL description is set up again from the source name. For names without the NDI prefix the
  // call changes nothing.
  TQMT_StreamingMediaDataObject* d = FAssigned_StreamingMediaDataObject;
  if (d && d->MediaInformator() && d->MediaInformator()->Preferred_Source() == this &&
      d->SourceType() == smstFileNameURL)
    SetNDISourceFilterConfiguration(*this, d->SourceName());
}

// Returns false before touching Config when the prefix does not match, so callers may pass any
// source name.
bool SetNDISourceFilterConfiguration(TQMT_DShowFilterConfiguration& Config, const QString& SourceName) {
  if (!SourceName.startsWith(QStringLiteral("ndi://"))) return false;
  Config.SetCategoryCLSID(MediaGUIDs::CLSID_LegacyAmFilterCategory);
  Config.SetCategoryIndex(MediaTypesHost().DirectShowFilterCategoryIndex());
  // Set last because this is the setter of the three that notifies the player; by then the
  // category is already in place.
  Config.SetFilterName(QStringLiteral("NDI Source"));
  return true;
}

// A null argument is never equal, and an object always equals itself. CopyDataFrom relies on this
// to turn both cases into "nothing copied".
bool TQMT_DShowFilterConfiguration::SameDataAs(const TQMT_DShowFilterConfiguration* S) const {
  if (!S) return false;
  if (S == this) return true;
  std::scoped_lock l(FAccessCS);
  // The category index and filter index are left out: the filter is identified by class IDs and
  // names, so two configurations that differ just in an index count as equal. Texts are compared
  // without regard to case, numbers exactly.
  return FCategoryCLSID == S->FCategoryCLSID && FFilterCLSID == S->FFilterCLSID &&
         SameTextCI(FCategoryName, S->FCategoryName) && SameTextCI(FFilterName, S->FFilterName) &&
         SameTextCI(FFilterNameDescr, S->FFilterNameDescr) &&
         FPinIndex_PreferredVideoIn == S->FPinIndex_PreferredVideoIn &&
         FPinIndex_PreferredVideoOut == S->FPinIndex_PreferredVideoOut &&
         FMediaFormatIndex_PreferredVideoOut == S->FMediaFormatIndex_PreferredVideoOut &&
         FMediaFormatPreferredVideoOut_SourceX == S->FMediaFormatPreferredVideoOut_SourceX &&
         FMediaFormatPreferredVideoOut_SourceY == S->FMediaFormatPreferredVideoOut_SourceY &&
         FMediaFormatPreferredVideoOut_DestX == S->FMediaFormatPreferredVideoOut_DestX &&
         FMediaFormatPreferredVideoOut_DestY == S->FMediaFormatPreferredVideoOut_DestY &&
         FMediaFormatPreferredVideoOut_Frametime == S->FMediaFormatPreferredVideoOut_Frametime;
}

// Returns true when data was taken over and false when S is null or already equal by SameDataAs. A
// difference in the indexes alone therefore copies nothing.
bool TQMT_DShowFilterConfiguration::CopyDataFrom(const TQMT_DShowFilterConfiguration* S) {
  if (!S || SameDataAs(S)) return false;
  {
    // Holding the recursive lock across all setters keeps other setters out until the whole set is
    // in place. Without a surrounding BeginUpdate, each notifying setter whose value changes
    // triggers the player separately.
    std::scoped_lock l(FAccessCS);
    SetCategoryCLSID(S->FCategoryCLSID);
    SetCategoryIndex(S->FCategoryIndex);
    SetCategoryName(S->FCategoryName);
    SetFilterCLSID(S->FFilterCLSID);
    SetFilterIndex(S->FFilterIndex);
    SetFilterName(S->FFilterName);
    SetFilterNameDescr(S->FFilterNameDescr);
    SetPinIndex_PreferredVideoIn(S->FPinIndex_PreferredVideoIn);
    SetPinIndex_PreferredVideoOut(S->FPinIndex_PreferredVideoOut);
    SetMediaFormatIndex_PreferredVideoOut(S->FMediaFormatIndex_PreferredVideoOut);
    SetMediaFormatPreferredVideoOut_SourceX(S->FMediaFormatPreferredVideoOut_SourceX);
    SetMediaFormatPreferredVideoOut_SourceY(S->FMediaFormatPreferredVideoOut_SourceY);
    SetMediaFormatPreferredVideoOut_DestX(S->FMediaFormatPreferredVideoOut_DestX);
    SetMediaFormatPreferredVideoOut_DestY(S->FMediaFormatPreferredVideoOut_DestY);
    SetMediaFormatPreferredVideoOut_Frametime(S->FMediaFormatPreferredVideoOut_Frametime);
  }
  // The filters used so far were found with the old preference, so they are dropped and a new
  // inspection is requested. This call's hold on FAccessCS has ended by now, before
  // Reset_UsedFilters takes the informator's lock.
  if (TQMT_StreamingMediaDataObject* d = FAssigned_StreamingMediaDataObject)
    if (TQMT_MediaInformator* inf = d->MediaInformator()) {
      inf->Reset_UsedFilters(true, true, true);
      inf->SetNeedsUpdateData(true);
    }
  return true;
}

namespace {
// With Prefix the index text comes first: "Preferred_Source_" and "DSFC_FilterName_" give
// "Preferred_Source_DSFC_FilterName_". Without it the text is appended, so index 3 gives
// "DSFC_FilterName_3". Reader and writer must pass the same flag to meet the same keys.
QString Key(const char* Name, const QString& IndexStr, bool Prefix) {
  const QString n = QLatin1String(Name);
  return Prefix ? IndexStr + n : n + IndexStr;
}
}  // namespace

// The present values serve as defaults, so a key that is absent from the section leaves its field
// as it was.
void TQMT_DShowFilterConfiguration::LoadData(TSectionItemDatei& F, const QString& S, const QString& I, bool P) {
  std::scoped_lock l(FAccessCS);
  SetCategoryIndex(int32_t(F.ReadInteger(S, Key("DSFC_CategoryIndex_", I, P), FCategoryIndex)));
  // WriteData stores nothing beyond a negative category index, so there is nothing more to read.
  if (FCategoryIndex < 0) return;
  const QString cat = F.ReadString(S, Key("DSFC_CategoryCLSID_", I, P), QString());
  // An empty text means the key is absent; parsing it would replace the present class ID with the
  // null GUID.
  if (!cat.isEmpty()) SetCategoryCLSID(TextToTGUIDSafe(cat));
  SetCategoryName(F.ReadString(S, Key("DSFC_CategoryName_", I, P), FCategoryName));
  const QString flt = F.ReadString(S, Key("DSFC_FilterCLSID_", I, P), QString());
  if (!flt.isEmpty()) SetFilterCLSID(TextToTGUIDSafe(flt));
  SetFilterIndex(int32_t(F.ReadInteger(S, Key("DSFC_FilterIndex_", I, P), FFilterIndex)));
  SetFilterName(F.ReadString(S, Key("DSFC_FilterName_", I, P), FFilterName));
  SetFilterNameDescr(F.ReadString(S, Key("DSFC_FilterNameDescr_", I, P), FFilterNameDescr));
  SetPinIndex_PreferredVideoOut(
      int32_t(F.ReadInteger(S, Key("DSFC_PinIndex_PreferredVideoOut_", I, P), FPinIndex_PreferredVideoOut)));
  SetPinIndex_PreferredVideoIn(
      int32_t(F.ReadInteger(S, Key("DSFC_PinIndex_PreferredVideoIn_", I, P), FPinIndex_PreferredVideoIn)));
  SetMediaFormatIndex_PreferredVideoOut(int32_t(
      F.ReadInteger(S, Key("DSFC_MediaFormatIndex_PreferredVideoOut_", I, P), FMediaFormatIndex_PreferredVideoOut)));
  // The sizes and the frame time belong to a chosen media format and are written just for an index
  // of 0 or more. For -1 the present numbers stay.
  if (FMediaFormatIndex_PreferredVideoOut < 0) return;
  SetMediaFormatPreferredVideoOut_SourceX(int32_t(F.ReadInteger(
      S, Key("DSFC_MediaFormatPreferredVideoOut_SourceX_", I, P), FMediaFormatPreferredVideoOut_SourceX)));
  SetMediaFormatPreferredVideoOut_SourceY(int32_t(F.ReadInteger(
      S, Key("DSFC_MediaFormatPreferredVideoOut_SourceY_", I, P), FMediaFormatPreferredVideoOut_SourceY)));
  SetMediaFormatPreferredVideoOut_DestX(int32_t(
      F.ReadInteger(S, Key("DSFC_MediaFormatPreferredVideoOut_DestX_", I, P), FMediaFormatPreferredVideoOut_DestX)));
  SetMediaFormatPreferredVideoOut_DestY(int32_t(
      F.ReadInteger(S, Key("DSFC_MediaFormatPreferredVideoOut_DestY_", I, P), FMediaFormatPreferredVideoOut_DestY)));
  SetMediaFormatPreferredVideoOut_Frametime(int32_t(F.ReadInteger(
      S, Key("DSFC_MediaFormatPreferredVideoOut_Frametime_", I, P), FMediaFormatPreferredVideoOut_Frametime)));
}

void TQMT_DShowFilterConfiguration::WriteData(TSectionItemDatei& F, const QString& S, const QString& I,
                                              bool P) const {
  // Both early returns below mirror the ones in LoadData. A new field placed after one of them is
  // stored just for configurations that pass it.
  std::scoped_lock l(FAccessCS);
  F.WriteInteger(S, Key("DSFC_CategoryIndex_", I, P), FCategoryIndex);
  if (FCategoryIndex < 0) return;
  F.WriteString(S, Key("DSFC_CategoryCLSID_", I, P), GUIDToText(FCategoryCLSID));
  F.WriteString(S, Key("DSFC_CategoryName_", I, P), FCategoryName);
  F.WriteString(S, Key("DSFC_FilterCLSID_", I, P), GUIDToText(FFilterCLSID));
  F.WriteInteger(S, Key("DSFC_FilterIndex_", I, P), FFilterIndex);
  F.WriteString(S, Key("DSFC_FilterName_", I, P), FFilterName);
  F.WriteString(S, Key("DSFC_FilterNameDescr_", I, P), FFilterNameDescr);
  F.WriteInteger(S, Key("DSFC_PinIndex_PreferredVideoOut_", I, P), FPinIndex_PreferredVideoOut);
  F.WriteInteger(S, Key("DSFC_PinIndex_PreferredVideoIn_", I, P), FPinIndex_PreferredVideoIn);
  F.WriteInteger(S, Key("DSFC_MediaFormatIndex_PreferredVideoOut_", I, P), FMediaFormatIndex_PreferredVideoOut);
  if (FMediaFormatIndex_PreferredVideoOut < 0) return;
  F.WriteInteger(S, Key("DSFC_MediaFormatPreferredVideoOut_SourceX_", I, P), FMediaFormatPreferredVideoOut_SourceX);
  F.WriteInteger(S, Key("DSFC_MediaFormatPreferredVideoOut_SourceY_", I, P), FMediaFormatPreferredVideoOut_SourceY);
  F.WriteInteger(S, Key("DSFC_MediaFormatPreferredVideoOut_DestX_", I, P), FMediaFormatPreferredVideoOut_DestX);
  F.WriteInteger(S, Key("DSFC_MediaFormatPreferredVideoOut_DestY_", I, P), FMediaFormatPreferredVideoOut_DestY);
  F.WriteInteger(S, Key("DSFC_MediaFormatPreferredVideoOut_Frametime_", I, P),
                 FMediaFormatPreferredVideoOut_Frametime);
}

// The numbered form appends the index to the key, so several configurations can share one section.
void TQMT_DShowFilterConfiguration::LoadData(TSectionItemDatei& F, const QString& S, int32_t Index) {
  LoadData(F, S, QString::number(Index), false);
}

void TQMT_DShowFilterConfiguration::WriteData(TSectionItemDatei& F, const QString& S, int32_t Index) const {
  WriteData(F, S, QString::number(Index), false);
}

// The stream carries no keys, so values are recognised by position alone. The reads must match
// BinaryWriteData in order and type, or everything after the first mismatch is misread.
void TQMT_DShowFilterConfiguration::BinaryReadData(TQMTFileStream& D) {
  std::scoped_lock l(FAccessCS);
  SetCategoryIndex(D.ReadInteger());
  // With a negative category index the writer emitted that single integer. Reading on would
  // consume the data of whatever follows in the stream.
  if (FCategoryIndex < 0) return;
  SetCategoryCLSID(TextToTGUIDSafe(D.ReadString()));
  SetCategoryName(D.ReadString());
  SetFilterCLSID(TextToTGUIDSafe(D.ReadString()));
  SetFilterIndex(D.ReadInteger());
  SetFilterName(D.ReadString());
  SetFilterNameDescr(D.ReadString());
  // Video in comes before video out here, while the text form has them the other way round; there
  // the keys make the order irrelevant.
  SetPinIndex_PreferredVideoIn(D.ReadInteger());
  SetPinIndex_PreferredVideoOut(D.ReadInteger());
  SetMediaFormatIndex_PreferredVideoOut(D.ReadInteger());
  if (FMediaFormatIndex_PreferredVideoOut < 0) return;
  SetMediaFormatPreferredVideoOut_SourceX(D.ReadInteger());
  SetMediaFormatPreferredVideoOut_SourceY(D.ReadInteger());
  SetMediaFormatPreferredVideoOut_DestX(D.ReadInteger());
  SetMediaFormatPreferredVideoOut_DestY(D.ReadInteger());
  SetMediaFormatPreferredVideoOut_Frametime(D.ReadInteger());
}

// Any change to the order, the types or the two early returns has to be made in BinaryReadData as
// well, and it makes existing streams unreadable.
void TQMT_DShowFilterConfiguration::BinaryWriteData(TQMTFileStream& D) const {
  std::scoped_lock l(FAccessCS);
  D.WriteInteger(FCategoryIndex);
  if (FCategoryIndex < 0) return;
  D.WriteString(GUIDToText(FCategoryCLSID));
  D.WriteString(FCategoryName);
  D.WriteString(GUIDToText(FFilterCLSID));
  D.WriteInteger(FFilterIndex);
  D.WriteString(FFilterName);
  D.WriteString(FFilterNameDescr);
  D.WriteInteger(FPinIndex_PreferredVideoIn);
  D.WriteInteger(FPinIndex_PreferredVideoOut);
  D.WriteInteger(FMediaFormatIndex_PreferredVideoOut);
  if (FMediaFormatIndex_PreferredVideoOut < 0) return;
  D.WriteInteger(FMediaFormatPreferredVideoOut_SourceX);
  D.WriteInteger(FMediaFormatPreferredVideoOut_SourceY);
  D.WriteInteger(FMediaFormatPreferredVideoOut_DestX);
  D.WriteInteger(FMediaFormatPreferredVideoOut_DestY);
  D.WriteInteger(FMediaFormatPreferredVideoOut_Frametime);
}
