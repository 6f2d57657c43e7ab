/*
 * Checks that the built-in shaders and the UI batch's shader compile in both dialects, by handing
 * each versioned source to the external glslangValidator program. Validate writes the source to a
 * temporary file, runs the tool through the shell and returns its status together with its output,
 * so that a failed expectation prints the compiler's messages. The second test backs up the first:
 * it shows that the version line leads and that the tool does refuse code that only desktop GLSL
 * accepts.
 */
#include "engine/render/builtin_shaders.h"
#include "engine/ui/ui_batch.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace sw {
namespace {

// Runs Debian's reference compiler on one stage; the exit status and its messages.
int Validate(const std::string& source, const std::string& stageExtension, std::string& log) {
  // Named by process too: CTest runs the tests of this file side by side.
  static int counter = 0;
  const std::string base = ::testing::TempDir() + "shader_" + std::to_string(::getpid()) + "_" +
                           std::to_string(counter++);
  const std::string file = base + "." + stageExtension;
  // The unnamed stream closes at the end of this statement, so the source is on disk before the
  // validator opens it.
  std::ofstream(file) << source;
  // The validator takes the shader stage from the file's extension, vert or frag here.
  const std::string command = "glslangValidator " + file + " > " + base + ".log 2>&1";
  const int status = std::system(command.c_str());
  std::stringstream text;
  text << std::ifstream(base + ".log").rdbuf();
  log = text.str();
  return status;
}

TEST(BuiltinShadersTest, EveryProgramCompilesAsDesktopGlslAndAsGlslEs) {
  ASSERT_EQ(std::system("glslangValidator --version > /dev/null 2>&1"), 0)
      << "glslangValidator (Debian's glslang-tools) is needed";
  std::vector<ShaderSource> shaders = BuiltinShaders();
  shaders.push_back(UIBatch::Shader());
  for (const ShaderSource& shader : shaders) {
    for (ShaderDialect dialect : {ShaderDialect::Desktop330, ShaderDialect::Es300}) {
      SCOPED_TRACE(std::string(shader.name) +
                   (dialect == ShaderDialect::Es300 ? " (GLSL ES 3.00)" : " (GLSL 330)"));
      std::string log;
      EXPECT_EQ(Validate(ShaderVersioned(shader.vertex, dialect), "vert", log), 0) << log;
      EXPECT_EQ(Validate(ShaderVersioned(shader.fragment, dialect), "frag", log), 0) << log;
    }
  }
}

TEST(BuiltinShadersTest, VersionLineLeadsAndTheValidatorCatchesWhatEsForbids) {
  EXPECT_EQ(
      ShaderVersioned("void main() {}", ShaderDialect::Desktop330).rfind("#version 330 core\n", 0),
      0u);
  const std::string es = ShaderVersioned("void main() {}", ShaderDialect::Es300);
  EXPECT_EQ(es.rfind("#version 300 es\n", 0), 0u);
  // Desktop-only code must fail as ES: the check above would pass nothing through unchecked.
  std::string log;
  // Multiplying a vec4 by the integer 2 needs an implicit int to float conversion, which GLSL 330
  // has and GLSL ES 3.00 lacks.
  const char* desktopOnly =
      "out vec4 c;\nvoid main() { c = vec4(gl_FragCoord.xy, 0.0, 1.0) * 2; }\n";
  EXPECT_EQ(Validate(ShaderVersioned(desktopOnly, ShaderDialect::Desktop330), "frag", log), 0)
      << log;
  EXPECT_NE(Validate(ShaderVersioned(desktopOnly, ShaderDialect::Es300), "frag", log), 0);
}

}  // namespace
}  // namespace sw
