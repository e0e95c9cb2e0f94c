#pragma once
// TCustomSubTracksSpurControl: the base of tracks whose height is split into sub-tracks, one
// row per command class (the class's SubTrackNr), with captions and groups in the header
// panel. TSubTrackSettings lays the rows out: visible rows share the client height by their
// height factors, fixed rows keep their height. The sub-track command classes themselves
// (TCustomSubTrackCommand, TCustomSubTrackFadeValuesCommand) live in their own units.
//
// GUI thread only.

#include "timeline/MehrSpur_Component_SpurControl.h"

#include <QString>
#include <QToolButton>

#include <cstdint>
#include <functional>
#include <vector>

class QToolButton;

struct TSubTrackData {
  TCustomCommandClass CommandClass = nullptr;
  QString Caption;
  QString Group;  // text of the caption before ':' (empty for pinned rows)
  bool Visible = true;
  bool PermanentlyVisible = false;  // pinned: never hidden with its group
  int32_t FixedHeight = 0;          // > 0: the row keeps this height
  double HeightFactor = 1.0;
  int32_t ChannelCount = 0;
  std::vector<QString> ChannelCaptions;
  // Computed by the layout: top and bottom pixel rows (Bottom one past the last row), -1 hidden.
  int32_t Top = -1;
  int32_t Bottom = -1;
};

class TSubTrackSettings {
 public:
  // Rows in the order of Classes: captions are the command names, groups the text before ':'
  // of consecutive non-pinned rows.
  void Initialize(const std::vector<TCustomCommandClass>& Classes);
  int32_t Count() const { return static_cast<int32_t>(FData.size()); }
  // nullptr outside 0..Count-1.
  TSubTrackData* GetSubtrackData(int32_t Nr);
  const TSubTrackData* GetSubtrackData(int32_t Nr) const;
  bool GetSubTrackVisible(int32_t Nr) const;
  int32_t GetSubTrackY(int32_t Nr) const;       // -1 when hidden or unknown
  int32_t GetSubTrackBottom(int32_t Nr) const;  // -1 when hidden or unknown
  int32_t GetSubTrackHeight(int32_t Nr) const;  // 0 when hidden or unknown
  int32_t VisibleCount() const;
  // The row under pixel row Y; -1 none.
  int32_t SubTrackAtY(int32_t Y) const;
  // The row of a command class (its CommandClass); -1 none.
  int32_t RowOfClass(TCustomCommandClass AClass) const;
  void SetSubTrackVisible(int32_t Nr, bool Value);
  void SetSubTrackPermanentlyVisible(int32_t Nr, bool Value);
  void SetSubTrackFixedHeight(int32_t Nr, int32_t Value);
  void SetSubTrackHeight(int32_t Nr, int32_t Value);
  void SetSubTrackHeightFactor(int32_t Nr, double Value);
  int32_t GetSubTrackGroupCount() const { return static_cast<int32_t>(FGroups.size()); }
  QString GetSubtrackGroup(int32_t Index) const;
  bool GetSubTrackGroupPermanentlyVisibleI(int32_t Index) const;
  bool GetSubTrackGroupVisibleI(int32_t Index) const;
  void SetSubTrackGroupVisible(const QString& Name, bool Value);
  void HideAllSubTracks();
  void ShowAllSubTracks();
  int32_t GetSubTrackChannelCount(int32_t Nr) const;
  void SetSubTrackChannelCount(int32_t Nr, int32_t Value);
  void SetSubTrackChannelCaption(int32_t Nr, int32_t Channel, const QString& Text);
  // Between BeginUpdate and EndUpdate the layout is not recomputed; EndUpdate(true) fits the
  // rows into the last height again.
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate(bool Fit);
  // Lays the visible rows out into Height pixels.
  void Layout(int32_t Height);

 private:
  std::vector<TSubTrackData> FData;
  std::vector<QString> FGroups;
  int32_t FUpdateCount = 0;
  int32_t FHeight = 0;
};

class TCustomSubTracksSpurControl : public TCustomSpurControl {
  Q_OBJECT
 public:
  static const TSpurControlClassInfo* StaticClass();
  TCustomSubTracksSpurControl(TMehrSpurControl* AMSControl, const TSpurControlClassInfo* AClass);

  // Recomputes the sub-track rows (Initialize: from UsedCommandClasses anew; Fit: into the
  // current client height).
  void Calculate_SubTrackSettings(bool Initialize, bool Fit);
  TSubTrackSettings FSubTrackSettings;
  bool GetSubTrackVisible(int32_t Index) const { return FSubTrackSettings.GetSubTrackVisible(Index); }
  // Shows all rows in the base.
  virtual void SubtrackArrangement_Dododize();
  // Rows of a command class (its SubTrackNr); CommandSubtrack_Top / _BottomEnhaced read them.
  int32_t SubTrackTopOfClass(TCustomCommandClass AClass) const;
  int32_t SubTrackBottomOfClass(TCustomCommandClass AClass) const;
  // The x of the caption column in the header panel.
  int32_t SubTrackInfoSectionXPos() const;

