#pragma once
// Curves: files of equally spaced 32-bit values shared by name. Every lookup reads the file
// itself, so an edit made in the curve editor is seen at once by every user of the curve.

#include "core/DataFile.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class TQMTFileStream;
class TGlobalCurveManager;
class TCurve;

// Services of higher subsystems (message box, curve editor, missing-file dialog); the
// defaults show nothing, open no sheet and cancel the missing-file question.
class ICurveManagerHooks {
 public:
  virtual ~ICurveManagerHooks() = default;
  virtual void ShowMessage(const QString& Text, const QString& Caption, int32_t TimeOutMSec) {
    (void)Text, (void)Caption, (void)TimeOutMSec;
  }
  virtual bool EditorHasSheet(const QString& CurveName) { return (void)CurveName, false; }
  virtual void EditorOpenSheet(TCurve* Curve) { (void)Curve; }
  // The name the user chose for a missing curve file; empty when cancelled. SearchTheFile: a
  // namesake in the media search paths may answer (a curve that moved).
  virtual QString AskMissingFile(const QString& FileName, bool SearchTheFile) {
    return (void)FileName, (void)SearchTheFile, QString();
  }
};
// nullptr restores the defaults. The hooks object must outlive its use.
void SetCurveManagerHooks(ICurveManagerHooks* Hooks);
// The installed hooks (the defaults when none are).
ICurveManagerHooks& CurveManagerHooks();

constexpr int32_t CurveValueOne = 2147483647;
extern const QString CurveFileKennung;  // "ORV-Caldrix2-Curve-file"

class TCurve : public TDataFile {
 public:
  using TNotifyEvent = std::function<void(TCurve* Sender)>;

  TCurve(TGlobalCurveManager* AOwner, const QString& ACurveName);
  ~TCurve() override;

  int32_t CalcNumValues();
  int32_t GetValueAtPosition(int32_t APosition);
  void SetValueAtPosititon(int32_t APosition, int32_t Wert);
  double GetFaktorAtPosition(int32_t APosition);
  void SetFaktorAtPosititon(int32_t APosition, double Wert);
  double GetFaktorAtFaktorPos(double AFaktorPos);
  double GetSplineFaktorAtFaktorPos(double AFaktorPos);

  void BuildCosinus(int32_t FromPos, int32_t ToPos, int32_t FromVal, int32_t ToVal);
  void BuildLinear(int32_t FromPos, int32_t ToPos, int32_t FromVal, int32_t ToVal);
  void BuildSmooth(int32_t FromPos, int32_t ToPos, int32_t FromVal, int32_t ToVal);
  void BuildMirror(int32_t FromPos, int32_t ToPos);
  // Always false, as callers expect.
  bool CopyToFile(const QString& AFileName);

  QString CurveName() const { return GetDataFileName(); }
  bool IsReadOnly() const;
  int32_t NumValues() const { return FNumValues; }
  void SetOnNumValuesChanged(TNotifyEvent Event) { FNumValuesChanged = std::move(Event); }
  // Called from the destructor, once for each owner: a view that shows the curve lets go of it.
  void AddOnDestroying(const void* Owner, TNotifyEvent Event);
  void RemoveOnDestroying(const void* Owner);

  TNotifyEvent FNumValuesChanged;
  std::vector<std::pair<const void*, TNotifyEvent>> FDestroying;
  TQMTFileStream* DataStream = nullptr;
  QString Kennung;
  int32_t Version = -1;
  int32_t DataOffset = -1;
  int32_t DataSize = -1;
  int32_t FNumValues = -1;
};

class TGlobalCurveManager : public TDataFileList {
 public:
  TGlobalCurveManager();
  ~TGlobalCurveManager() override;

  bool IsMyFileType(const QString& AFileName) const override;
  // Finds, loads or creates the curve; nullptr for the empty name or a cancelled question.
  // SearchMoved false: a missing file is never answered by a namesake in the search paths, so
  // a curve about to be made lands where it is named (the importer's destination).
  TCurve* Get_Curve(const QString& ACurveName, bool SearchMoved = true);
  TCurve* GetCurve(int32_t Index) const;
  TCurve* Curve(int32_t Index) const { return GetCurve(Index); }
  int32_t CurveCount() const { return GetCount(); }

  bool InitializeNewCurves = true;
};
