#include "game/game_app.h"

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/data/data_check.h"
#include "engine/data/scene_loader.h"
#include "game/audio/android_taptic.h"
#include "game/framework/game_content.h"
#include "game/framework/game_state_manager.h"
#include "game/framework/level_manager.h"
#include "game/framework/level_rules.h"
#include "game/game_options.h"
#include "game/tools/auto_player.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

constexpr const char* kMainScene = "scenes/main.json";

// File names in the order a person reads them: a run of digits compares by its value, so that
// level2 comes before level10. Names that read the same (level01, level1) keep their plain order.
bool ReadsBefore(const std::string& a, const std::string& b) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (!digit(a[i]) || !digit(b[j])) {
      if (a[i] != b[j]) {
        return a[i] < b[j];
      }
      ++i;
      ++j;
      continue;
    }
    // Two numbers: without their leading zeros, the shorter is the smaller.
    while (i + 1 < a.size() && a[i] == '0' && digit(a[i + 1])) {
      ++i;
    }
    while (j + 1 < b.size() && b[j] == '0' && digit(b[j + 1])) {
      ++j;
    }
    size_t endA = i;
    size_t endB = j;
    while (endA < a.size() && digit(a[endA])) {
      ++endA;
    }
    while (endB < b.size() && digit(b[endB])) {
      ++endB;
    }
    if (endA - i != endB - j) {
      return endA - i < endB - j;
    }
    if (const int order = a.compare(i, endA - i, b, j, endB - j); order != 0) {
      return order < 0;
    }
    i = endA;
    j = endB;
  }
  if (i < a.size() || j < b.size()) {
    return i == a.size();
  }
  return a < b;
}

// --level-dir: the level list becomes the level files of that folder, in the order their names
// read (level2 before level10). Only their names are listed here; each level is read when it is
// built, so a folder of thousands of levels costs no more at the start than one of five. The
// listing never throws: a folder that cannot be read (a link loop) is one message, and an entry
// that cannot be read is left out with a warning.
bool UseLevelFolder(sw::Scene& scene, const std::string& folder, std::string* error) {
  namespace fs = std::filesystem;
  std::vector<std::string> files;
  std::vector<std::string> skipped;
  std::string why;
  if (!sw::ListDataFolder(folder, ".json", /*recursive=*/false, files, &why, &skipped)) {
    *error = "the level folder '" + folder + "' " + why.substr(why.rfind(": ") + 2);
    return false;
  }
  for (const std::string& entry : skipped) {
    sw::Log::Warning("the level folder's entry " + entry + "; it is left out of the level list");
  }
  if (files.empty()) {
    *error = "the level folder '" + folder + "' holds no .json level files";
    return false;
  }
  std::sort(files.begin(), files.end(), ReadsBefore);
  std::vector<sw::TemplateRef> levels;
  levels.reserve(files.size());
  for (const std::string& file : files) {
    std::error_code ec;
    const fs::path absolute = fs::absolute(file, ec);
    levels.push_back(
        sw::TemplateRef{(ec ? fs::path(file) : absolute).lexically_normal().string(), nullptr});
  }
  LevelManagerBase::OverrideLevelList(scene, std::move(levels));
  return true;
}

// --matches N: a match is over once its result screen's button has built the next level, that is
// when the game comes back to CreateLevelState from a result state. The count is the run's: it
// lives in the run's scene.
struct MatchCounter : sw::SceneSystem {
  using SceneSystem::SceneSystem;

  const IState* last = nullptr;
  const IState* create = nullptr;
  const IState* success = nullptr;
  const IState* fail = nullptr;
  long done = 0;

  void AfterFrame(long wanted) {
    StateMachine& states = GameStateManager::gameState(scene());
    if (create == nullptr) {
      // The states live for the whole run; looked up once.
      create = states.GetState(sw::ComponentRegistry::ClassName(typeid(CreateLevelState)));
      success = states.GetState(sw::ComponentRegistry::ClassName(typeid(SuccessState)));
      fail = states.GetState(sw::ComponentRegistry::ClassName(typeid(FailState)));
    }
    const IState* now = states.CurrentState();
    if (now != last && now == create && (last == success || last == fail)) {
      if (++done >= wanted) {
        sw::Application::Quit(0);
      }
    }
    last = now;
  }
};

// The phone's vibrator handles were obtained on this run's thread: they are let go when the run
// ends, so that a run on a re-created activity (a new thread) obtains its own.
struct VibratorHandles : sw::SceneSystem {
  using SceneSystem::SceneSystem;
  ~VibratorHandles() override {
#ifdef __ANDROID__
    AndroidTaptic::Detach();
#endif
  }
};

// The built-in player of a run, made with the run's seed on its first frame.
struct AutoPlayerSeat : sw::SceneSystem {
  using SceneSystem::SceneSystem;

  std::unique_ptr<AutoPlayer> player;
};

}  // namespace

sw::GameHooks GameAppHooks() {
  sw::GameHooks hooks;
  hooks.options = MakeGameOptionParser();
  hooks.buildScene = [](sw::Scene& scene, const sw::AppOptions& options, std::string* error) {
    // The game's layers, sounds and pictures are known before its data names them.
    RegisterGameContent(scene);
    // The level manager builds its first level as the scene loads: the levels of a folder
    // given on the command line are read first.
    const GameOptions* game = GameOptionsOf(options);
    if (game != nullptr && !game->levelDir.empty() &&
        !UseLevelFolder(scene, game->levelDir, error)) {
      return false;
    }
    scene.System<VibratorHandles>();
    // The run keeps the game's rules: a level that breaks them is refused, never played.
    scene.System<LevelRules>();
    if (!sw::LoadScene(scene, kMainScene, error)) {
      return false;
    }
    // The first level was built as the scene loaded; refused, it has said why and the run ends.
    if (sw::Application::quitRequested()) {
      return true;
    }
    std::vector<sw::GameObject*> roots;
    for (const auto& root : scene.roots()) {
      roots.push_back(root.get());
    }
    if (std::string why; !CheckMainSceneRules(roots, &why)) {
      *error = std::string(kMainScene) + ": at /: " + why;
      return false;
    }
    return true;
  };
  hooks.checkData = [](const std::string& folder) {
    return sw::CheckDataFolder(folder, GameDataRules());
  };
  // The built-in player feeds the pointer like one more input source, after the window's and
  // the script's events; it is made with the run's seed, so its play repeats with it. Both the
  // player and the match count belong to the run's scene: hooks used for several runs start
  // each one afresh.
  hooks.beforeFrame = [](sw::Scene& scene, const sw::AppOptions& options) {
    const GameOptions* game = GameOptionsOf(options);
    if (game == nullptr || !game->autoplay) {
      return;
    }
    std::unique_ptr<AutoPlayer>& player = scene.System<AutoPlayerSeat>().player;
    if (player == nullptr) {
      player = std::make_unique<AutoPlayer>(options.seed.value_or(0),
                                            AutoPlayer::SkillNamed(game->autoplaySkill));
    }
    player->Feed(scene);
  };
  hooks.afterFrame = [](sw::Scene& scene, const sw::AppOptions& options) {
    const GameOptions* game = GameOptionsOf(options);
    if (game != nullptr && game->matches) {
      scene.System<MatchCounter>().AfterFrame(*game->matches);
    }
  };
  return hooks;
}