  // ---- steps a track type overrides ----
  // Creates a command of AClass at Position on Address, unless a command of the list covers
  // the position; selects it, sets its channel; with ChangeValues, InsertValuesMode 1 takes
  // the values at the locator and 2 those of the previous command. nullptr when none was made.
  // A track type that makes further commands along with it adds them to the lists.
  virtual TCustomCommand* CreateCommandAtPosition(
      TCustomCommandClass AClass, int32_t Address, int64_t Position, bool UndoMerken,
      bool FirstStepUndoMerken, bool AutoCreateAdditionalCommands, int32_t InsertValuesMode,
      bool ChangeValues, std::vector<TCustomCommand*>* ListOfCreatedCommands = nullptr,
      std::vector<TCustomCommand*>* ListOfCreatedCommandsAdditionalCommands = nullptr);
  // The insert of the edit modes: one command (SBM_Normal, single), or one per sub-track of
  // the same theme (group: BelongsToSubtrackTheme_ID of group mode 1; complete: every row),
  // grouped; under the store's exclusive lock, with the undo steps "lumaVISO-track: Create
  // command(s)" before and "... [behind]" after. InsertValuesMode ivEditor (3): the main
  // window's mode.
  virtual TCustomCommand* CreateSubtrackCommand(TCustomCommandClass AClass, int32_t Address, int64_t Start,
                                                bool UndoMerken, bool FirstStepUndoMerken,
                                                bool AutoCreateAdditionalCommands, int32_t InsertValuesMode,
                                                bool ChangeValues,
                                                std::vector<TCustomCommand*>* CreatedCommands = nullptr,
                                                std::vector<TCustomCommand*>* ExistingCommands = nullptr);
  virtual TCustomCommand* FindAnyCommandAtPos(const QPoint& P, int32_t PixelTolerance);
  // A press in one of the sub-track insert modes: creates the command of the row under the
  // pointer; false when the press is not such an insert.
  virtual bool InsertSubtrackCommands();
  // A command class with a row repaints only its row.
  void NeuZeichnen(int32_t X1, int32_t X2, TCustomCommandClass AClass = nullptr) override;

  // Sets the interpolation of a new fade-values command (from the previous command or the
  // main window's mode); the fade-values unit installs it, nullptr leaves commands as made.
  using TInitNewSubTrackCommand = void (*)(TCustomCommand* NewCommand, TCustomCommand* PrevCommand,
                                           TInsertValuesInterpolationMode Mode);
  static void SetInitNewSubTrackCommandHook(TInitNewSubTrackCommand Hook);

  void ArrangeHeaderSymbols() override;
  // The group buttons in the header's second row from Left on, within the captions' left column.
  void ArrangeGroupButtons(int32_t Left);
  // The header's texts end left of the rows' captions.
  int32_t HeaderTextRight() const override;
  // Below the header's rows of symbols and buttons.
  int32_t HeaderRowsBottom() const;
  void PaintHeaderPanel(QPainter* Graphics) override;
  void PaintTrackBackground(QPainter* Graphics, const QRect& ClipRect) override;
  int32_t PredefinedTrackHeight(int32_t Kind) const override;
  void WriteData(TSectionItemDatei& Datei, const QString& Section) override;
  void LoadData(TSectionItemDatei& Datei, const QString& Section) override;
  void SetSubTrackGroupVisible(const QString& Group, bool Value, bool AlsoOtherSelectedTracks);
  // The group buttons' double click and right click: every group, or only Group, shown.
  void ShowAllSubTrackGroups(bool AlsoOtherSelectedTracks);
  void ShowOnlySubTrackGroup(const QString& Group, bool AlsoOtherSelectedTracks);
  QRect CommandRect(TCustomCommand* ACommand) override;
  void Enable_Track(bool Value) override;
  void HeaderPanelMouseMove(QMouseEvent* Event) override;
  // The hint of the caption under the mouse: the handler may change Hint (command class and
  // address of the row given).
  std::function<void(TCustomSubTracksSpurControl* Sender, QString& Hint, TCustomCommandClass CommandClass,
                     int32_t Address)>
      EvHeaderPanel_SubtrackArea_GetHint;
  int32_t HoveredSubTrack() const { return FHoveredSubTrack; }
  // One checkable button per group in the header panel (click: show or hide the group).
  const std::vector<QToolButton*>& GroupButtons() const { return FGroupButtons; }
  // A track type gives a new group button its own caption and hint.
  virtual void GroupButtonCreated(QToolButton* /*Button*/, int32_t /*Index*/, const QString& /*Group*/) {}

 protected:
  void resizeEvent(QResizeEvent* Event) override;
  // The insert modes of sub-track tracks create a command in the row under the pointer.
  void mousePressEvent(QMouseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void RebuildGroupButtons();
  void UpdateGroupButtons();
  // Runs F on this track and, when asked, on the other selected tracks of the class, with the
  // timeline hidden while more than two tracks are selected.
  template <class F>
  void ForThisAndSelected(bool AlsoOtherSelectedTracks, F&& Fn);
  std::vector<QToolButton*> FGroupButtons;
  int32_t FHoveredSubTrack = -1;
};
