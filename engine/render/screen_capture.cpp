#include "engine/render/screen_capture.h"

namespace sw {

bool ScreenCapture::CaptureToPNG(const std::string& /*path*/, std::string* error) {
  if (error != nullptr) {
    *error = "nothing has been rendered";
  }
  return false;
}

}  // namespace sw
