/*
 * Turns the program's arguments into an AppOptions and builds the usage text. ParseCommandLine
 * walks the arguments once through an OptionArgs cursor: the loop takes a name, the matching
 * branch takes that option's values from the same cursor, and a name the engine does not know goes
 * to the game's parser together with the cursor. Rules between options are checked after the walk,
 * so the order in which they were typed does not matter. The first problem ends the parse with a
 * message and leaves the options partly filled.
 */
#include "engine/app/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sw {
namespace {

// Digits only: no sign, no space, nothing after.
bool ParseWhole(const std::string& text, long long& out) {
  // strtoll alone would skip leading spaces and take a sign, so " 5" and "+5" are refused here, as
  // is empty text, which has no digit to convert.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  char* end = nullptr;
  // strtoll tells of overflow through errno and does not clear it on success, so an old error
  // would spoil a good number. 9223372036854775808 sets it and is refused, though `out` has been
  // written by then.
  errno = 0;
  out = std::strtoll(text.c_str(), &end, 10);
  return errno == 0 && end != nullptr && *end == '\0';
}

// The same for a value of 0 to 2^64 - 1.
bool ParseUnsigned(const std::string& text, unsigned long long& out) {
  // Without this check "-1" would pass, since strtoull wraps a negative number round to 2^64 - 1.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  char* end = nullptr;
  errno = 0;
  out = std::strtoull(text.c_str(), &end, 10);
  return errno == 0 && end != nullptr && *end == '\0';
}

// A frame time in seconds: a decimal ("0.05") or a fraction of whole numbers ("1/15").
bool ParseSeconds(const std::string& text, float& out) {
  const size_t slash = text.find('/');
  if (slash != std::string::npos) {
    long long num = 0;
    long long den = 0;
    // "1/", "/15" and "1/2/3" all fail here: an empty half is no number, and the second half of
    // the last one still holds a slash. A zero divisor is refused before the division.
    if (!ParseWhole(text.substr(0, slash), num) || !ParseWhole(text.substr(slash + 1), den) ||
        den == 0) {
      return false;
    }
    out = static_cast<float>(static_cast<double>(num) / static_cast<double>(den));
    return true;
  }
  // Keeps out what strtof would also take: signs, exponents, hex, "inf" and "nan". "1.2.3" gets
  // past this test, but strtof stops at the second dot and the check of `end` refuses it.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos ||
      text.front() == '.' || text.back() == '.') {
    return false;
  }
  char* end = nullptr;
  errno = 0;
  out = std::strtof(text.c_str(), &end);
  return errno == 0 && end != nullptr && *end == '\0';
}

}  // namespace

bool OptionArgs::Next() {
  if (_next >= _argc) {
    return false;
  }
  // Values already taken have moved the cursor past themselves, so what is read here is the next
  // name.
  _name = _argv[_next++];
  return true;
}

// On failure the cursor stays where it is. A following "--" argument counts as a missing value, so
// "--input --trace" fails at --input; a single dash is accepted as the start of a value.
bool OptionArgs::Value(std::string& out) {
  if (_next >= _argc || std::string_view(_argv[_next]).rfind("--", 0) == 0 ||
      _argv[_next][0] == '\0') {
    return false;
  }
  out = _argv[_next++];
  return true;
}

// Unlike Value, this takes an empty argument and returns true, so the caller can tell an empty
// value from none at all.
bool OptionArgs::OptionalValue(std::string& out) {
  if (_next >= _argc || std::string_view(_argv[_next]).rfind("--", 0) == 0) {
    return false;
  }
  out = _argv[_next++];
  return true;
}

bool ParseWholeNumber(const std::string& text, long long& out) {
  return ParseWhole(text, out);
}

