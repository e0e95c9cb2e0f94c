// Resource barriers from the tracked states, root signatures and render states.
// Vulkan backend: a root signature becomes a pipeline layout whose first descriptor table is a
// push-descriptor set (written when the table is bound; a range is one binding at its table
// offset), later tables sets written per bind from the recording allocator's pools, root
// constants push constants and static samplers immutable samplers in a set of their own.
#include "render/core/QMT_D3D_Renderer.h"

#include "render/foundation/QMT_D3D_Renderer_CreationSteps.h"
#include "render/foundation/QMT_Renderer_Types_Formats.h"
#include "render/foundation/QMT_Renderer_UnitRoutines.h"

#include <spirv_cross/spirv_cross_c.h>

#include <cstring>
#include <string>

namespace {

// Visibilities other than vertex, pixel and geometry, hull and domain included, widen to all
// stages. A wider mask than the shader needs is still valid in Vulkan, while one that leaves out
// the reading stage is not.
VkShaderStageFlags StagesOf(D3D12_SHADER_VISIBILITY v) {
  switch (v) {
    case D3D12_SHADER_VISIBILITY_VERTEX:
      return VK_SHADER_STAGE_VERTEX_BIT;
    case D3D12_SHADER_VISIBILITY_PIXEL:
      return VK_SHADER_STAGE_FRAGMENT_BIT;
    case D3D12_SHADER_VISIBILITY_GEOMETRY:
      return VK_SHADER_STAGE_GEOMETRY_BIT;
    default:
      return VK_SHADER_STAGE_ALL;
  }
}

// SRV and UAV ranges are taken as images here. Ranges flagged as holding buffer views are sorted
// out by D3D12_Create_RootSignature before it calls this, and whatever is not SRV, UAV or CBV
// counts as a sampler range.
VkDescriptorType TypeOf(D3D12_DESCRIPTOR_RANGE_TYPE t) {
  switch (t) {
    case D3D12_DESCRIPTOR_RANGE_TYPE_SRV:
      return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
    case D3D12_DESCRIPTOR_RANGE_TYPE_UAV:
      return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
    case D3D12_DESCRIPTOR_RANGE_TYPE_CBV:
      return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    default:
      return VK_DESCRIPTOR_TYPE_SAMPLER;
  }
}

// The name of the first entry point of a SPIR-V module ("main" when there is none): shaderc keeps
// the HLSL function's name.
std::string EntryPointName(const std::vector<uint32_t>& Words) {
  // A SPIR-V module starts with five header words. After them each instruction's first word holds
  // its length in words in the upper half and its opcode in the lower half, so 0x0005000F is
  // opcode 15 with five words. The other walks over modules here read it the same way.
  for (size_t i = 5; i < Words.size();) {
    const uint32_t count = Words[i] >> 16, op = Words[i] & 0xFFFF;
    // A length of zero would keep the walk in place for good, and a length past the end would read
    // outside the vector, so a malformed module ends the search.
    if (count == 0 || i + count > Words.size()) break;
    // Opcode 15 is OpEntryPoint: execution model, function id, then the name from word 3 on. The
    // remaining words bound the search for the terminator. "main" with its zero byte fills two
    // words, so without interface ids the count is 5 and at most (5 - 3) * 4 = 8 bytes are looked
    // at.
    if (op == 15 && count > 3) {
      const char* text = reinterpret_cast<const char*>(&Words[i + 3]);
      return std::string(text, strnlen(text, (count - 3) * 4));
    }
    i += count;
  }
  return "main";
}

// The source language of OpSource (5: HLSL), 0 when none is recorded.
uint32_t SourceLanguage(const std::vector<uint32_t>& Words) {
  for (size_t i = 5; i < Words.size();) {
    const uint32_t count = Words[i] >> 16, op = Words[i] & 0xFFFF;
    if (count == 0 || i + count > Words.size()) break;
    // Opcode 3 is OpSource and its first operand is the language number. The first one found
    // decides, even if the module holds several.
    if (op == 3 && count > 1) return Words[i + 1];
    i += count;
  }
  return 0;
}

// The locations the entry point reads as inputs: Direct3D ignores input-layout elements a
// vertex shader does not read, Vulkan wants no attribute without its input.
std::vector<uint32_t> InputLocations(const std::vector<uint32_t>& Words) {
  // Gathers the Location decorations of all ids first, outputs among them, and filters them by the
  // input variables at the end. Decorations come before the variables in a module, so a
  // decoration's target is not yet known to be an input when it is met.
  std::vector<std::pair<uint32_t, uint32_t>> locations;  // id, location
  std::vector<uint32_t> inputs, out;
  for (size_t i = 5; i < Words.size();) {
    const uint32_t count = Words[i] >> 16, op = Words[i] & 0xFFFF;
    if (count == 0 || i + count > Words.size()) break;
    // OpDecorate (71) with decoration 30, Location: word 1 is the decorated id and word 3 the
    // location number.
    if (op == 71 && count >= 4 && Words[i + 2] == 30) locations.push_back({Words[i + 1], Words[i + 3]});
    // OpVariable (59): word 2 is the variable's id and word 3 its storage class, where 1 is Input.
    if (op == 59 && count >= 4 && Words[i + 3] == 1) inputs.push_back(Words[i + 2]);
    i += count;
  }
  // Built-in inputs such as the vertex index carry no Location, so they drop out here and ask for
  // no vertex attribute.
  for (const auto& [id, location] : locations)
    if (std::find(inputs.begin(), inputs.end(), id) != inputs.end()) out.push_back(location);
  return out;
}

// A point pipeline's last stage must write its point size, which Direct3D's shaders never do:
// the vertex code gets one that writes 1 at the start of its entry point (a PointSize member of
// an output block is written through it). Code that already has a PointSize variable is kept.
std::vector<uint32_t> WithPointSize(const std::vector<uint32_t>& W) {
  // Opcodes come first, then the BuiltIn decoration (11), the PointSize built-in (1) and the
  // Output storage class (3), all as the SPIR-V specification numbers them.
  constexpr uint32_t kEntryPoint = 15, kDecorate = 71, kMemberDecorate = 72, kTypeInt = 21, kTypeFloat = 22,
                     kTypePointer = 32, kConstant = 43, kVariable = 59, kFunction = 54, kLabel = 248, kStore = 62,
                     kAccessChain = 65, kLine = 8, kNoLine = 317, kBuiltIn = 11, kPointSize = 1, kOutput = 3;
  struct TOp {
    size_t At;
    uint32_t Count, Op;
  };
  // The module is indexed once so that the later passes can look ahead and compare neighbours
  // without decoding lengths again. At is the instruction's word position in W.
  std::vector<TOp> ops;
  for (size_t i = 5; i < W.size();) {
    const uint32_t count = W[i] >> 16, op = W[i] & 0xFFFF;
    if (count == 0 || i + count > W.size()) return W;
    ops.push_back({i, count, op});
    i += count;
  }
  // The header is copied and its id bound read further down, so all five words must be there.
  if (W.size() < 5) return W;
  uint32_t entry = 0, floatType = 0, intType = 0, block = 0, member = 0, blockVar = 0;
  for (const TOp& o : ops) {
    const uint32_t* w = &W[o.At];
    // Execution model 0 is Vertex. The first such entry point is the one that gets the write; a
    // module without one goes back unchanged.
    if (o.Op == kEntryPoint && o.Count > 3 && w[1] == 0 && !entry) entry = w[2];
    if (o.Op == kDecorate && o.Count >= 4 && w[2] == kBuiltIn && w[3] == kPointSize) return W;
    // The block case: word 1 is the struct type and word 2 the index of its PointSize member. The
    // variable of that type still has to be found, since the decoration names the type and not the
    // variable.
    if (o.Op == kMemberDecorate && o.Count >= 5 && w[3] == kBuiltIn && w[4] == kPointSize) block = w[1], member = w[2];
    // An existing 32-bit float type, and likewise the integer type below, has to be reused: SPIR-V
    // forbids a second declaration of the same scalar type. Pointer types are exempt, which is why
    // a new one can be declared without searching.
    if (o.Op == kTypeFloat && o.Count >= 3 && w[2] == 32) floatType = w[1];
    if (o.Op == kTypeInt && o.Count >= 4 && w[2] == 32) intType = w[1];
  }
  if (!entry) return W;
  // Goes from the struct type to the Output pointer type and on to the variable of that pointer
  // type. One pass is enough because a type is declared before it is used. If no variable is found
  // the code is kept as it is.
  if (block) {
    uint32_t pointer = 0;
    for (const TOp& o : ops) {
      const uint32_t* w = &W[o.At];
      if (o.Op == kTypePointer && o.Count >= 4 && w[2] == kOutput && w[3] == block) pointer = w[1];
      if (o.Op == kVariable && o.Count >= 4 && pointer && w[1] == pointer && w[3] == kOutput) blockVar = w[2];
    }
    if (!blockVar) return W;
  }
  // Word 3 of the header is the id bound, and all ids in use lie below it, so counting up from it
  // yields free ids. With a bound of 40, a float type present and no block, the pointer type gets
  // 40, the constant 41, the variable 42, and the new bound is 43.
  uint32_t bound = W[3];
  auto fresh = [&bound] { return bound++; };
  const bool newFloat = !floatType, newInt = block && !intType;
  if (newFloat) floatType = fresh();
  if (newInt) intType = fresh();
  // target has two roles: without a block it is the new output variable, with one it is the result
  // of the access chain that points at the existing member. index is needed in the block case
  // alone.
  const uint32_t pointer = fresh(), one = fresh(), index = block ? fresh() : 0, target = fresh();
  float unit = 1.0f;
  uint32_t unitBits;
  std::memcpy(&unitBits, &unit, 4);

  std::vector<uint32_t> out(W.begin(), W.begin() + 5);
  // Written after the last fresh() call, because the header's bound must lie above the new ids
  // too.
  out[3] = bound;
  // Appends one instruction: the list's first element is the opcode, and the list's length becomes
  // the word count. Storing with {62, target, one} therefore starts with 0x0003003E.
  auto put = [&out](std::initializer_list<uint32_t> Words) {
    out.push_back(uint32_t(Words.size()) << 16 | *Words.begin());
    out.insert(out.end(), Words.begin() + 1, Words.end());
  };
  bool decorated = false, declared = false, inEntry = false, labelled = false, stored = false;
  for (size_t k = 0; k < ops.size(); ++k) {
    const TOp& o = ops[k];
    // Opcodes 19 to 39 declare types and 41 to 46 constants. The first of these, or the first
    // variable, ends the module's annotations, and a decoration must stand before that point.
    const bool typeSection = (o.Op >= 19 && o.Op <= 39) || (o.Op >= 41 && o.Op <= 46) || o.Op == kVariable;
    if (!block && !decorated && typeSection) {
      put({kDecorate, target, kBuiltIn, kPointSize});
      decorated = true;
    }
    // Types, constants and global variables must all precede the first function, so the new ones
    // go right in front of it. By then the types being reused have been copied, and the new
    // pointer and constant can refer to them.
    if (!declared && o.Op == kFunction) {
      if (newFloat) put({kTypeFloat, floatType, 32});
      if (newInt) put({kTypeInt, intType, 32, 1});
      put({kTypePointer, pointer, kOutput, floatType});
      put({kConstant, floatType, one, unitBits});
      // A struct member is selected in an access chain by the id of a constant, not by a literal
      // number, so the member index needs a constant of its own.
      if (block) put({kConstant, intType, index, member});
      else put({kVariable, pointer, target, kOutput});
      declared = true;
    }
    const uint32_t* w = &W[o.At];
    // Word 2 of OpFunction is the function's id. Helper functions before or after the entry point
    // switch the flag off again, so the write lands in the entry point's body.
    if (o.Op == kFunction && o.Count >= 3) inEntry = w[2] == entry;
    if (inEntry && o.Op == kLabel) labelled = true;
    out.insert(out.end(), w, w + o.Count);
    // An entry point must list the output variables it uses. The new id goes at the end of the
    // instruction just copied, and its length, in the upper half of its first word, grows by one.
    // In the block case the variable being written is one the module already had.
    if (o.Op == kEntryPoint && w[2] == entry && !block) {
      out[out.size() - o.Count] += 1u << 16;
      out.push_back(target);
    }
    // After the first label and the function's variables.
    if (inEntry && labelled && !stored && (o.Op == kLabel || o.Op == kVariable || o.Op == kLine || o.Op == kNoLine)) {
      // Function variables must come first in the first block, so the write waits until the next
      // instruction is neither a variable nor a line marker. For label, variable, variable, load
      // it goes in between the second variable and the load.
      const uint32_t next = k + 1 < ops.size() ? ops[k + 1].Op : 0;
      if (next == kVariable || next == kLine || next == kNoLine) continue;
      if (block) {
        put({kAccessChain, pointer, target, blockVar, index});
        put({kStore, target, one});
      } else {
        put({kStore, target, one});
      }
      stored = true;
    }
  }
  // If no place for the write was found, the input is returned rather than a module with half of
  // the additions.
  return stored ? out : W;
}

// Takes Direct3D's blend factor numbers. Those not listed give ONE, among them 2, which is
// Direct3D's own number for one, and the 0 of a description left zeroed.
VkBlendFactor BlendFactorOf(uint32_t b) {
  switch (b) {
    case 1:
      return VK_BLEND_FACTOR_ZERO;
    case 3:
      return VK_BLEND_FACTOR_SRC_COLOR;
    case 4:
      return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
    case 5:
      return VK_BLEND_FACTOR_SRC_ALPHA;
    case 6:
      return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    case 7:
      return VK_BLEND_FACTOR_DST_ALPHA;
    case 8:
      return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
    case 9:
      return VK_BLEND_FACTOR_DST_COLOR;
    case 10:
      return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
    case 14:  // the list's blend factor
      return VK_BLEND_FACTOR_CONSTANT_COLOR;
    case 15:
      return VK_BLEND_FACTOR_ONE_MINUS_CONSTANT_COLOR;
    default:
      return VK_BLEND_FACTOR_ONE;
  }
}

// Takes Direct3D's operation numbers: 1 is add, and it shares the default with 0 and unknown
// values, so a zeroed description is still valid for Vulkan.
VkBlendOp BlendOpOf(uint32_t o) {
  switch (o) {
    case 2:
      return VK_BLEND_OP_SUBTRACT;
    case 3:
      return VK_BLEND_OP_REVERSE_SUBTRACT;
    case 4:
      return VK_BLEND_OP_MIN;
    case 5:
      return VK_BLEND_OP_MAX;
    default:
      return VK_BLEND_OP_ADD;
  }
}

VkCompareOp CompareOf(uint32_t f) {
  // Both interfaces list the comparisons in the same order, Direct3D from 1 and Vulkan from 0: 4
  // (less or equal) becomes 3, VK_COMPARE_OP_LESS_OR_EQUAL. Values outside 1 to 8, such as the 0
  // of an unset field, fall back to less or equal.
  return f >= 1 && f <= 8 ? VkCompareOp(f - 1) : VK_COMPARE_OP_LESS_OR_EQUAL;
}

// The stages of a graphics description, in pipeline order, with their (mapped) code.
struct TStageCode {
  VkShaderStageFlagBits Stage;
  // A pointer to member lets one loop fetch the bytecode of each stage from a description, as
  // D3D12_CreateRenderState does.
  const D3D12_SHADER_BYTECODE D3D12_GRAPHICS_PIPELINE_STATE_DESC::*Field;
};
// The position in this array is the stage index used for the Code and names arrays as well: 0
// vertex, 1 hull, 2 domain, 3 geometry, 4 pixel. CreateGraphicsPipeline tests Code[0] to Code[4]
// by these numbers, so reordering the entries means changing it too.
constexpr TStageCode kGraphicsStages[] = {
    {VK_SHADER_STAGE_VERTEX_BIT, &D3D12_GRAPHICS_PIPELINE_STATE_DESC::VS},
    {VK_SHADER_STAGE_TESSELLATION_CONTROL_BIT, &D3D12_GRAPHICS_PIPELINE_STATE_DESC::HS},
    {VK_SHADER_STAGE_TESSELLATION_EVALUATION_BIT, &D3D12_GRAPHICS_PIPELINE_STATE_DESC::DS},
    {VK_SHADER_STAGE_GEOMETRY_BIT, &D3D12_GRAPHICS_PIPELINE_STATE_DESC::GS},
    {VK_SHADER_STAGE_FRAGMENT_BIT, &D3D12_GRAPHICS_PIPELINE_STATE_DESC::PS},
};

// A pipeline for dynamic rendering into the description's targets; Code holds each stage's
// SPIR-V (empty: the stage is not used).
// Direct3D 12's logic operations (0 clear .. 15 or-inverted) as Vulkan numbers them.
VkLogicOp LogicOpOf(uint32_t Op) {
  // Vulkan numbers the operations in another order, so a cast as in CompareOf would not do:
  // Direct3D's 1 is set, while Vulkan's 1 is and.
  static constexpr VkLogicOp kVk[16] = {
      VK_LOGIC_OP_CLEAR,        VK_LOGIC_OP_SET,          VK_LOGIC_OP_COPY,         VK_LOGIC_OP_COPY_INVERTED,
      VK_LOGIC_OP_NO_OP,        VK_LOGIC_OP_INVERT,       VK_LOGIC_OP_AND,          VK_LOGIC_OP_NAND,
      VK_LOGIC_OP_OR,           VK_LOGIC_OP_NOR,          VK_LOGIC_OP_XOR,          VK_LOGIC_OP_EQUIVALENT,
      VK_LOGIC_OP_AND_REVERSE,  VK_LOGIC_OP_AND_INVERTED, VK_LOGIC_OP_OR_REVERSE,   VK_LOGIC_OP_OR_INVERTED};
  // A number past the table leaves the target's contents as they are.
  return Op < 16 ? kVk[Op] : VK_LOGIC_OP_NO_OP;
}

// Fills the Vulkan create structures from the description one after another and builds the
// pipeline in a single call at the end. The structures point at locals, which therefore have to
// live until that call. Out is set on success alone, and g.pRootSignature must not be null.
HRESULT CreateGraphicsPipeline(VkDevice vk, const TQMT_D3D12_VkDevice& Features, const D3D12_GRAPHICS_PIPELINE_STATE_DESC& g,
                               const std::vector<uint32_t> (&Code)[5], ID3D12PipelineState*& Out) {
  if (!vk) return E_NOINTERFACE;
  // Vertex and pixel code are required; the three stages between them are optional and are skipped
  // when empty.
  if (Code[0].empty() || Code[4].empty()) return E_INVALIDARG;
  // The record first, the modules in their list: every way out below leaves nothing behind.
  auto state = TQMT_ComPtr<ID3D12PipelineState>::Adopt(
      new ID3D12PipelineState(vk, VK_NULL_HANDLE, VK_PIPELINE_BIND_POINT_GRAPHICS));
  // The stage structures refer to the modules by handle, so the list stands at function scope and
  // outlasts the pipeline call.
  TQMT_VkShaderModules modules(vk);
  std::vector<VkPipelineShaderStageCreateInfo> stages;
  // pName points into these strings. They sit in a fixed array because a growing vector would move
  // them, and the pointers to short names stored inside the string object would then dangle.
  std::string names[5];
  // The point size is taken from the last stage before rasterization. With hull, domain or
  // geometry code present that is not the vertex stage, and the vertex code stays untouched.
  const bool vertexLast = Code[1].empty() && Code[2].empty() && Code[3].empty();
  const std::vector<uint32_t> vertex = g.PrimitiveTopologyType == 1 && vertexLast ? WithPointSize(Code[0]) : Code[0];
  for (size_t k = 0; k < 5; ++k) {
    if (Code[k].empty()) continue;
    const std::vector<uint32_t>& words = k == 0 ? vertex : Code[k];
    VkResult mr = VK_SUCCESS;
    const VkShaderModule m = modules.Add(words.data(), words.size() * 4, mr);
    DXCheckResult(mr, false, false,
                  QStringLiteral("TQMT_D3D_Renderer.CreateGraphicsPipeline.vkCreateShaderModule"));
    if (!m) return E_INVALIDARG;
    // The unpatched code serves as well here: WithPointSize adds to the end of the entry point's
    // interface list and leaves its name alone.
    names[k] = EntryPointName(Code[k]);
    VkPipelineShaderStageCreateInfo st{};
    st.sType = VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO;
    st.stage = kGraphicsStages[k].Stage;
    st.module = m;
    st.pName = names[k].c_str();
    stages.push_back(st);
  }
  std::vector<VkVertexInputAttributeDescription> attributes;
  // Elements whose location the vertex code does not read are dropped, so one input layout can
  // serve shaders that use different parts of it.
  const std::vector<uint32_t> read = InputLocations(Code[0]);
  for (const D3D12_INPUT_ELEMENT_DESC& e : g.InputLayout)
    if (std::find(read.begin(), read.end(), e.Location) != read.end())
      attributes.push_back({e.Location, e.InputSlot, DXGI_FormatToVulkan(e.Format), e.AlignedByteOffset});
  // One binding per slot the attributes use: slot 0 has the description's stride, a further slot
  // (the motion-vector pass's previous vertices) ends with its last element.
  std::vector<VkVertexInputBindingDescription> bindings;
  // A stride of zero, as for a shader that builds its vertices from the vertex index, gives no
  // binding for slot 0.
  if (g.VertexStride) bindings.push_back({0, g.VertexStride, VK_VERTEX_INPUT_RATE_VERTEX});
  for (const VkVertexInputAttributeDescription& a : attributes) {
    if (a.binding == 0) continue;
    // The stride counts all elements of the slot, even those the shader does not read, because
    // they still take up room in the buffer. With 12 bytes at offset 0 and 8 bytes at offset 12 it
    // is max(12, 20) = 20.
    uint32_t stride = 0;
    for (const D3D12_INPUT_ELEMENT_DESC& e : g.InputLayout)
      if (e.InputSlot == a.binding) stride = std::max(stride, e.AlignedByteOffset + DXGIFormatToBytesPerPixel(e.Format));
    // Several attributes may come from one slot, but Vulkan allows each binding number once, so a
    // slot that is already listed is not added again.
    auto same = [&](const VkVertexInputBindingDescription& b) { return b.binding == a.binding; };
    if (std::none_of(bindings.begin(), bindings.end(), same))
      bindings.push_back({a.binding, stride, VK_VERTEX_INPUT_RATE_VERTEX});
  }
  VkPipelineVertexInputStateCreateInfo vi{};
  vi.sType = VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO;
  vi.vertexBindingDescriptionCount = uint32_t(bindings.size());
  vi.pVertexBindingDescriptions = bindings.data();
  vi.vertexAttributeDescriptionCount = uint32_t(attributes.size());
  vi.pVertexAttributeDescriptions = attributes.data();
  VkPipelineInputAssemblyStateCreateInfo ia{};
  ia.sType = VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO;
  // Types other than 1 (point) and 2 (line) are drawn as triangles, and the strip flag applies to
  // lines too. The topology is also dynamic, but the value here still matters: it fixes the class,
  // point, line or triangle, that the dynamic one normally has to belong to.
  ia.topology =
      g.PrimitiveTopologyType == 1   ? VK_PRIMITIVE_TOPOLOGY_POINT_LIST
      : g.PrimitiveTopologyType == 2 ? (g.TriangleStrip ? VK_PRIMITIVE_TOPOLOGY_LINE_STRIP : VK_PRIMITIVE_TOPOLOGY_LINE_LIST)
                                     : (g.TriangleStrip ? VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP : VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST);
  VkPipelineViewportStateCreateInfo vp{};
  vp.sType = VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO;
  // The rectangles themselves are dynamic and their pointers stay null, yet the counts are still
  // read from here and must not be zero.
  vp.viewportCount = vp.scissorCount = 1;
  VkPipelineRasterizationStateCreateInfo rs{};
  rs.sType = VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO;
  // Wireframe needs the device's non-solid fill; without it the triangles stay filled.
  rs.polygonMode = g.RasterizerState.FillMode == 2 && Features.FillModeNonSolid ? VK_POLYGON_MODE_LINE : VK_POLYGON_MODE_FILL;
  // Direct3D numbers the modes 1 none, 2 front, 3 back. 1 and an unset 0 both cull nothing.
  rs.cullMode = g.RasterizerState.CullMode == 2   ? VK_CULL_MODE_FRONT_BIT
                : g.RasterizerState.CullMode == 3 ? VK_CULL_MODE_BACK_BIT
                                                  : VK_CULL_MODE_NONE;
  // Winding is judged in framebuffer coordinates, which the flipped viewport makes Direct3D's
  // screen: its rule carries over as it is.
  rs.frontFace = g.RasterizerState.FrontCounterClockwise ? VK_FRONT_FACE_COUNTER_CLOCKWISE : VK_FRONT_FACE_CLOCKWISE;
  // Line width is not among the dynamic states, so it has to be given here; 1.0 is the width that
  // needs no extra device feature.
  rs.lineWidth = 1.0f;
  VkPipelineMultisampleStateCreateInfo ms{};
  ms.sType = VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO;
  // Four samples or one: a count other than 4 gives a single-sampled pipeline. It has to agree
  // with the sample count of the targets being rendered to.
  ms.rasterizationSamples = g.SampleDesc.Count == 4 ? VK_SAMPLE_COUNT_4_BIT : VK_SAMPLE_COUNT_1_BIT;
  // The structure takes a pointer, so the mask needs a variable that lives until the pipeline is
  // created. One 32-bit word covers the sample counts used here.
  const VkSampleMask sampleMask = g.SampleMask;
  ms.pSampleMask = &sampleMask;
  ms.alphaToCoverageEnable = g.BlendState.AlphaToCoverageEnable ? VK_TRUE : VK_FALSE;
  VkPipelineDepthStencilStateCreateInfo ds{};
  ds.sType = VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO;
  // Two ways to ask for depth: the description's own DepthEnable is a shorthand for test and write
  // with less or equal, and otherwise the full DepthStencilState is translated. In both, depth
  // stays off without a depth format, since there is no attachment to test against.
  if (g.DepthEnable) {
    ds.depthTestEnable = ds.depthWriteEnable = g.DSVFormat ? VK_TRUE : VK_FALSE;
    ds.depthCompareOp = VK_COMPARE_OP_LESS_OR_EQUAL;
  } else {
    const D3D12_DEPTH_STENCIL_DESC& d = g.DepthStencilState;
    ds.depthTestEnable = d.DepthEnable && g.DSVFormat ? VK_TRUE : VK_FALSE;
    ds.depthWriteEnable = ds.depthTestEnable && d.DepthWriteMask ? VK_TRUE : VK_FALSE;
    ds.depthCompareOp = CompareOf(d.DepthFunc);
  }
  // Capped at eight, the number of render targets a Direct3D 12 description has room for, so that
  // the indexing of formats and blend descriptions below stays inside their arrays.
  std::vector<VkPipelineColorBlendAttachmentState> blends(std::min<uint32_t>(g.NumRenderTargets, 8));
  // Grows in step with blends: Vulkan wants the number of attachment formats and the number of
  // blend states to be equal.
  std::vector<VkFormat> formats;
  for (size_t i = 0; i < blends.size(); ++i) {
    VkPipelineColorBlendAttachmentState& b = blends[i];
    b = {};
    b.colorWriteMask = 0xF;
    // A BlendMode other than bmOpaque overrides the detailed blend description for all targets.
    // Colours are expected premultiplied by alpha: a source of 0.25 with alpha 0.5 over 0.8 gives
    // 0.25 + 0.8 * 0.5 = 0.65, while bmAdditive gives 0.25 + 0.8 = 1.05 before the target's format
    // limits it.
    if (g.BlendMode != bmOpaque) {
      b.blendEnable = VK_TRUE;
      b.srcColorBlendFactor = b.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
      b.dstColorBlendFactor = b.dstAlphaBlendFactor =
          g.BlendMode == bmAdditive ? VK_BLEND_FACTOR_ONE : VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
      b.colorBlendOp = b.alphaBlendOp = VK_BLEND_OP_ADD;
    } else {
      // Targets have their own entries just when the description asks for it and the device can do
      // it. Otherwise entry 0 serves all of them, because Vulkan requires identical blend states
      // without the independent-blend feature.
      const D3D12_RENDER_TARGET_BLEND_DESC& t =
          g.BlendState.RenderTarget[g.BlendState.IndependentBlendEnable && Features.IndependentBlend ? i : 0];
      b.blendEnable = t.BlendEnable ? VK_TRUE : VK_FALSE;
      b.srcColorBlendFactor = BlendFactorOf(t.SrcBlend);
      b.dstColorBlendFactor = BlendFactorOf(t.DestBlend);
      b.colorBlendOp = BlendOpOf(t.BlendOp);
      b.srcAlphaBlendFactor = BlendFactorOf(t.SrcBlendAlpha);
      b.dstAlphaBlendFactor = BlendFactorOf(t.DestBlendAlpha);
      b.alphaBlendOp = BlendOpOf(t.BlendOpAlpha);
      // The bits mean the same in both interfaces: 1 red, 2 green, 4 blue, 8 alpha.
      b.colorWriteMask = t.RenderTargetWriteMask & 0xF;
    }
    formats.push_back(DXGI_FormatToVulkan(g.RTVFormats[i]));
  }
  VkPipelineColorBlendStateCreateInfo cb{};
  cb.sType = VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO;
  cb.attachmentCount = uint32_t(blends.size());
  // Target 0's logic operation, only where no target blends (Direct3D allows none beside it).
  const D3D12_RENDER_TARGET_BLEND_DESC& t0 = g.BlendState.RenderTarget[0];
  // Looks at the translated states, so blending switched on through BlendMode counts as well as
  // that from the detailed description.
  const bool blending = std::any_of(blends.begin(), blends.end(), [](const auto& b) { return b.blendEnable; });
  if (t0.LogicOpEnable && !blending && g.BlendMode == bmOpaque && Features.LogicOp) {
    cb.logicOpEnable = VK_TRUE;
    cb.logicOp = LogicOpOf(t0.LogicOp);
  }
  cb.pAttachments = blends.data();
  // Viewport, scissor, blend factor and topology come from the list, as Direct3D 12 sets them.
  const VkDynamicState dyn[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
                                VK_DYNAMIC_STATE_BLEND_CONSTANTS, VK_DYNAMIC_STATE_PRIMITIVE_TOPOLOGY};
  VkPipelineDynamicStateCreateInfo dy{};
  dy.sType = VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO;
  dy.dynamicStateCount = uint32_t(std::size(dyn));
  dy.pDynamicStates = dyn;
  // Dynamic rendering has no render pass object, so the attachment formats are chained to the
  // create info instead. They must match the views bound when the pipeline is used.
  VkPipelineRenderingCreateInfo ri{};
  ri.sType = VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO;
  ri.colorAttachmentCount = uint32_t(formats.size());
  ri.pColorAttachmentFormats = formats.data();
  // VK_FORMAT_UNDEFINED tells Vulkan that the pipeline is used without a depth attachment.
  ri.depthAttachmentFormat = g.DSVFormat ? DXGI_FormatToVulkan(g.DSVFormat) : VK_FORMAT_UNDEFINED;
  VkGraphicsPipelineCreateInfo pci{};
  pci.sType = VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO;
  pci.pNext = &ri;
  pci.stageCount = uint32_t(stages.size());
  pci.pStages = stages.data();
  pci.pVertexInputState = &vi;
  pci.pInputAssemblyState = &ia;
  pci.pViewportState = &vp;
  pci.pRasterizationState = &rs;
  pci.pMultisampleState = &ms;
  pci.pDepthStencilState = &ds;
  pci.pColorBlendState = &cb;
  pci.pDynamicState = &dy;
  pci.layout = g.pRootSignature->Layout;
  const VkResult vr = QMT_CreationStep(
      [&] { return vkCreateGraphicsPipelines(vk, VK_NULL_HANDLE, 1, &pci, nullptr, &state->Pipeline); });
  if (vr != VK_SUCCESS) return VkResultToHRESULT(vr);
  Out = state.get();
  Out->AddRef();  // the caller's reference; the record's own goes with state
  return S_OK;
}

// HLSL compiled by shaderc keeps each register as its binding in the set of its space, so t0, s0
// and b0 all sit at binding 0 of set 0. The resources are moved onto the root signature's layout
// by register class and number: a table range's first register becomes its binding (an array
// register range binds as the range's array), b registers of root descriptors their binding in the
// pushed set, large root constants their set's binding 0, s registers the static samplers, and
// [[vk::push_constant]] blocks need root constants. SPIR-V of other sources is taken as it is. False (with the reason)
// when the root signature lacks a register the code uses.
bool MapOntoRootLayout(const D3D12_SHADER_BYTECODE& Code, const TQMT_D3D_Renderer::TVk_RootLayout* Layout,
                       std::vector<uint32_t>& Out, QString& Why) {
  // An empty Out together with a true result means that the stage has no code. The callers pass it
  // on as such, and CreateGraphicsPipeline then skips the stage or refuses the description.
  Out.clear();
  // 20 bytes are the five header words, the least a module can have, and SPIR-V comes in whole
  // words. Code outside these limits counts as absent, not as an error.
  if (!Code.pShaderBytecode || Code.BytecodeLength < 20 || Code.BytecodeLength % 4) return true;
  const auto* w = static_cast<const uint32_t*>(Code.pShaderBytecode);
  Out.assign(w, w + Code.BytecodeLength / 4);
  // This test comes before the one for the layout, so code from another source language passes
  // through even when the root signature has no recorded layout.
  if (SourceLanguage(Out) != 5) return true;
  if (!Layout) {
    Why = QStringLiteral("root signature without layout");
    return false;
  }
  spvc_context ctx = nullptr;
  if (spvc_context_create(&ctx) != SPVC_SUCCESS) {
    Why = QStringLiteral("SPIRV-Cross context failed");
    return false;
  }
  bool ok = true;
  spvc_parsed_ir ir = nullptr;
  spvc_compiler comp = nullptr;
  spvc_resources res = nullptr;
  // The steps build on each other, and the chain stops at the first that fails. No output language
  // is needed because the module is just inspected. The compiler takes over ir, and the context
  // owns all of these objects, so destroying it is the whole cleanup on each way out.
  if (spvc_context_parse_spirv(ctx, Out.data(), Out.size(), &ir) != SPVC_SUCCESS ||
      spvc_context_create_compiler(ctx, SPVC_BACKEND_NONE, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &comp) !=
          SPVC_SUCCESS ||
      spvc_compiler_create_shader_resources(comp, &res) != SPVC_SUCCESS) {
    // The error text belongs to the context and has to be copied before the context is destroyed.
    Why = QStringLiteral("SPIR-V not readable: ") + QString::fromUtf8(spvc_context_get_last_error_string(ctx));
    spvc_context_destroy(ctx);
    return false;
  }
  using TParam = TQMT_D3D_Renderer::TVk_RootParameter;
  // Overwrites the two decoration operands directly in Out, at the word offsets SPIRV-Cross
  // reports. Its own parsed copy keeps the original numbers, so moving one resource does not
  // disturb the lookup of the next. Both offsets are tested before either word is written.
  auto place = [&](SpvId id, uint32_t set, uint32_t binding) {
    spvc_bool found = 0;
    uint32_t offSet = 0, offBinding = 0;
    found = spvc_compiler_get_binary_offset_for_decoration(comp, id, SpvDecorationDescriptorSet, &offSet) &&
            spvc_compiler_get_binary_offset_for_decoration(comp, id, SpvDecorationBinding, &offBinding);
    if (!found || offSet >= Out.size() || offBinding >= Out.size()) return false;
    Out[offSet] = set;
    Out[offBinding] = binding;
    return true;
  };
  // Matches on a range's first register alone. For a table in set 1 whose range starts at t3 and
  // lies at offset 5, a shader's t3 in the same space moves from set 0, binding 3 to set 1,
  // binding 5.
  auto inTables = [&](D3D12_DESCRIPTOR_RANGE_TYPE type, uint32_t reg, uint32_t space, uint32_t& set,
                      uint32_t& binding) {
    for (const TParam& p : Layout->Parameters) {
      if (p.Type != D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE) continue;
      for (const TParam::TBinding& b : p.Bindings)
        if (b.RangeType == type && b.Space == space && b.BaseRegister == reg) {
          set = p.Set;
          binding = b.Offset;
          return true;
        }
    }
    return false;
  };
  // Root constants match just when they live in a uniform slice: as push constants they have no
  // set or binding to point at. A slice has no Bindings entry, and its buffer is at binding 0 of
  // its set.
  auto rootDescriptor = [&](D3D12_ROOT_PARAMETER_TYPE type, uint32_t reg, uint32_t space, uint32_t& set,
                            uint32_t& binding) {
    for (const TParam& p : Layout->Parameters)
      if (((p.Type == type && type != D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS) ||
           (type == D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS && p.Type == type && p.UniformSlice)) &&
          p.Register == reg && p.Space == space) {
        set = p.Set;
        binding = p.Bindings.empty() ? 0 : p.Bindings[0].Offset;
        return true;
      }
    return false;
  };
  // Pairs each SPIRV-Cross resource list with the register letter used in the refusal message. The
  // letter has no part in the lookup.
  struct TKind {
    spvc_resource_type Type;
    const char* Class;
  } kinds[] = {{SPVC_RESOURCE_TYPE_SEPARATE_IMAGE, "t"},  {SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, "t"},
               {SPVC_RESOURCE_TYPE_STORAGE_IMAGE, "u"},   {SPVC_RESOURCE_TYPE_STORAGE_BUFFER, "t/u"},
               {SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, "b"},  {SPVC_RESOURCE_TYPE_SEPARATE_SAMPLERS, "s"}};
  for (const TKind& k : kinds) {
    const spvc_reflected_resource* list = nullptr;
    size_t count = 0;
    spvc_resources_get_resource_list_for_type(res, k.Type, &list, &count);
    // Testing ok here stops at the first register that cannot be placed, so Why names that one and
    // is not overwritten by a later failure.
    for (size_t i = 0; ok && i < count; ++i) {
      const SpvId id = list[i].id;
      const uint32_t reg = spvc_compiler_get_decoration(comp, id, SpvDecorationBinding);
      const uint32_t space = spvc_compiler_get_decoration(comp, id, SpvDecorationDescriptorSet);
      uint32_t set = 0, binding = 0;
      bool found = false;
      switch (k.Type) {
        case SPVC_RESOURCE_TYPE_SEPARATE_IMAGE:
        case SPVC_RESOURCE_TYPE_SAMPLED_IMAGE:
          found = inTables(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, reg, space, set, binding);
          break;
        case SPVC_RESOURCE_TYPE_STORAGE_IMAGE:
          found = inTables(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, reg, space, set, binding);
          break;
        case SPVC_RESOURCE_TYPE_STORAGE_BUFFER: {
          // t and u registers both become storage buffers: the read-only ones (every member
          // NonWritable) are looked up as t registers first, the others as u registers, so a
          // u0 beside a t0 gets its own binding.
          bool readOnly = spvc_compiler_has_decoration(comp, id, SpvDecorationNonWritable);
          if (!readOnly) {
            // For structured and byte-address buffers the NonWritable mark may sit on the members
            // of the struct type and not on the variable, so the type's members are checked. A
            // type without members counts as writable.
            const spvc_type t = spvc_compiler_get_type_handle(comp, list[i].base_type_id);
            const unsigned members = t ? spvc_type_get_num_member_types(t) : 0;
            readOnly = members > 0;
            for (unsigned m = 0; m < members && readOnly; ++m)
              readOnly = spvc_compiler_has_member_decoration(comp, list[i].base_type_id, m, SpvDecorationNonWritable);
          }
          const D3D12_DESCRIPTOR_RANGE_TYPE first = readOnly ? D3D12_DESCRIPTOR_RANGE_TYPE_SRV : D3D12_DESCRIPTOR_RANGE_TYPE_UAV;
          const D3D12_DESCRIPTOR_RANGE_TYPE second = readOnly ? D3D12_DESCRIPTOR_RANGE_TYPE_UAV : D3D12_DESCRIPTOR_RANGE_TYPE_SRV;
          const D3D12_ROOT_PARAMETER_TYPE firstRoot = readOnly ? D3D12_ROOT_PARAMETER_TYPE_SRV : D3D12_ROOT_PARAMETER_TYPE_UAV;
          const D3D12_ROOT_PARAMETER_TYPE secondRoot = readOnly ? D3D12_ROOT_PARAMETER_TYPE_UAV : D3D12_ROOT_PARAMETER_TYPE_SRV;
          // The first lookup that succeeds fills set and binding, and the rest are skipped. Tables
          // are tried in both register classes before root descriptors, so a table entry wins over
          // a root descriptor with the same register.
          found = inTables(first, reg, space, set, binding) || inTables(second, reg, space, set, binding) ||
                  rootDescriptor(firstRoot, reg, space, set, binding) ||
                  rootDescriptor(secondRoot, reg, space, set, binding);
          break;
        }
        case SPVC_RESOURCE_TYPE_UNIFORM_BUFFER:
          // b registers can come from three places, tried in this order: a constant-buffer range
          // in a table, a root descriptor, and root constants that were too large for push
          // constants.
          found = inTables(D3D12_DESCRIPTOR_RANGE_TYPE_CBV, reg, space, set, binding) ||
                  rootDescriptor(D3D12_ROOT_PARAMETER_TYPE_CBV, reg, space, set, binding) ||
                  rootDescriptor(D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS, reg, space, set, binding);
          break;
        default:
          found = inTables(D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER, reg, space, set, binding);
          if (!found && !Layout->StaticSamplers.empty()) {
            // Static samplers keep their register as binding in the sampler set.
            found = true;
            set = Layout->SamplerSetIndex;
            binding = reg;
          }
          break;
      }
      // A resource whose decorations cannot be located in the binary is refused with the same
      // message as one without a matching register.
      if (!found || !place(id, set, binding)) {
        Why = QStringLiteral("register %1%2 (space %3) of \"%4\" is not in the root signature")
                  .arg(QLatin1String(k.Class))
                  .arg(reg)
                  .arg(space)
                  .arg(QString::fromUtf8(list[i].name));
        ok = false;
      }
    }
  }
  if (ok) {
    const spvc_reflected_resource* list = nullptr;
    size_t count = 0;
    spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_PUSH_CONSTANT, &list, &count);
    // Push constants have neither set nor binding, so nothing is rewritten. What counts is that at
    // least one parameter really is a push-constant range: constants moved to a uniform slice, or
    // of size zero, do not qualify.
    const bool havePush = std::any_of(Layout->Parameters.begin(), Layout->Parameters.end(), [](const TParam& p) {
      return p.Type == D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS && !p.UniformSlice && p.PushSize > 0;
    });
    if (count > 0 && !havePush) {
      Why = QStringLiteral("push-constant block \"%1\" without root constants").arg(QString::fromUtf8(list[0].name));
      ok = false;
    }
  }
  spvc_context_destroy(ctx);
  return ok;
}

}  // namespace

