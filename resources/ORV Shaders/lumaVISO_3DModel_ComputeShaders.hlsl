// The vertex pass of 3D models: each thread poses one vertex of the model's 76-byte vertices
// (position, normal, tangent, bitangent, three uv pairs, material index) in the current vertex
// buffer; only the first twelve floats change. Skinned models weigh up to four bone poses,
// rigid ones take their node's pose. Poses are row-vector matrices (v' = v x M).

struct TModelPass {
  uint VertexCount;
  uint Pad0, Pad1, Pad2;
};
[[vk::push_constant]] ConstantBuffer<TModelPass> ModelPass;

struct TPose {
  row_major float4x4 M;
};

RWByteAddressBuffer Vertices : register(u0);
StructuredBuffer<TPose> Poses : register(t0);
StructuredBuffer<int4> PoseIndexes : register(t1);  // skinned: four bones; rigid: the node in x
StructuredBuffer<float4> Weights : register(t2);
StructuredBuffer<float4> Positions : register(t3);
StructuredBuffer<float4> Normals : register(t4);
StructuredBuffer<float4> Tangents : register(t5);
StructuredBuffer<float4> BiTangents : register(t6);

static const uint kVertexStride = 76;

void StorePosed(uint v, float4x4 M) {
  const float3 p = mul(float4(Positions[v].xyz, 1), M).xyz;
  // Directions go through the upper 3x3 and keep unit length.
  const float3x3 R = (float3x3)M;
  float3 n = mul(Normals[v].xyz, R), t = mul(Tangents[v].xyz, R), b = mul(BiTangents[v].xyz, R);
  n = dot(n, n) > 0 ? normalize(n) : n;
  t = dot(t, t) > 0 ? normalize(t) : t;
  b = dot(b, b) > 0 ? normalize(b) : b;
  const uint a = v * kVertexStride;
  Vertices.Store3(a, asuint(p));
  Vertices.Store3(a + 12, asuint(n));
  Vertices.Store3(a + 24, asuint(t));
  Vertices.Store3(a + 36, asuint(b));
}

[numthreads(64, 1, 1)]
void CS_3DModel_Skinning_NTB(uint3 Id : SV_DispatchThreadID) {
  const uint v = Id.x;
  if (v >= ModelPass.VertexCount) return;
  const float4 w = Weights[v];
  const int4 bone = PoseIndexes[v];
  const float total = w.x + w.y + w.z + w.w;
  // A vertex no bone moves keeps its bind pose.
  float4x4 M = float4x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  if (total > 0) M = Poses[bone.x].M * w.x + Poses[bone.y].M * w.y + Poses[bone.z].M * w.z + Poses[bone.w].M * w.w;
  StorePosed(v, M);
}

[numthreads(64, 1, 1)]
void CS_3DModel_NodeMeshing_NTB(uint3 Id : SV_DispatchThreadID) {
  const uint v = Id.x;
  if (v >= ModelPass.VertexCount) return;
  StorePosed(v, Poses[PoseIndexes[v].x].M);
}
