#pragma once

#include <string>

#include "engine/render/builtin_shaders.h"

namespace sw {

// Compiles and links a program from sources without a version line, in the dialect of the
// current GL context. Returns the program, or 0 with the compiler's or linker's message (naming
// the program) in `error`. The renderer's and the UI's programs are all made here.
unsigned CompileShaderProgram(const ShaderSource& source, std::string* error);

}  // namespace sw