// ---------------------------------------------------------------- barriers

HRESULT TQMT_D3D_Renderer::D3D12_ResourceBarrier(TQMT_D3D12_Renderer_CommandList* CommandList,
                                                 TQMT_Renderer_D3D12_Resource* Resource,
                                                 D3D12_RESOURCE_STATES, D3D12_RESOURCE_STATES StateAfter,
                                                 bool Force) {
  if (!CommandList || !CommandList->CommandList || !Resource || !Resource->GPUResource) return E_NOINTERFACE;
  // The tracked state decides, not the unnamed before-state argument. S_FALSE tells the caller
  // that nothing was recorded; Force asks for a barrier even if the state stays the same.
  if (StateAfter == Resource->GPUResource_State && !Force) return S_FALSE;
  try {
    VkImageMemoryBarrier2 image{};
    VkBufferMemoryBarrier2 buffer{};
    const D3D12_RESOURCE_STATES before = Resource->GPUResource_State;
    // A refused transition (an impossible state) is logged by the wrapper and changes nothing.
    if (!Resource->TransitionTo(StateAfter, CommandList, &image, &buffer)) {
      Resource->GPUResource_State = before;
      return E_UNEXPECTED;
    }
    // A resource is either an image or a buffer, and exactly one of the two pointers is passed.
    // The other structure stays zeroed and must not reach the command list.
    CommandList->CommandList->ResourceBarrier(Resource->GPUResource->Image ? &image : nullptr,
                                              Resource->GPUResource->Image ? nullptr : &buffer);
    return S_OK;
  } catch (const std::exception& e) {
    RendererLog(CommandList->DebugName_CmdList + QStringLiteral(".D3D12_ResourceBarrier(") +
                Resource->DebugName_GPU + QStringLiteral(") exception: ") + QString::fromUtf8(e.what()));
    return E_UNEXPECTED;
  }
}