std::string Usage(const GameOptionParser* game) {
  std::string usage =
      "usage: stackwood [--headless [--frame-time SECONDS]] [--seed N]\n"
      "                 [--data-dir DIR] [--frames N]\n"
      "                 [--input FILE] [--trace FILE] [--size WxH] [--screenshot FILE]\n"
      "                 [--record FILE | --replay FILE] [--dump-frame N FILE]\n"
      "                 [--safe-area TOP,RIGHT,BOTTOM,LEFT]\n"
      "                 [--check-data [DIR]] [--help]\n";
  if (game != nullptr) {
    const std::string synopsis = game->UsageSynopsis();
    size_t from = 0;
    while (from < synopsis.size()) {
      // The last line may have no newline: find then gives npos, which min cuts to the size. For
      // "a\nb" the ends are 1 and 3, and `from` goes 0, 2, 4, which ends the loop.
      const size_t end = std::min(synopsis.find('\n', from), synopsis.size());
      usage += "                 " + synopsis.substr(from, end - from) + "\n";
      from = end + 1;
    }
  }
  usage +=
      "\n"
      "  --headless         run without a window, audio device or GPU, at 1/60 s a frame\n"
      "  --frame-time S     with --headless: game seconds a frame counts, such as 1/15 or 0.05\n"
      "  --seed N           seed the random generator, so that a run can be repeated\n"
      "  --data-dir DIR     keep settings and screenshots in DIR\n"
      "  --frames N         stop after N frames\n"
      "  --input FILE       play a script of input, one JSON object a line\n"
      "  --trace FILE       write the game's events, one JSON object a line\n"
      "  --size WxH         window size in pixels (default 540x960)\n"
      "  --screenshot FILE  write the last frame as a PNG\n"
      "  --record FILE      write what the run depends on, to play it again\n"
      "  --replay FILE      play a recorded run again, to the same trace\n"
      "  --safe-area T,R,B,L keep the screens clear of these pixels at the top, right,\n"
      "                     bottom and left edges (a phone's cutout and rounded corners)\n"
      "  --dump-frame N FILE  write what frame N drew (camera, light, objects) as JSON\n";
  if (game != nullptr) {
    usage += game->UsageOptions();
  }
  usage +=
      "  --check-data [DIR] validate the scene data and exit\n"
      "  --help             show this text\n";
  return usage;
}

