#pragma once

#include <any>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/game_options.h"
#include "engine/input/input.h"
#include "engine/ui/safe_area.h"

namespace sw {

// Everything a run depends on, so that it can be played again to the same trace: how it
// started (the seed, the screen, the options that shape the game, the settings file as it was
// found) and, for each pass of the main loop, what the input sources fed and the frame's time
// step. One JSON object a line: the start first, then one line a pass:
//   {"record": 1, "seed": 7, "width": 540, "height": 960, "frames": 600, <the game's fields>,
//    "settings": "<the settings file's text>" or null, "safeArea": [top, right, bottom, left]}
//   {"dt": 0.016666668, "input": {"held": true, "down": true, "x": 270, "y": 300, ...}}
// A pass without "input" fed nothing new: the held pointer and keys stay, nothing was pressed,
// released, moved or typed. A pass without "dt" ran no frame: its input ended the run (Escape).
// "screen" gives the screen's new size on the pass it changed. The game's fields are those of its
// option parser (GameOptionParser::WriteStart); a record is read with the same parser, and one
// read without a parser keeps only the engine's fields.
struct RunStart {
  uint64_t seed = 0;
  int width = 540;
  int height = 960;
  std::optional<long> frames;
  std::any game;                        // the game's options that shape the run
  std::optional<std::string> settings;  // the settings file's text; none when there was none
  ScreenInsets safeArea;                // the UI's insets; records without them had none
};

struct RunPass {
  std::optional<Input::Fed> input;  // none: nothing new was fed
  std::optional<float> dt;          // none: no frame ran
  std::optional<std::pair<int, int>> screen;
};

// Writes a record as the run plays; every line is on disk once written, so a run that is killed
// leaves a record of the passes it finished.
class RunRecorder {
 public:
  RunRecorder() = default;
  ~RunRecorder();
  RunRecorder(const RunRecorder&) = delete;
  RunRecorder& operator=(const RunRecorder&) = delete;

  // `game` writes the game's part of the start; none: the start has none.
  bool Open(const std::string& path, const RunStart& start, const GameOptionParser* game,
            std::string* error);
  bool isOpen() const { return _file != nullptr; }
  // One pass: what the sources fed (Input's state now), the frame's step if a frame ran, the
  // screen size.
  void Pass(const Input::Fed& fed, std::optional<float> dt, int width, int height);

 private:
  std::FILE* _file = nullptr;
  Input::Fed _rest;  // what a pass that fed nothing reads: the last one with its edges cleared
  int _width = 0;
  int _height = 0;
};

// A record read back whole; on a bad file, a message that names the file and the line.
class RunReplay {
 public:
  static constexpr size_t kMaxFileBytes = 256u << 20;

  // `game` reads the game's part of the start; none: the game's fields are passed over.
  bool Load(const std::string& path, const GameOptionParser* game, std::string* error);
  const RunStart& start() const { return _start; }
  const std::vector<RunPass>& passes() const { return _passes; }

 private:
  RunStart _start;
  std::vector<RunPass> _passes;
};

}  // namespace sw