// Moves many resources to one state with a single barrier command, which spares the GPU a separate
// wait for each. Resources already in that state are skipped, and the unnamed last argument does
// not change this.
HRESULT TQMT_D3D_Renderer::D3D12_ResourceBarrier(TQMT_D3D12_Renderer_CommandList* CommandList, int32_t Count,
                                                 TQMT_Renderer_D3D12_Resource* const* Resources,
                                                 D3D12_RESOURCE_STATES StateBefore,
                                                 D3D12_RESOURCE_STATES StateAfter, bool) {
  // The first entry must be usable because the exception message names it. The others are tested
  // one by one in the loop, where a null entry is passed over.
  if (!CommandList || !CommandList->CommandList || Count <= 0 || !Resources || !Resources[0] ||
      !Resources[0]->GPUResource)
    return E_NOINTERFACE;
  std::vector<VkImageMemoryBarrier2> images;
  std::vector<VkBufferMemoryBarrier2> buffers;
  bool unexpectedBefore = false;
  int32_t added = 0;
  try {
    for (int32_t i = 0; i < Count; ++i) {
      TQMT_Renderer_D3D12_Resource* r = Resources[i];
      if (!r || !r->GPUResource || r->GPUResource_State == StateAfter) continue;
      VkImageMemoryBarrier2 image{};
      VkBufferMemoryBarrier2 buffer{};
      const D3D12_RESOURCE_STATES before = r->GPUResource_State;
      if (!r->TransitionTo(StateAfter, CommandList, &image, &buffer)) continue;
      // Compares the tracked state with the one the caller assumed. A mismatch does not stop the
      // barrier; it just selects the error code if an exception follows.
      unexpectedBefore |= before != StateBefore;
      if (r->GPUResource->Image)
        images.push_back(image);
      else
        buffers.push_back(buffer);
      ++added;
    }
    // If nothing had to change, no command is recorded and the call still succeeds.
    if (!images.empty() || !buffers.empty()) {
      VkDependencyInfo dep{};
      dep.sType = VK_STRUCTURE_TYPE_DEPENDENCY_INFO;
      dep.imageMemoryBarrierCount = uint32_t(images.size());
      dep.pImageMemoryBarriers = images.data();
      dep.bufferMemoryBarrierCount = uint32_t(buffers.size());
      dep.pBufferMemoryBarriers = buffers.data();
      vkCmdPipelineBarrier2(CommandList->CommandList->TransferBuffer(), &dep);
    }
    return S_OK;
  } catch (const std::exception& e) {
    RendererLog(CommandList->DebugName_CmdList + QStringLiteral(".D3D12_ResourceBarrier(%1, ").arg(added) +
                Resources[0]->DebugName_GPU + QStringLiteral(") exception: ") + QString::fromUtf8(e.what()));
    return unexpectedBefore ? E_UNEXPECTED : E_NOINTERFACE;
  }
}

