/*
 * Holds the GLSL text of the renderer's programs and hands it out as a list or by name. The bodies
 * carry no version line, so a caller passes each one through ShaderVersioned, with the dialect
 * CurrentShaderDialect reports, before compiling it. A vertex and a fragment body are joined by
 * the names of their out and in variables, so a rename must be made on both sides. The text lives
 * as long as the process, so the pointers in a ShaderSource stay valid.
 */
#include "engine/render/builtin_shaders.h"

#include <cassert>

#include <epoxy/gl.h>

namespace sw {
namespace {

// Instance attributes (locations 2..10) follow the layout of the renderer's instance buffer:
// model matrix, colour, parameters (smoothness, unlit, receives shadows), normal matrix.
constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 aModel;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aParams;
layout(location = 8) in mat3 aNormalMatrix;

uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform float uNormalBias;

out vec3 vWorldPos;
out vec3 vNormal;
out vec4 vColor;
out vec4 vParams;
out vec3 vShadowPos;

void main() {
  vec4 world = aModel * vec4(aPosition, 1.0);
  vec3 normal = normalize(aNormalMatrix * aNormal);
  vWorldPos = world.xyz;
  vNormal = normal;
  vColor = aColor;
  vParams = aParams;
  // Looking the shadow up a little off the surface keeps lit faces free of shadow acne.
  vec4 shadow = uLightViewProj * vec4(world.xyz + normal * uNormalBias, 1.0);
  vShadowPos = shadow.xyz / shadow.w * 0.5 + 0.5;
  gl_Position = uViewProj * world;
}
)";

// Unlit instances return their plain colour before light and fog are worked out, so fog does not
// touch them. Shadow dims the direct light and the highlight but not the ambient part: with
// uShadowStrength 0.6 a fully shadowed point keeps 1 - 0.6 = 0.4 of the direct light. A point
// outside the shadow map counts as lit. The step() drops the highlight on faces turned away from
// the light. Fog grows linearly: start 20, end 60 and distance 30 give 0.25, and the 0.001 floor
// avoids a division by zero when start equals end.
constexpr const char* kLitFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec4 vColor;
in vec4 vParams;
in vec3 vShadowPos;

uniform vec3 uLightDir;      // the way the light travels
uniform vec3 uLightColor;    // colour times intensity
uniform float uShadowStrength;
uniform float uShadowsOn;
uniform vec2 uShadowTexel;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec3 uFog;           // start, end, on
uniform sampler2DShadow uShadowMap;

out vec4 fragColor;

// Soft edges: four filtered taps a texel off the point on the diagonals, each itself a 2 x 2
// comparison, so that together they weigh a 4 x 4 block of texels. Each pixel takes the two taps
// of one diagonal, the diagonals alternating pixel by pixel like a chessboard: every 2 x 2 block
// of pixels weighs all four, at half the lookups. With ONE_SHADOW_TAP (for a rasteriser on the
// processor, where every tap costs a pass over the pixels) one filtered tap decides.
// NOTE: on such a rasteriser both sides of a branch run for every group of pixels; fewer taps
// are the only way to make shadows cheaper there.
float ShadowLight() {
  if (vShadowPos.x <= 0.0 || vShadowPos.x >= 1.0 || vShadowPos.y <= 0.0 ||
      vShadowPos.y >= 1.0 || vShadowPos.z >= 1.0) {
    return 1.0;
  }
#ifdef ONE_SHADOW_TAP
  return texture(uShadowMap, vShadowPos);
#else
  float flip = mod(floor(gl_FragCoord.x) + floor(gl_FragCoord.y), 2.0) * 2.0 - 1.0;
  vec2 offset = vec2(uShadowTexel.x, uShadowTexel.y * flip);
  float z = vShadowPos.z;
  vec2 p = vShadowPos.xy;
  return 0.5 * (texture(uShadowMap, vec3(p + offset, z)) + texture(uShadowMap, vec3(p - offset, z)));
#endif
}

void main() {
  if (vParams.y > 0.5) {
    fragColor = vColor;
    return;
  }
  vec3 n = normalize(vNormal);
  vec3 toLight = -uLightDir;
  float diffuse = max(dot(n, toLight), 0.0);
  float shadow = 1.0;
  if (uShadowsOn > 0.5 && vParams.z > 0.5 && diffuse > 0.0) {
    shadow = mix(1.0, ShadowLight(), uShadowStrength);
  }
  vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
  vec3 toEye = normalize(uCameraPos - vWorldPos);
  vec3 halfway = normalize(toLight + toEye);
  float smoothness = vParams.x;
  float specular = pow(max(dot(n, halfway), 0.0), mix(8.0, 96.0, smoothness)) * smoothness * 0.3;
  vec3 color = vColor.rgb * (ambient + uLightColor * diffuse * shadow) +
               uLightColor * specular * shadow * step(0.0001, diffuse);
  if (uFog.z > 0.5) {
    float distance = length(vWorldPos - uCameraPos);
    float fog = clamp((distance - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    color = mix(color, uFogColor, fog);
  }
  fragColor = vec4(color, vColor.a);
}
)";

// Uses the same locations 0 and 2 as kLitVertex, so the same mesh and instance data can feed both.
// uLightViewProj must also match the one given to the lit program, or its lookups compare depths
// from different spaces.
constexpr const char* kDepthVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 2) in mat4 aModel;

uniform mat4 uLightViewProj;

void main() {
  gl_Position = uLightViewProj * (aModel * vec4(aPosition, 1.0));
}
)";

