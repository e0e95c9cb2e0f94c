#pragma once
// Plain types of the command model's editing state: mouse modes, scan modes, drag actions,
// time-scaler modes and the search cursors of the command store. Kept apart from the store so
// that the command base and the containers can use them without including the store.

#include <cstdint>

class TCustomCommand;
class TCommandList;

// Mouse mode of the timeline and of a command being edited (values 0 to 37, in this order).
enum TMehrSpurmodus : int32_t {
  msmIdle,
  msmClickAction,
  msmMoveLocator,
  msmMoveAreaStart,
  msmMoveAreaStop,
  msmRectangleSelect,
  msmMoveStartZeit,
  msmMoveDauer,
  msmMoveCommand,
  msmScaleCommand,
  msmWRMovePlayFromPosition,
  msmWRMoveFadeIn,
  msmWRMoveFadeOut,
  msmWRMoveVolumeL,
  msmWRMoveVolumeR,
  msmWVMoveLPoints,
  msmWVMoveRPoints,
  msmPCMoveEndHelligkeitAndDauer,
  msmPCMoveEndHelligkeit,
  msmPTMoveSlideNr,
  msmPFMovePeriod,
  msmPFMoveFadeIn,
  msmPFMoveFadeOut,
  msmLumaVISOChangeValue,
  msmSubtrackShowUsedButHiddenSubTracks,
  msmLumaVISOObjectLoadObjectMovePreloadTime,
  msmLumaVISOObjectLoadObject_Adjust_FadeInArea,
  msmLumaVISOObjectLoadObject_Adjust_FadeOutArea,
  msmLumaVISOObjectLoadObject_Scale_FadeInArea_Start,
  msmLumaVISOObjectLoadObject_Scale_FadeInArea_End,
  msmLumaVISOObjectLoadObject_Scale_FadeoutArea_Start,
  msmLumaVISOObjectLoadObject_Scale_FadeoutArea_End,
  msmLumaVISOObjectLoadObject_Move_FadeInArea,
  msmLumaVISOObjectLoadObject_Move_FadeoutArea,
  msmLumaVISOObjectLoadObject_Move_StreamingMedia_PlayfromPosition,
  msmLumaVISOObjectLoadObject_Move_StreamingMedia_PlaytoPosition,
  msmLumaVISOObjectLoadObject_Move_StreamingMedia_Playbackrate,
  msmLumaVISOObjectLoadObject_Move_StreamingMedia_Volume,
};

// Which handles a mouse press may pick on a command.
enum TScanCommandMode : int32_t { ScanAllModi, ScanBaseModi, ScanExtendedmodi };

// Hint levels; a set of them is a bit mask of (1 << level).
enum TGetModeDescriptionLevel : int32_t { gmdlFirst, gmdlMiddle, gmdlLast };
using TGetModeDescriptionLevels = uint32_t;
constexpr TGetModeDescriptionLevels GmdlSet(TGetModeDescriptionLevel l) { return 1u << l; }
constexpr bool GmdlIn(TGetModeDescriptionLevels s, TGetModeDescriptionLevel l) {
  return (s & (1u << l)) != 0;
}

// What a drag does to one command in progress.
enum TCommandsInProgressAction : int32_t {
  cipaNull,
  cipaMoveCommand,
  cipaMoveStartZeit,
  cipaMoveDauer,
  cipaIsDropTarget,
};

enum TScalerMode : int32_t { smScaleAll, smMoveOutside, smIgnoreOutside };
enum TScalerAction : int32_t { saCheckSelected, saCheckCommandsInProgress, saScale };

// Cursor over all command lists of a store (keepers' order).
struct TCommandListSearchStruct {
  int32_t CommandListKeeper_Index = 0;
  int32_t CommandList_Index = 0;
  int32_t ThreadIndex = -1;
};

// Cursor over all commands of a store, list by list.
struct TCommandsSearchStruct {
  int32_t SearchedIndex = -1;
  int32_t SearchedCommandList_CommandIndex = 0;
  TCommandList* SearchedCommandList = nullptr;
  TCommandListSearchStruct SearchedCLSS;
  int32_t ThreadIndex = -1;
};

// One node of the parameter tree editor (zero-filled when allocated).
struct TVirtualTreeNodeData_Command_InTreeEditor {
  TCustomCommand* Command = nullptr;
  int32_t Level = 0;
  int32_t NodeNr = 0;
  int32_t ParameterArrayIndex = 0;
  int32_t ParameterIndex = 0;
  int32_t ParameterCount = 0;
};