// ---------------------------------------------------------------- root signatures

void TQMT_D3D_Renderer::FitPushDescriptorLimit(std::vector<VkDescriptorSetLayoutBinding>& Bindings,
                                               std::vector<TVk_RootParameter::TBinding>& Table, uint32_t Limit) {
  // The Direct3D offsets stay (they are the binding numbers); the largest ranges give up their
  // last descriptors until the pushed set fits the device's limit.
  auto total = [&] {
    uint32_t n = 0;
    for (const auto& b : Bindings) n += b.descriptorCount;
    return n;
  };
  // Each round cuts the largest range by the excess but leaves it one descriptor. With counts 10
  // and 30 and a limit of 5 the excess is 35: 30 drops to 1, then the remaining excess of 6 takes
  // 10 down to 4, and 4 + 1 fits.
  while (total() > Limit) {
    auto it = std::max_element(Bindings.begin(), Bindings.end(), [](const auto& a, const auto& b) {
      return a.descriptorCount < b.descriptorCount;
    });
    // Once the largest range is down to one descriptor nothing is left to give up, and without
    // this exit the loop would not end.
    if (it == Bindings.end() || it->descriptorCount <= 1) break;
    it->descriptorCount -= std::min(it->descriptorCount - 1, total() - Limit);
    // Table is addressed by the position in Bindings, so the two vectors must hold the same ranges
    // in the same order. D3D12_Create_RootSignature adds to both in one step for that reason.
    Table[size_t(it - Bindings.begin())].Count = it->descriptorCount;
  }
}

