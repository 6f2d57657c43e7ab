#include "engine/app/app_lifecycle.h"

#include <utility>

#include <SDL.h>

namespace sw {

AppLifecycle::AppLifecycle(std::function<void()> flush)
    : _flush(std::move(flush)), _loopThread(SDL_ThreadID()) {
  SDL_AddEventWatch(&AppLifecycle::Watch, this);
}

AppLifecycle::~AppLifecycle() {
  SDL_DelEventWatch(&AppLifecycle::Watch, this);
}

void AppLifecycle::Flush() {
  if (SDL_ThreadID() == _loopThread) {
    _flush();
  } else {
    _flushWanted = true;
  }
}

int AppLifecycle::Watch(void* self, SDL_Event* event) {
  auto& lifecycle = *static_cast<AppLifecycle*>(self);
  switch (event->type) {
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      // NOTE: Android may end a backgrounded app without a further word, so both reports flush
      // (the second for what was written in between).
      if (!lifecycle._background.exchange(true)) {
        lifecycle._backgrounds++;
      }
      lifecycle.Flush();
      break;
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
      lifecycle._background = false;
      break;
    case SDL_APP_TERMINATING:
      lifecycle._terminating = true;
      lifecycle.Flush();
      break;
    case SDL_APP_LOWMEMORY:
      lifecycle._lowMemory++;
      lifecycle.Flush();
      break;
    default:
      break;
  }
  // An event watch cannot drop events; the value is ignored.
  return 1;
}

}  // namespace sw
