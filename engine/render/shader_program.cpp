/*
 * Builds GL programs in two steps, compiling each stage by itself and then linking the pair.
 * Whatever fails, the GL objects made so far are deleted and 0 comes back with a message, so
 * `error` must not be null.
 */
#include "engine/render/shader_program.h"

#include <epoxy/gl.h>

namespace sw {
namespace {

unsigned CompileStage(GLenum stage, const std::string& source, std::string* error) {
  const unsigned shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok == 0) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
    *error = log;
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

unsigned CompileShaderProgram(const ShaderSource& source, std::string* error) {
  const ShaderDialect dialect = CurrentShaderDialect();
  std::string message;
  const unsigned vs =
      CompileStage(GL_VERTEX_SHADER, ShaderVersioned(source.vertex, dialect), &message);
  // After a failed vertex stage the fragment stage is skipped, so `message` keeps the first error.
  const unsigned fs = vs == 0 ? 0
                              : CompileStage(GL_FRAGMENT_SHADER,
                                             ShaderVersioned(source.fragment, dialect), &message);
  if (vs == 0 || fs == 0) {
    // GL ignores the name 0, so this also works when the vertex stage failed.
    glDeleteShader(vs);
    *error = std::string("shader \"") + source.name + "\": " + message;
    return 0;
  }
  const unsigned program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  // Attached shaders are only marked here; GL frees them along with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok == 0) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof(log), nullptr, log);
    *error = std::string("shader \"") + source.name + "\": " + log;
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

}  // namespace sw