// Builds the storage for root constants that do not fit the push-constant limit: one mapped buffer
// cut into equal slots and one descriptor set over it. The slot is selected by a dynamic offset at
// bind time, so the set is written once, here.
std::shared_ptr<TQMT_D3D_Renderer::TVk_UniformSlices> TQMT_D3D_Renderer::Vk_CreateUniformSlices(
    VkDevice Device, VkDescriptorSetLayout SetLayout, uint32_t Size, const QString& DebugName) {
  auto s = std::make_shared<TVk_UniformSlices>();
  // Device is set before anything is created because the destructor does nothing without it. Each
  // handle is stored in s as soon as it exists, so an early way out still frees what was made.
  s->Device = Device;
  VkPhysicalDeviceProperties props{};
  vkGetPhysicalDeviceProperties(FD3D12_Device->PhysicalDevice, &props);
  // Dynamic offsets must be multiples of the device's alignment, so the slot size is rounded up to
  // it: 300 bytes with an alignment of 256 become 512, and 200 become 256.
  const VkDeviceSize align = std::max<VkDeviceSize>(props.limits.minUniformBufferOffsetAlignment, 16);
  s->SlotSize = uint32_t((Size + align - 1) / align * align);
  VkBufferCreateInfo bci{};
  bci.sType = VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO;
  bci.size = VkDeviceSize(s->SlotSize) * s->Slots;
  bci.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
  const QString where = QStringLiteral("D3D12.CreateRootSignature(") + DebugName + QStringLiteral(").UniformSlices");
  DXCheckResult(vkCreateBuffer(Device, &bci, nullptr, &s->Buffer), false, true, where);
  VkMemoryRequirements req{};
  vkGetBufferMemoryRequirements(Device, s->Buffer, &req);
  // Coherent memory makes writes through the mapped pointer visible to the device without an
  // explicit flush.
  const VkMemoryPropertyFlags want = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
  // UINT32_MAX marks that no memory type fitted. It is turned into an error code below, in place
  // of the allocation, so it is not used as a type index.
  uint32_t type = UINT32_MAX;
  for (uint32_t i = 0; i < FD3D12_Device->MemoryProperties.memoryTypeCount; ++i)
    if ((req.memoryTypeBits & (1u << i)) &&
        (FD3D12_Device->MemoryProperties.memoryTypes[i].propertyFlags & want) == want) {
      type = i;
      break;
    }
  VkMemoryAllocateInfo mai{};
  mai.sType = VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO;
  mai.allocationSize = req.size;
  mai.memoryTypeIndex = type;
  DXCheckResult(type == UINT32_MAX ? VK_ERROR_FEATURE_NOT_PRESENT : vkAllocateMemory(Device, &mai, nullptr, &s->Memory),
                false, true, where);
  vkBindBufferMemory(Device, s->Buffer, s->Memory, 0);
  // The mapping is kept for the life of the object. Freeing the memory ends it, which is why the
  // destructor has no unmap.
  DXCheckResult(vkMapMemory(Device, s->Memory, 0, VK_WHOLE_SIZE, 0, &s->Mapped), false, true, where);
  const VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, 1};
  VkDescriptorPoolCreateInfo dpi{};
  dpi.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
  dpi.maxSets = 1;
  dpi.poolSizeCount = 1;
  dpi.pPoolSizes = &size;
  DXCheckResult(vkCreateDescriptorPool(Device, &dpi, nullptr, &s->Pool), false, true, where);
  VkDescriptorSetAllocateInfo ai{};
  ai.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
  ai.descriptorPool = s->Pool;
  ai.descriptorSetCount = 1;
  ai.pSetLayouts = &SetLayout;
  DXCheckResult(vkAllocateDescriptorSets(Device, &ai, &s->Set), false, true, where);
  // The range is one slot, not the whole buffer. The dynamic offset is added to it at bind time,
  // so slot 3 of 256-byte slots is reached with an offset of 768.
  const VkDescriptorBufferInfo bi{s->Buffer, 0, s->SlotSize};
  VkWriteDescriptorSet w{};
  w.sType = VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET;
  w.dstSet = s->Set;
  w.descriptorCount = 1;
  w.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
  w.pBufferInfo = &bi;
  vkUpdateDescriptorSets(Device, 1, &w, 0, nullptr);
  return s;
}