// The empty body is enough: there is no colour output, and the depth comes from gl_Position.
constexpr const char* kDepthFragment = R"(
void main() {}
)";

// One triangle that covers the screen; each pixel looks up the sky by its view direction.
constexpr const char* kSkyVertex = R"(
out vec2 vNdc;

void main() {
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Unprojects the pixel onto the near and far planes and subtracts the two, which cancels the
// camera's position and leaves only the view direction. Each point must be divided by its own w
// before the subtraction. The blend is even at direction.y 0.25, halfway from -0.05 to 0.55; at or
// below -0.05 the horizon colour stands alone.
constexpr const char* kSkyFragment = R"(
in vec2 vNdc;

uniform mat4 uInverseViewProj;
uniform vec3 uSkyColor;
uniform vec3 uHorizonColor;

out vec4 fragColor;

void main() {
  vec4 nearPoint = uInverseViewProj * vec4(vNdc, -1.0, 1.0);
  vec4 farPoint = uInverseViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 direction = normalize(farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w);
  float height = smoothstep(-0.05, 0.55, direction.y);
  fragColor = vec4(mix(uHorizonColor, uSkyColor, height), 1.0);
}
)";

}  // namespace

const std::vector<ShaderSource>& BuiltinShaders() {
  // Must be declared before the list, which keeps a pointer into this string. The define goes in
  // front of the body, so it ends up right after the version and precision lines.
  static const std::string oneTapFragment = std::string("#define ONE_SHADOW_TAP\n") + kLitFragment;
  static const std::vector<ShaderSource> shaders = {
      {"lit", kLitVertex, kLitFragment},
      {"lit_one_tap", kLitVertex, oneTapFragment.c_str()},
      {"depth", kDepthVertex, kDepthFragment},
      {"sky", kSkyVertex, kSkyFragment},
  };
  return shaders;
}

// Compares the text of the names one by one. The reference points into the static list and stays
// valid.
const ShaderSource& FindBuiltinShader(std::string_view name) {
  for (const ShaderSource& source : BuiltinShaders()) {
    if (name == source.name) {
      return source;
    }
  }
  // With assertions compiled out, an unknown name falls through to the first entry, "lit".
  assert(false && "unknown built-in shader");
  return BuiltinShaders().front();
}

// The version line has to come before everything else in a shader, which is why it is prepended
// here. GLSL ES gives fragment shaders no default precision for float, and none for
// sampler2DShadow, so without these lines the ES build of the lit shader would not compile.
std::string ShaderVersioned(std::string_view body, ShaderDialect dialect) {
  std::string text = dialect == ShaderDialect::Es300
                         ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                           "precision highp sampler2DShadow;\n"
                         : "#version 330 core\n";
  text += body;
  return text;
}

// Needs a current GL context, since epoxy asks that context for its version.
ShaderDialect CurrentShaderDialect() {
  return epoxy_is_desktop_gl() ? ShaderDialect::Desktop330 : ShaderDialect::Es300;
}

}  // namespace sw
