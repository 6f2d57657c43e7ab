#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sw {

// The dialects our shaders are compiled as: GLSL 330 core on the desktop, GLSL ES 3.00 on phones.
enum class ShaderDialect { Desktop330, Es300 };

// One program's sources, written once without a version line: ShaderVersioned() puts the line
// (and the ES precision defaults) in front for the dialect at hand.
struct ShaderSource {
  const char* name = "";
  const char* vertex = "";
  const char* fragment = "";
};

// The renderer's programs: "lit" (instanced, lit and shadowed), "lit_one_tap" (the same with one
// shadow tap, for rasterisers on the processor), "depth" (the shadow map), "sky".
const std::vector<ShaderSource>& BuiltinShaders();
const ShaderSource& FindBuiltinShader(std::string_view name);

std::string ShaderVersioned(std::string_view body, ShaderDialect dialect);
// The dialect of the current GL context (desktop or ES).
ShaderDialect CurrentShaderDialect();

}  // namespace sw