// Destroying the pool also frees the set allocated from it, and the buffer goes before the memory
// it is bound to. The device must have finished all work that uses them.
TQMT_D3D_Renderer::TVk_UniformSlices::~TVk_UniformSlices() {
  if (!Device) return;
  if (Pool) vkDestroyDescriptorPool(Device, Pool, nullptr);
  if (Buffer) vkDestroyBuffer(Device, Buffer, nullptr);
  if (Memory) vkFreeMemory(Device, Memory, nullptr);
}

// Frees what the layout holds itself and clears the handles, so calling it again, or on an emptied
// layout, does nothing. The SetLayout handles in Parameters are just copies and are left alone.
void TQMT_D3D_Renderer::TVk_RootLayout::Destroy(VkDevice Device) {
  // Gives up this layout's share of the slices; the buffer goes when the last shared pointer to it
  // does.
  for (TVk_RootParameter& p : Parameters) p.Slice.reset();
  if (SamplerPool) vkDestroyDescriptorPool(Device, SamplerPool, nullptr);
  for (VkSampler s : StaticSamplers) vkDestroySampler(Device, s, nullptr);
  SamplerPool = VK_NULL_HANDLE;
  SamplerSet = VK_NULL_HANDLE;
  StaticSamplers.clear();
}

// Returns null for a root signature that was not registered by D3D12_Create_RootSignature. The
// lock covers the lookup alone: the pointer leads into the map and must not be used after its
// entry has been removed.
const TQMT_D3D_Renderer::TVk_RootLayout* TQMT_D3D_Renderer::Vk_RootLayout(
    const ID3D12RootSignature* RootSignature) {
  std::scoped_lock lock(FVk_RootLayouts_CS);
  auto it = FVk_RootLayouts.find(RootSignature);
  return it == FVk_RootLayouts.end() ? nullptr : &it->second;
}

