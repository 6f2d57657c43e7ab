#pragma once

#include "engine/math/math.h"
#include "engine/render/builtin_shaders.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sw {

struct UIVertex;

// The GL side of the UI: one shader, the atlas texture and one vertex buffer for the frame's
// quads; each canvas is one draw call over its run of quads. Made and used with a current GL
// context; its objects go with it.
class UIBatch {
 public:
  UIBatch() = default;
  ~UIBatch();
  UIBatch(const UIBatch&) = delete;
  UIBatch& operator=(const UIBatch&) = delete;

  // Makes the GL objects on first use, uploads the atlas rows that changed and the frame's
  // vertices, and sets the blend state. False when GL cannot be used (logged once).
  bool Begin(const std::vector<UIVertex>& vertices);
  // The UI's program, written once for both dialects like the renderer's.
  static const ShaderSource& Shader();
  // Draws a run of quads, depth-tested against the scene or not.
  void Draw(const Mat4& viewProjection, size_t firstQuad, size_t quadCount, bool depthTest);
  // Leaves the GL state as the 3D renderer expects it.
  void End();
  // Deletes the GL objects in the current context; the next Begin makes them again (the atlas
  // is uploaded whole from its pixels kept on the CPU).
  void Release();
  // Forgets the GL objects without a GL call, when their context is gone and took them along.
  void Forget();

 private:
  bool Create();

  uint32_t _program = 0;
  uint32_t _vao = 0;
  uint32_t _vbo = 0;
  uint32_t _ibo = 0;
  uint32_t _texture = 0;
  int _viewProjectionLocation = -1;
  size_t _vboBytes = 0;
  size_t _indexQuads = 0;
  bool _failed = false;
  std::vector<uint32_t> _indices;
};

}  // namespace sw