bool ParseCommandLine(int argc, const char* const* argv, const GameOptionParser* game,
                      AppOptions& options, std::string* error) {
  const auto fail = [&](const std::string& message) {
    if (error != nullptr) {
      *error = message;
    }
    return false;
  };
  // The defaults go in before the walk, because TakeOption changes this same value.
  if (game != nullptr) {
    options.game = game->Defaults();
  }
  std::vector<std::string> given;  // the options named, for those that exclude others
  OptionArgs args(argc, argv);
  while (args.Next()) {
    const std::string& arg = args.name();
    const auto value = [&args](std::string& out) { return args.Value(out); };
    std::string v;
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--frame-time") {
      float seconds = 0.0f;
      // As a float 1/3 comes out slightly above a third; the bound of 0.34 lets it through.
      if (!value(v) || !ParseSeconds(v, seconds) || !(seconds >= 0.001f && seconds <= 0.34f)) {
        return fail("--frame-time needs seconds from 0.001 to 1/3, such as 1/15 or 0.05");
      }
      options.frameTime = seconds;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--seed") {
      unsigned long long n = 0;
      if (!value(v) || !ParseUnsigned(v, n)) {
        return fail("--seed needs a whole number from 0 to 18446744073709551615");
      }
      options.seed = n;
    } else if (arg == "--frames") {
      long long n = 0;
      if (!value(v) || !ParseWhole(v, n) || n < 1) {
        return fail(arg + " needs a whole number of 1 or more");
      }
      options.frames = static_cast<long>(n);
    } else if (arg == "--data-dir") {
      if (!value(options.dataDir)) {
        return fail("--data-dir needs a folder");
      }
    } else if (arg == "--input") {
      if (!value(options.inputFile)) {
        return fail("--input needs a file");
      }
    } else if (arg == "--trace") {
      if (!value(options.traceFile)) {
        return fail("--trace needs a file");
      }
    } else if (arg == "--screenshot") {
      if (!value(options.screenshotFile)) {
        return fail("--screenshot needs a file");
      }
    } else if (arg == "--record") {
      if (!value(options.recordFile)) {
        return fail("--record needs a file");
      }
    } else if (arg == "--replay") {
      if (!value(options.replayFile)) {
        return fail("--replay needs a file");
      }
    } else if (arg == "--dump-frame") {
      long long n = 0;
      // The && chain takes the number before the file, in the order they are typed.
      if (!value(v) || !ParseWhole(v, n) || n < 1 || !value(options.dumpFrameFile)) {
        return fail("--dump-frame needs a frame number of 1 or more and a file");
      }
      options.dumpFrame = static_cast<long>(n);
    } else if (arg == "--size") {
      long long w = 0;
      long long h = 0;
      // A missing value and a value without an 'x' both end as npos. "540x960" splits at 3, while
      // "540x960x2" fails because its second half is not all digits.
      const size_t x = value(v) ? v.find('x') : std::string::npos;
      if (x == std::string::npos || !ParseWhole(v.substr(0, x), w) ||
          !ParseWhole(v.substr(x + 1), h) || w < 64 || h < 64 || w > 8192 || h > 8192) {
        return fail("--size needs WxH with each side from 64 to 8192 pixels, such as 540x960");
      }
      options.width = static_cast<int>(w);
      options.height = static_cast<int>(h);
    } else if (arg == "--safe-area") {
      long long edges[4] = {0, 0, 0, 0};
      bool good = value(v);
      size_t start = 0;
      for (int edge = 0; good && edge < 4; ++edge) {
        // The first three edges end at a comma and the fourth at the end of the text, so a fifth
        // number leaves a comma in the last part and fails. For "100,0,0,0" the parts start at 0,
        // 4, 6 and 8.
        const size_t comma = edge < 3 ? v.find(',', start) : v.size();
        good = comma != std::string::npos &&
               ParseWhole(v.substr(start, comma - start), edges[edge]) && edges[edge] <= 8192;
        // With no comma found this wraps to 0, but `good` is false by then and the loop stops.
        start = comma + 1;
      }
      if (!good) {
        return fail("--safe-area needs TOP,RIGHT,BOTTOM,LEFT in whole pixels, such as 100,0,0,0");
      }
      options.safeArea = {static_cast<int>(edges[0]), static_cast<int>(edges[1]),
                          static_cast<int>(edges[2]), static_cast<int>(edges[3])};
    } else if (arg == "--check-data") {
      options.checkData = true;
      // With no folder given, checkDataDir keeps the value it had.
      if (args.OptionalValue(options.checkDataDir) && options.checkDataDir.empty()) {
        return fail("--check-data needs a folder when one is given");
      }
    } else {
      std::string message;
      const GameOptionParser::Take take = game != nullptr
                                              ? game->TakeOption(args, options.game, message)
                                              : GameOptionParser::Take::kNotMine;
      if (take == GameOptionParser::Take::kNotMine) {
        return fail("unknown option '" + arg + "'");
      }
      if (take == GameOptionParser::Take::kBad) {
        return fail(message);
      }
    }
    // Game options are noted too, by name without their values, for the checks below and the
    // game's own.
    given.push_back(arg);
  }
  const auto named = [&given](const std::string& option) {
    return std::find(given.begin(), given.end(), option) != given.end();
  };
  // A replay starts as its record says: options that would start it otherwise are refused.
  if (!options.replayFile.empty()) {
    // The test is on names, not values: --size is refused even when it repeats the recorded size.
    // RunApp would otherwise overwrite such values with the record's.
    std::vector<std::string> fixed = {"--seed",     "--frame-time", "--input",     "--frames",
                                      "--data-dir", "--size",       "--safe-area", "--record"};
    if (game != nullptr) {
      for (std::string& option : game->FixedByRecord()) {
        fixed.push_back(std::move(option));
      }
    }
    for (const std::string& other : fixed) {
      if (named(other)) {
        return fail("--replay takes the run's start from its record: " + other +
                    " cannot be given with it");
      }
    }
  }
  if (options.dumpFrame && options.headless) {
    return fail("--dump-frame needs a window: a --headless run draws nothing");
  }
  // A window runs on the real clock; only a headless run has a frame time to set.
  if (named("--frame-time") && !options.headless && !options.checkData && !options.help) {
    // --check-data and --help are let through because RunApp returns for them before a frame runs.
    return fail("--frame-time needs --headless");
  }
  if (std::string message; game != nullptr && !game->Check(options, given, message)) {
    return fail(message);
  }
  const ScreenInsets& inset = options.safeArea;
  // At least one pixel must remain each way: on 540x960, top 500 with bottom 460 is refused and
  // with 459 passes. This waits for the end because --size may come after --safe-area.
  if (inset.top + inset.bottom >= options.height || inset.left + inset.right >= options.width) {
    return fail("--safe-area leaves no room on a " + std::to_string(options.width) + "x" +
                std::to_string(options.height) + " screen");
  }
  return true;
}

}  // namespace sw