// Works in two halves: first the parameters are turned into plain descriptions of sets, bindings
// and push ranges, then the Vulkan objects are made from them. Until the end the locals setLayouts
// and layout own the new handles, so the code after the try block can free them when a step fails.
HRESULT TQMT_D3D_Renderer::D3D12_Create_RootSignature(
    const QString& DebugName, TQMT_Renderer_D3D12_RootSignature& RootSignature,
    const std::vector<D3D12_DESCRIPTOR_RANGE1>& DescriptorRanges,
    const std::vector<D3D12_ROOT_PARAMETER1>& RootParameters,
    const std::vector<D3D12_STATIC_SAMPLER_DESC>& StaticSamplers, uint32_t Flags) {
  // A root signature that already exists is kept, whatever the arguments say.
  if (RootSignature.RootSignature) return S_OK;
  HRESULT hr = E_FAIL;
  const VkDevice vk = FD3D12_Device ? FD3D12_Device->Device : VK_NULL_HANDLE;
  std::vector<VkDescriptorSetLayout> setLayouts;
  TVk_RootLayout layout;
  try {
    RootSignature.DebugName = DebugName;
    // A copy, because the range pointers inside the table parameters are rewritten below.
    std::vector<D3D12_ROOT_PARAMETER1> params = RootParameters;
    std::vector<VkPushConstantRange> pushRanges;
    std::vector<std::vector<VkDescriptorSetLayoutBinding>> sets;
    uint32_t pushOffset = 0;
    // The ranges of all tables lie one after another in DescriptorRanges, and p runs on from table
    // to table. With tables of two and one ranges, the first uses entries 0 and 1 and the second
    // entry 2.
    size_t p = 0;
    int32_t pushedSet = -1;
    // 128 bytes is the least that Vulkan guarantees, used here when there is no device to ask.
    const uint32_t maxPushConstants = FD3D12_Device ? FD3D12_Device->MaxPushConstantsSize : 128;
    // The root descriptors take their places in the pushed set first.
    std::vector<std::pair<size_t, VkDescriptorSetLayoutBinding>> rootDescriptors;
    const uint32_t rootDescriptorCount = uint32_t(std::count_if(params.begin(), params.end(), [](const D3D12_ROOT_PARAMETER1& q) {
      return q.ParameterType == D3D12_ROOT_PARAMETER_TYPE_CBV || q.ParameterType == D3D12_ROOT_PARAMETER_TYPE_SRV ||
             q.ParameterType == D3D12_ROOT_PARAMETER_TYPE_UAV;
    }));
    // Root descriptors share the pushed set with the first table, so their number comes off the
    // limit before the table is fitted: with a limit of 32 and two root descriptors the table may
    // use 30. The cap of 31 leaves the table at least one when the limit is 32.
    const uint32_t maxPushDescriptors =
        (FD3D12_Device ? FD3D12_Device->MaxPushDescriptors : 32) - std::min<uint32_t>(rootDescriptorCount, 31);
    for (D3D12_ROOT_PARAMETER1& param : params) {
      TVk_RootParameter lp;
      lp.Type = param.ParameterType;
      if (param.ParameterType == D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE) {
        param.DescriptorTable.pDescriptorRanges =
            p < DescriptorRanges.size() ? &DescriptorRanges[p] : nullptr;
        // Counts descriptors, not ranges. Three SRVs followed by two UAVs get the bindings 0 and
        // 3, and a further range would get 5, so a binding number is also the descriptor's place
        // in the table.
        int32_t offset = 0;
        std::vector<VkDescriptorSetLayoutBinding> bindings;
        for (uint32_t k = 0; k < param.DescriptorTable.NumDescriptorRanges; ++k, ++p) {
          if (p >= DescriptorRanges.size()) break;
          const D3D12_DESCRIPTOR_RANGE1& range = DescriptorRanges[p];
          // An empty range takes up no table space and gets no binding, but p still moves past it.
          if (range.NumDescriptors == 0) continue;
          // Recorded with the full descriptor count. A later cut by FitPushDescriptorLimit changes
          // the binding and the layout's table, not this list.
          RootSignature.Offsets.push_back(
              {range.RangeType, range.NumDescriptors, range.BaseShaderRegister, range.RegisterSpace, offset});
          VkDescriptorSetLayoutBinding b{};
          b.binding = uint32_t(offset);
          // A Vulkan binding has one descriptor type, while a Direct3D SRV or UAV range does not
          // say whether it holds textures or buffers. The flag settles it for the whole range, so
          // buffers and textures need separate ranges.
          b.descriptorType = (range.Flags & QMT_DESCRIPTOR_RANGE_FLAG_BUFFER_VIEWS) &&
                                     range.RangeType != D3D12_DESCRIPTOR_RANGE_TYPE_SAMPLER
                                 ? (range.RangeType == D3D12_DESCRIPTOR_RANGE_TYPE_CBV ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER
                                                                                       : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER)
                                 : TypeOf(range.RangeType);
          b.descriptorCount = range.NumDescriptors;
          b.stageFlags = StagesOf(param.ShaderVisibility);
          bindings.push_back(b);
          lp.Bindings.push_back({b.descriptorType, uint32_t(offset), range.NumDescriptors, range.RangeType,
                                 range.BaseShaderRegister, range.RegisterSpace});
          offset += int32_t(range.NumDescriptors);
        }
        // Taken before the set is appended, so it is the set's own index. The set layouts are
        // created in the same order later, which keeps the number valid for the pipeline layout.
        lp.Set = uint32_t(sets.size());
        // The first table becomes the pushed one, since a pipeline layout may have just one such
        // set. Later tables are ordinary sets and are not cut to the push limit.
        lp.Pushed = pushedSet < 0;
        if (lp.Pushed) {
          pushedSet = int32_t(lp.Set);
          FitPushDescriptorLimit(bindings, lp.Bindings, maxPushDescriptors);
        }
        sets.push_back(std::move(bindings));
      } else if (param.ParameterType == D3D12_ROOT_PARAMETER_TYPE_32BIT_CONSTANTS) {
        lp.Register = param.Constants.ShaderRegister;
        lp.Space = param.Constants.RegisterSpace;
        lp.PushSize = param.Constants.Num32BitValues * 4;
        // Constants are packed in parameter order. With a limit of 128 bytes, 16 values take bytes
        // 0 to 63, 20 more would end at 144 and go to a slice, and a following parameter of 8
        // values still fits at offset 64, because a slice does not advance pushOffset.
        if (pushOffset + lp.PushSize <= maxPushConstants) {
          lp.PushOffset = pushOffset;
          // Vulkan does not accept a push-constant range of size zero.
          if (lp.PushSize) pushRanges.push_back({VK_SHADER_STAGE_ALL, pushOffset, lp.PushSize});
          pushOffset += lp.PushSize;
        } else {
          // Beyond the push-constant limit the constants go in a per-draw slice of a uniform
          // buffer: a set of its own with one dynamic uniform buffer at binding 0.
          lp.UniformSlice = true;
          lp.Set = uint32_t(sets.size());
          VkDescriptorSetLayoutBinding b{};
          b.binding = 0;
          b.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
          b.descriptorCount = 1;
          b.stageFlags = VK_SHADER_STAGE_ALL;
          sets.push_back({b});
        }
      } else {
        // A root descriptor: one pushed buffer, placed in the pushed set once it is known.
        lp.Register = param.Descriptor.ShaderRegister;
        lp.Space = param.Descriptor.RegisterSpace;
        lp.Pushed = true;
        VkDescriptorSetLayoutBinding b{};
        b.descriptorType = param.ParameterType == D3D12_ROOT_PARAMETER_TYPE_CBV ? VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER
                                                                                : VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
        b.descriptorCount = 1;
        b.stageFlags = StagesOf(param.ShaderVisibility);
        // The offset 0 is a placeholder that is replaced once the pushed set is complete. The
        // range type is the same for all root descriptors and is not consulted: MapOntoRootLayout
        // finds them by the parameter's own type.
        lp.Bindings.push_back({b.descriptorType, 0, 1, D3D12_DESCRIPTOR_RANGE_TYPE_CBV, lp.Register, lp.Space});
        // The size before the append is the index this parameter is about to get. An index is
        // kept, not a pointer, because the vector may move its elements as it grows.
        rootDescriptors.push_back({layout.Parameters.size(), b});
      }
      layout.Parameters.push_back(std::move(lp));
    }
    // Root descriptors are pushed like the first table (a pipeline layout has one pushed set), as
    // bindings after the table's; without a table they form the pushed set alone.
    if (!rootDescriptors.empty()) {
      if (pushedSet < 0) {
        pushedSet = int32_t(sets.size());
        sets.emplace_back();
      }
      std::vector<VkDescriptorSetLayoutBinding>& set = sets[size_t(pushedSet)];
      uint32_t next = 0;
      // Continues after the highest binding number in use, not after the last descriptor: an array
      // range occupies one number however long it is. With ranges at bindings 0 and 3 the root
      // descriptors get 4, 5 and so on.
      for (const VkDescriptorSetLayoutBinding& b : set) next = std::max(next, b.binding + 1);
      for (auto& [index, b] : rootDescriptors) {
        b.binding = next++;
        TVk_RootParameter& q = layout.Parameters[index];
        q.Set = uint32_t(pushedSet);
        // Each root descriptor was given exactly one Bindings entry above, so index 0 exists.
        // MapOntoRootLayout reads the binding for the shader from it.
        q.Bindings[0].Offset = b.binding;
        set.push_back(b);
      }
    }
    RootSignature.RootSignatureDesc.Version = D3D_ROOT_SIGNATURE_VERSION_1_1;
    RootSignature.RootSignatureDesc.Desc_1_1.NumParameters = uint32_t(params.size());
    RootSignature.RootSignatureDesc.Desc_1_1.pParameters = nullptr;  // the working arrays end with the call
    RootSignature.RootSignatureDesc.Desc_1_1.NumStaticSamplers = uint32_t(StaticSamplers.size());
    RootSignature.RootSignatureDesc.Desc_1_1.pStaticSamplers = nullptr;
    RootSignature.RootSignatureDesc.Desc_1_1.Flags = Flags;
    // The description and the offsets are filled in even without a device. No Vulkan object exists
    // yet, so this return can skip the cleanup at the end.
    if (!vk) {
      hr = E_NOINTERFACE;
      DXCheckResult(hr, false, false,
                    QStringLiteral("D3D12.CreateRootSignature(") + DebugName + QLatin1Char(')'));
      return hr;
    }
    if (!StaticSamplers.empty()) {
      std::vector<VkDescriptorSetLayoutBinding> bindings;
      for (const D3D12_STATIC_SAMPLER_DESC& d : StaticSamplers) {
        VkSamplerCreateInfo sci{};
        sci.sType = VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO;
        sci.magFilter = QMT_VkFilterOf(d.Filter, 2);
        sci.minFilter = QMT_VkFilterOf(d.Filter, 4);
        // Bit 0 of a Direct3D filter number selects linear filtering between mip levels: 0x15 is
        // linear throughout, while 0x14 takes the nearest level.
        sci.mipmapMode = (d.Filter & 1) ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
        sci.addressModeU = QMT_VkAddressOf(d.AddressU);
        sci.addressModeV = QMT_VkAddressOf(d.AddressV);
        sci.addressModeW = QMT_VkAddressOf(d.AddressW);
        sci.mipLodBias = d.MipLODBias;
        sci.minLod = d.MinLOD;
        sci.maxLod = d.MaxLOD;
        VkSampler sampler = VK_NULL_HANDLE;
        DXCheckResult(
            vkCreateSampler(vk, &sci, nullptr, &sampler), false, true,
            QStringLiteral("D3D12.CreateRootSignature(") + DebugName + QStringLiteral(").vkCreateSampler"));
        layout.StaticSamplers.push_back(sampler);
      }
      // A second loop, because the bindings point at elements of StaticSamplers. Taken while the
      // vector was still growing, those addresses could be left dangling.
      for (size_t i = 0; i < StaticSamplers.size(); ++i) {
        VkDescriptorSetLayoutBinding b{};
        b.binding = StaticSamplers[i].ShaderRegister;
        b.descriptorType = VK_DESCRIPTOR_TYPE_SAMPLER;
        b.descriptorCount = 1;
        b.stageFlags = StagesOf(StaticSamplers[i].ShaderVisibility);
        b.pImmutableSamplers = &layout.StaticSamplers[i];
        bindings.push_back(b);
      }
      // The sampler set has to be the last one: its layout is fetched with setLayouts.back() and
      // its index computed from the size below.
      sets.push_back(std::move(bindings));
    }
    for (size_t i = 0; i < sets.size(); ++i) {
      VkDescriptorSetLayoutCreateInfo lci{};
      lci.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO;
      // The push flag goes to the pushed set alone, and just when some pushed parameter has a
      // descriptor. Sets with this flag are not allocated from a pool, whereas an empty set is
      // treated like any other.
      const bool pushed =
          int32_t(i) == pushedSet &&
          std::any_of(layout.Parameters.begin(), layout.Parameters.end(),
                      [](const TVk_RootParameter& q) { return q.Pushed && !q.Bindings.empty(); });
      lci.flags = pushed ? VK_DESCRIPTOR_SET_LAYOUT_CREATE_PUSH_DESCRIPTOR_BIT_KHR : 0;
      lci.bindingCount = uint32_t(sets[i].size());
      lci.pBindings = sets[i].data();
      VkDescriptorSetLayout sl = VK_NULL_HANDLE;
      DXCheckResult(vkCreateDescriptorSetLayout(vk, &lci, nullptr, &sl), false, true,
                    QStringLiteral("D3D12.CreateRootSignature(") + DebugName +
                        QStringLiteral(").vkCreateDescriptorSetLayout"));
      setLayouts.push_back(sl);
    }
    // A pushed table without descriptors is an ordinary empty set.
    for (TVk_RootParameter& q : layout.Parameters)
      if (q.Pushed && q.Bindings.empty()) q.Pushed = false;
    // Later tables are written into a set of their own per bind.
    for (TVk_RootParameter& q : layout.Parameters) {
      // Leaves the tables that are written per bind. Pushed parameters, root constants and empty
      // tables need no allocation from a pool.
      if (q.Type != D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE || q.Pushed || q.Bindings.empty()) continue;
      q.SetLayout = setLayouts[q.Set];
      for (const TVk_RootParameter::TBinding& b : q.Bindings) {
        // Adds up the descriptors by type, so that a pool can be sized for one set of this table:
        // two image ranges of 3 and 5 give a single entry of 8.
        auto it = std::find_if(q.PoolSizes.begin(), q.PoolSizes.end(),
                               [&](const VkDescriptorPoolSize& z) { return z.type == b.Type; });
        if (it == q.PoolSizes.end())
          q.PoolSizes.push_back({b.Type, b.Count});
        else
          it->descriptorCount += b.Count;
      }
    }
    if (!StaticSamplers.empty()) {
      // The set is allocated once and needs no write, because its samplers are fixed in the set
      // layout. It is freed together with its pool.
      const VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_SAMPLER, uint32_t(StaticSamplers.size())};
      VkDescriptorPoolCreateInfo dpi{};
      dpi.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO;
      dpi.maxSets = 1;
      dpi.poolSizeCount = 1;
      dpi.pPoolSizes = &size;
      DXCheckResult(vkCreateDescriptorPool(vk, &dpi, nullptr, &layout.SamplerPool), false, true,
                    QStringLiteral("D3D12.CreateRootSignature(") + DebugName +
                        QStringLiteral(").vkCreateDescriptorPool"));
      VkDescriptorSetAllocateInfo ai{};
      ai.sType = VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO;
      ai.descriptorPool = layout.SamplerPool;
      ai.descriptorSetCount = 1;
      ai.pSetLayouts = &setLayouts.back();
      DXCheckResult(vkAllocateDescriptorSets(vk, &ai, &layout.SamplerSet), false, true,
                    QStringLiteral("D3D12.CreateRootSignature(") + DebugName +
                        QStringLiteral(").vkAllocateDescriptorSets"));
      layout.SamplerSetIndex = uint32_t(setLayouts.size() - 1);
    }
    VkPipelineLayoutCreateInfo pli{};
    pli.sType = VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO;
    pli.setLayoutCount = uint32_t(setLayouts.size());
    pli.pSetLayouts = setLayouts.data();
    pli.pushConstantRangeCount = uint32_t(pushRanges.size());
    pli.pPushConstantRanges = pushRanges.data();
    VkPipelineLayout pl = VK_NULL_HANDLE;
    const VkResult vr = vkCreatePipelineLayout(vk, &pli, nullptr, &pl);
    hr = vr == VK_SUCCESS ? S_OK : E_FAIL;
    DXCheckResult(vr, false, false,
                  QStringLiteral("D3D12.CreateRootSignature(") + DebugName + QLatin1Char(')'));
    if (vr == VK_SUCCESS) {
      for (size_t k = 0; k < layout.Parameters.size(); ++k)
        if (layout.Parameters[k].UniformSlice)
          layout.Parameters[k].Slice = Vk_CreateUniformSlices(vk, setLayouts[layout.Parameters[k].Set],
                                                               layout.Parameters[k].PushSize, DebugName);
      auto* rs = new ID3D12RootSignature(vk, pl, setLayouts);
      // The root signature object now holds the set layouts; emptying the vector keeps the cleanup
      // loop at the end from destroying them.
      setLayouts.clear();
      if (!DebugName.isEmpty()) rs->Name = DebugName;
      RootSignature.RootSignature = rs;
      // The lock is taken just for the map, after the slow creation work is done. The entry's key
      // is the object's address, the same one that Vk_RootLayout is asked for.
      std::scoped_lock lock(FVk_RootLayouts_CS);
      FVk_RootLayouts[rs] = std::move(layout);
      // Leaves an empty layout behind, so that the Destroy call below cannot touch the samplers
      // and slices that have moved into the map.
      layout = {};
    }
  } catch (const std::exception& e) {
    RendererLogMessage(QStringLiteral("D3D12_Create_RootSignature(") + DebugName +
                           QStringLiteral(") exception: ") + QString::fromUtf8(e.what()),
                       true, false, QString());
  }
  // Reached after success as well as after an exception. On success both owners have been emptied,
  // and these two steps do nothing.
  for (VkDescriptorSetLayout sl : setLayouts) vkDestroyDescriptorSetLayout(vk, sl, nullptr);
  layout.Destroy(vk);
  return hr;
}

