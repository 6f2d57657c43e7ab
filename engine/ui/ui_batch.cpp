/*
 * Draws quads that sample the UI atlas in OpenGL. Begin creates the GL objects on first use,
 * uploads changed atlas rows and the vertices, and sets the blend state; Draw calls then pick
 * ranges of quads from that upload, and End sets the state for what follows. Draw binds no
 * program, texture or vertex array itself, so it has to come between Begin and End. A failed
 * shader build is remembered until Release or Forget clears it.
 */
#include "engine/ui/ui_batch.h"

#include "engine/core/log.h"
#include "engine/render/driver_leak_guard.h"
#include "engine/render/shader_program.h"
#include "engine/ui/ui_atlas.h"
#include "engine/ui/ui_mesh.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include <string>

namespace sw {
namespace {

constexpr const char* kVertexBody = R"(
uniform mat4 uViewProjection;
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Atlas texels have their colour multiplied by alpha already, so the tint is multiplied by its own
// alpha too: a white texel tinted red at alpha 0.5 gives (0.5, 0, 0, 0.5).
constexpr const char* kFragmentBody = R"(
uniform sampler2D uAtlas;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() {
  fragColor = texture(uAtlas, vUv) * vec4(vColor.rgb * vColor.a, vColor.a);
}
)";

}  // namespace

const ShaderSource& UIBatch::Shader() {
  static const ShaderSource source{"ui", kVertexBody, kFragmentBody};
  return source;
}

UIBatch::~UIBatch() {
  if (SDL_GL_GetCurrentContext() == nullptr || _program == 0) {
    return;
  }
  Release();
}

void UIBatch::Release() {
  if (_program != 0) {
    const DriverLeakGuard guard;
    glDeleteProgram(_program);
    glDeleteVertexArrays(1, &_vao);
    glDeleteBuffers(1, &_vbo);
    glDeleteBuffers(1, &_ibo);
    glDeleteTextures(1, &_texture);
  }
  Forget();
}

// Drops the names without any GL call and clears _failed, so the next Begin builds everything
// again.
void UIBatch::Forget() {
  _program = 0;
  _vao = 0;
  _vbo = 0;
  _ibo = 0;
  _texture = 0;
  _viewProjectionLocation = -1;
  _vboBytes = 0;
  _indexQuads = 0;
  _failed = false;
}

bool UIBatch::Create() {
  std::string log;
  _program = CompileShaderProgram(Shader(), &log);
  if (_program == 0) {
    Log::Error("UI: " + log);
    return false;
  }
  _viewProjectionLocation = glGetUniformLocation(_program, "uViewProjection");
  glUseProgram(_program);
  glUniform1i(glGetUniformLocation(_program, "uAtlas"), 0);

  glGenVertexArrays(1, &_vao);
  glGenBuffers(1, &_vbo);
  glGenBuffers(1, &_ibo);
  glBindVertexArray(_vao);
  glBindBuffer(GL_ARRAY_BUFFER, _vbo);
  // The vertex array records this binding, so it has to be made while _vao is bound; Draw then
  // finds the indices through _vao alone.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
  const auto stride = static_cast<GLsizei>(sizeof(UIVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(UIVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(offsetof(UIVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<const void*>(offsetof(UIVertex, color)));
  glBindVertexArray(0);

  glGenTextures(1, &_texture);
  glBindTexture(GL_TEXTURE_2D, _texture);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, UIAtlas::kSize, UIAtlas::kSize, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, nullptr);
  // The new texture has storage but no contents, so the upload in Begin must cover the whole
  // atlas.
  UIAtlas::Instance().MarkAllDirty();
  return true;
}

bool UIBatch::Begin(const std::vector<UIVertex>& vertices) {
  if (_failed) {
    return false;
  }
  const DriverLeakGuard guard;
  if (_program == 0 && !Create()) {
    _failed = true;
    return false;
  }
  glUseProgram(_program);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, _texture);
  int first = 0;
  int last = 0;
  if (UIAtlas::Instance().TakeDirtyRows(first, last)) {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, UIAtlas::kSize, last - first, GL_RGBA,
                    GL_UNSIGNED_BYTE,
                    UIAtlas::Instance().pixels() + static_cast<size_t>(first) * UIAtlas::kSize * 4);
    // The minifying filter reads the mipmaps, which would otherwise still show the old rows.
    glGenerateMipmap(GL_TEXTURE_2D);
  }

  glBindVertexArray(_vao);
  glBindBuffer(GL_ARRAY_BUFFER, _vbo);
  const size_t bytes = vertices.size() * sizeof(UIVertex);
  if (bytes > _vboBytes) {
    _vboBytes = bytes * 2;
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(_vboBytes), nullptr, GL_DYNAMIC_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices.data());
  const size_t quads = vertices.size() / 4;
  if (quads > _indexQuads) {
    _indexQuads = quads * 2;
    _indices.resize(_indexQuads * 6);
    // A quad is two triangles over four vertices in a row: quad 1 uses 4, 5, 6 and 4, 6, 7. The
    // pattern does not depend on the vertices, so it is rebuilt only when more quads are needed
    // than the buffer holds.
    for (size_t q = 0; q < _indexQuads; ++q) {
      const auto base = static_cast<uint32_t>(q * 4);
      const uint32_t pattern[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
      std::copy(pattern, pattern + 6, _indices.begin() + static_cast<ptrdiff_t>(q * 6));
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(_indices.size() * 4),
                 _indices.data(), GL_STATIC_DRAW);
  }

  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Blending for premultiplied colour: the source is added as it is, since the shader has already
  // weighted it by alpha.
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  return true;
}

void UIBatch::Draw(const Mat4& viewProjection, size_t firstQuad, size_t quadCount, bool depthTest) {
  if (quadCount == 0) {
    return;
  }
  const DriverLeakGuard guard;
  if (depthTest) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
  } else {
    glDisable(GL_DEPTH_TEST);
  }
  glUniformMatrix4fv(_viewProjectionLocation, 1, GL_FALSE, glm::value_ptr(viewProjection));
  // The last argument is a byte offset into the index buffer: quad 10 starts at index 60, byte
  // 240.
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(quadCount * 6), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(firstQuad * 6 * sizeof(uint32_t)));
}

void UIBatch::End() {
  glBindVertexArray(0);
  // Depth writes go back on because glClear leaves the depth buffer alone while they are masked.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

}  // namespace sw
