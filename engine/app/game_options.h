#pragma once

#include <any>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sw {

struct AppOptions;

// A command line as an option reads it: the option's name, then as many values as it takes.
class OptionArgs {
 public:
  OptionArgs(int argc, const char* const* argv) : _argc(argc), _argv(argv) {}

  // Moves to the next option; false at the end of the line.
  bool Next();
  const std::string& name() const { return _name; }
  // The option's next value: the next argument, neither an option nor empty. False, and nothing
  // taken, when there is none.
  bool Value(std::string& out);
  // The next argument when it is no option (it may be empty); false, and nothing taken, else.
  bool OptionalValue(std::string& out);

 private:
  int _argc;
  const char* const* _argv;
  int _next = 1;  // argv[0] is the program
  std::string _name;
};

// Digits only, no sign, no space, nothing after; false when the number does not fit.
bool ParseWholeNumber(const std::string& text, long long& out);

// The game's own options. The engine reads the command line and the run record; every option and
// record field it does not know of goes to the parser the game installs in its hooks. The parser
// keeps nothing: what it reads goes into the run's options (`AppOptions::game`), which the game's
// hooks read back.
class GameOptionParser {
 public:
  enum class Take { kNotMine, kTaken, kBad };

  virtual ~GameOptionParser() = default;

  // What `AppOptions::game` holds before the command line names any of the game's options.
  virtual std::any Defaults() const = 0;
  // Takes the option `args.name()` with its values if it is the game's; kBad with a one-line
  // message in `error` when its value is not one it takes.
  virtual Take TakeOption(OptionArgs& args, std::any& options, std::string& error) const = 0;
  // Once the whole line is read: the rules between options, the engine's among them. `given`
  // names every option the line gave, in its order.
  virtual bool Check(const AppOptions& options, const std::vector<std::string>& given,
                     std::string& error) const = 0;
  // The game's part of the usage text: lines of the synopsis (each line as it follows the
  // program's name) and the lines that explain its options.
  virtual std::string UsageSynopsis() const = 0;
  virtual std::string UsageOptions() const = 0;

  // The game's options that would start or feed a run otherwise than its record says: a replay
  // refuses them.
  virtual std::vector<std::string> FixedByRecord() const = 0;
  // The record's start keeps the options that shape the run, as fields after the engine's.
  virtual std::vector<std::string> StartFields() const = 0;
  virtual void WriteStart(const std::any& options, nlohmann::ordered_json& start) const = 0;
  // Reads them back into `options`, which hold the defaults; false when one is missing or bad.
  virtual bool ReadStart(const nlohmann::json& start, std::any& options) const = 0;
};

}  // namespace sw