// ---------------------------------------------------------------- render states

HRESULT TQMT_D3D_Renderer::D3D12_CreateRenderState(TQMT_Renderer_D3D12_RenderState& DestRenderState,
                                                   TQMT_Renderer_D3D12_RootSignature* SourceRootSignature,
                                                   const QString& _DebugName) {
  // The parenthesis is left open on purpose: each message below closes it and adds the step that
  // failed.
  const QString head = QStringLiteral("TQMT_D3D_Renderer.D3D12_CreateRenderState(") + _DebugName;
  DestRenderState.FDebugName = _DebugName;
  // Without a source the render state keeps the root signature it was given earlier, so a state
  // can be rebuilt without naming it again.
  if (SourceRootSignature) DestRenderState.pRendererRootSignature = SourceRootSignature;
  TQMT_D3D12_Shader_StateDesc& sd = DestRenderState.StateDesc;
  HRESULT hr = E_NOINTERFACE;
  const VkDevice vk = FD3D12_Device ? FD3D12_Device->Device : VK_NULL_HANDLE;
  // Brings the description's root signature in line with the render state's. The description holds
  // a reference of its own, so the old object is released and the new one referenced; if both are
  // the same the count stays as it is.
  auto adopt = [&](ID3D12RootSignature*& slot) {
    TQMT_Renderer_D3D12_RootSignature* rr = DestRenderState.pRendererRootSignature;
    if (rr && rr->RootSignature != slot) {
      if (slot) slot->Release();
      slot = rr->RootSignature;
      if (slot) slot->AddRef();
    }
  };
  // Code that is missing or not made of whole 32-bit words gives a null handle, which the compute
  // path below treats as a failure.
  auto shaderModule = [&](TQMT_VkShaderModules& Modules, const D3D12_SHADER_BYTECODE& code) {
    if (!code.pShaderBytecode || code.BytecodeLength < 4 || code.BytecodeLength % 4)
      return VkShaderModule(VK_NULL_HANDLE);
    VkResult r = VK_SUCCESS;
    const VkShaderModule m =
        Modules.Add(static_cast<const uint32_t*>(code.pShaderBytecode), code.BytecodeLength, r);
    DXCheckResult(r, false, false, head + QStringLiteral(").vkCreateShaderModule"));
    return m;
  };
  if (sd.Desc_Type == st_Compute) {
    adopt(sd.Compute.pRootSignature);
    if (!sd.Compute.pRootSignature) {
      RendererLogMessage(
          head + QStringLiteral(").CreateComputePipelineState error: StateDesc.Compute.pRootSignature = nil"),
          true, false, QString());
      return E_NOINTERFACE;
    }
    try {
      // The old pipeline is given up before the new one is attempted, so after a failure the
      // render state has none.
      if (DestRenderState.PipelineState) ReleaseAndNil_Interface(DestRenderState.PipelineState);
      // Stays the result when the module or the pipeline cannot be made; S_OK is set once the new
      // pipeline is in place.
      hr = E_FAIL;
      std::vector<uint32_t> code;
      QString why;
      if (!MapOntoRootLayout(sd.Compute.CS, Vk_RootLayout(sd.Compute.pRootSignature), code, why)) {
        RendererLogMessage(head + QStringLiteral(").CreateComputePipelineState refused: ") + why, true, false,
                           QString());
        return E_INVALIDARG;
      }
      // Points into code, which must stay unchanged until the shader module has been created.
      const D3D12_SHADER_BYTECODE mapped{code.data(), code.size() * 4};
      // Kept in a variable because the stage structure stores just a pointer to the name.
      const std::string entry = code.empty() ? std::string("main") : EntryPointName(code);
      // The record first, the module in its list: every way out below leaves nothing behind.
      auto state = TQMT_ComPtr<ID3D12PipelineState>::Adopt(
          new ID3D12PipelineState(vk, VK_NULL_HANDLE, VK_PIPELINE_BIND_POINT_COMPUTE));
      TQMT_VkShaderModules modules(vk);
      const VkShaderModule cs = vk ? shaderModule(modules, mapped) : VK_NULL_HANDLE;
      if (cs) {
        VkComputePipelineCreateInfo pci{};
        pci.sType = VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO;
        pci.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO,
                     nullptr,
                     0,
                     VK_SHADER_STAGE_COMPUTE_BIT,
                     cs,
                     entry.c_str(),
                     nullptr};
        pci.layout = sd.Compute.pRootSignature->Layout;
        const VkResult vr = QMT_CreationStep(
            [&] { return vkCreateComputePipelines(vk, VK_NULL_HANDLE, 1, &pci, nullptr, &state->Pipeline); });
        if (vr == VK_SUCCESS) {
          DestRenderState.PipelineState = state.get();
          state->AddRef();  // the render state's reference; the record's own goes with state
          hr = S_OK;
        }
      }
    } catch (const std::exception& e) {
      RendererLogMessage(
          head + QStringLiteral(").CreateComputePipelineState exception: ") + QString::fromUtf8(e.what()),
          true, false, QString());
      hr = E_NOINTERFACE;
    }
  } else if (sd.Desc_Type == st_Graphics) {
    adopt(sd.Graphics.pRootSignature);
    if (!sd.Graphics.pRootSignature) {
      RendererLogMessage(
          head +
              QStringLiteral(").CreateGraphicsPipelineState error: StateDesc.Graphics.pRootSignature = nil"),
          true, false, QString());
      return E_NOINTERFACE;
    }
    // A first target format is required, so a description that writes depth alone is refused here.
    if (sd.Graphics.RTVFormats[0] == 0) {
      RendererLogMessage(
          head + QStringLiteral(
                     ").CreateGraphicsPipelineState error: StateDesc.Graphics.RTVFormats[0] = UNKNOWN"),
          true, false, QString());
      return E_UNEXPECTED;
    }
    try {
      if (DestRenderState.PipelineState) ReleaseAndNil_Interface(DestRenderState.PipelineState);
      std::vector<uint32_t> code[5];
      // All five stages are mapped onto the same layout, so a register used by two stages ends up
      // at the same set and binding in both.
      const TVk_RootLayout* layout = Vk_RootLayout(sd.Graphics.pRootSignature);
      // k picks the description's bytecode field and the slot in code alike, the order
      // CreateGraphicsPipeline expects. One stage that cannot be mapped refuses the whole
      // pipeline.
      for (size_t k = 0; k < 5; ++k) {
        QString why;
        if (!MapOntoRootLayout(sd.Graphics.*kGraphicsStages[k].Field, layout, code[k], why)) {
          RendererLogMessage(head + QStringLiteral(").CreateGraphicsPipelineState refused: ") + why, true, false,
                             QString());
          return E_INVALIDARG;
        }
      }
      hr = CreateGraphicsPipeline(vk, *FD3D12_Device, sd.Graphics, code,
                                  DestRenderState.PipelineState);
    } catch (const std::exception& e) {
      RendererLogMessage(
          head + QStringLiteral(").CreateGraphicsPipelineState exception: ") + QString::fromUtf8(e.what()),
          true, false, QString());
      hr = E_NOINTERFACE;
    }
  } else {
    RendererLogMessage(head + QStringLiteral(") error: DestRenderState.StateDesc.Desc_Type is wrong"), true,
                       false, QString());
    return E_NOINTERFACE;
  }
  // The name is applied to a pipeline that exists; after a failure there is no object to carry it.
  if (DestRenderState.PipelineState && !_DebugName.isEmpty())
    DestRenderState.PipelineState->Name = _DebugName;
  return hr;
}
