#pragma once
// What every warp or mask render record needs before its mesh: its two descriptor ranges on the
// renderer's master heaps and its per-frame vertex arrays.

#include <QString>

class TQMT_D3D_Renderer;
struct TQMT_MeshDataForCommandManager;

void PrepareRecordResources(TQMT_D3D_Renderer* R, TQMT_MeshDataForCommandManager& D, const QString& Name);
