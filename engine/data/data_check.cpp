#include "engine/data/data_check.h"

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/layer_mask.h"
#include "engine/core/scene.h"
#include "engine/data/load_session.h"
#include "engine/data/material_file.h"
#include "engine/fields/data_folder.h"
#include "engine/fields/json_parser.h"
#include "engine/fx/particle_effect.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace sw {
namespace {

using loader::LoadSession;

const std::vector<std::pair<std::string, DataFileCheck>>& TheChecks() {
  static const std::vector<std::pair<std::string, DataFileCheck>> checks = {
      {".clip.json",
       [](const Json& document, const std::string& path, std::string* error) {
         AnimationClip clip;
         return clip.Read(document, path, error);
       }},
      {".fx.json",
       [](const Json& document, const std::string& path, std::string* error) {
         ParticleEffect effect;
         return effect.Read(document, path, error);
       }},
      {".controller.json",
       [](const Json& document, const std::string& path, std::string* error) {
         AnimatorController controller;
         return controller.Read(document, std::filesystem::path(path).parent_path().string(), path,
                                error);
       }},
  };
  return checks;
}

const DataFileCheck* FindCheck(const std::string& file) {
  for (const auto& [suffix, check] : TheChecks()) {
    if (file.size() >= suffix.size() && file.ends_with(suffix)) {
      return &check;
    }
  }
  return nullptr;
}

// Every .json file under a folder (or, not `recursive`, in it, as --level-dir reads levels),
// sorted, so that check runs print in a stable order. A folder of the data archive is listed
// from its manifest. Entries that cannot be read (a link loop) are reported in `skipped`.
std::vector<std::string> DataFiles(const std::string& folder, bool recursive = true,
                                   std::vector<std::string>* skipped = nullptr) {
  std::vector<std::string> files;
  std::string error;
  if (!ListDataFolder(folder, ".json", recursive, files, &error, skipped) && skipped != nullptr) {
    skipped->push_back(error);
  }
  return files;
}

}  // namespace

int CheckDataFolder(const std::string& folder, const DataRules& rules) {
  namespace fs = std::filesystem;
  const std::string previous = DataFolder();
  const std::string given = folder.empty() ? previous : folder;
  // A data archive is checked as the data folder it holds.
  if (IsDataArchivePath(given)) {
    SetDataFolder(given);
    std::string error;
    if (DataRootArchive(&error) != nullptr && !DataFileExists(given + "/materials.json")) {
      error = given + ": expected a data archive with materials.json at the top, found none";
    }
    if (!error.empty()) {
      std::fprintf(stderr, "%s\n", error.c_str());
      SetDataFolder(previous);
      return 1;
    }
  }
  if (!IsDataFolder(given)) {
    std::fprintf(stderr,
                 "%s: expected a data folder (one with materials.json), a data archive or a "
                 "folder of level files, found no folder\n",
                 given.c_str());
    SetDataFolder(previous);
    return 1;
  }
  // A data folder has its material table at the top; any other folder is taken as a folder of
  // level files, checked against the game's own data folder (its templates and layers).
  const bool levelFolder = !DataFileExists((fs::path(given) / "materials.json").string());
  std::vector<std::string> unreadable;
  const std::vector<std::string> files = DataFiles(given, /*recursive=*/!levelFolder, &unreadable);
  if (levelFolder && files.empty()) {
    for (const std::string& message : unreadable) {
      std::fprintf(stderr, "%s\n", message.c_str());
    }
    std::fprintf(stderr,
                 "%s: expected a data folder (one with materials.json) or a folder of level "
                 "files, found neither\n",
                 given.c_str());
    return 1;
  }
  if (!levelFolder) {
    SetDataFolder(given);
  }
  // Problems are gathered first and printed once every file is checked: whether a failure is
  // the fault of a template it uses is known only once that template was checked by itself.
  struct Problem {
    std::string message;
    std::string cause;  // the innermost template that failed while building the file, if any
    std::string file;
  };
  std::vector<Problem> problems;
  auto report = [&problems](const std::string& message, const std::string& file = "") {
    problems.push_back({message, "", file});
  };
  auto reportWithCause = [&problems](const std::string& message, const LoadSession& session,
                                     const std::string& file) {
    problems.push_back({message, session.failedTemplate(), file});
  };
  for (const std::string& message : unreadable) {
    report(message);
  }
  // Every file is built in a scene set up as the game sets up its own; the layer names that the
  // scene files give are kept for the files checked after them (levels and templates name them).
  Layers learned;
  {
    Scene probe;
    if (rules.prepare) {
      rules.prepare(probe);
    }
    learned = probe.layers();
  }
  auto setUp = [&rules, &learned](Scene& scene) {
    if (rules.prepare) {
      rules.prepare(scene);
    }
    scene.layers() = learned;
  };
  // The material table first: scenes and templates name its materials.
  std::string error;
  if (!MaterialFile::EnsureLoaded(&error)) {
    report(error);
  }
  if (levelFolder) {
    // The game's scenes name the layers that levels use; their own problems are not this
    // check's.
    for (const std::string& file : DataFiles(DataFolder())) {
      Json document;
      std::string ignored;
      if (JsonParser::ParseFile(file, document, &ignored) && document.is_object() &&
          document.contains("objects")) {
        Scene scene;
        setUp(scene);
        LoadSession session(scene, /*attach=*/false);
        session.LoadSceneDocument(document, file, &ignored);
        learned = scene.layers();
      }
    }
  }
  const std::string mainTable =
      (fs::path(DataFolder()) / "materials.json").lexically_normal().string();
  // Scenes come before templates: a scene's settings name the layers its templates use.
  std::vector<std::string> templates;
  for (const std::string& file : files) {
    Json document;
    if (!JsonParser::ParseFile(file, document, &error)) {
      report(error, file);
      continue;
    }
    if (const DataFileCheck* check = FindCheck(file)) {
      if (!(*check)(document, file, &error)) {
        report(error, file);
      }
      continue;
    }
    if (levelFolder && !(document.is_object() && document.contains("object"))) {
      report(file + ": at /: expected a level (a template file: \"object\"), found " +
                 DescribeJson(document),
             file);
    } else if (document.is_object() && document.contains("materials")) {
      std::vector<std::shared_ptr<Material>> materials;
      // The data folder's own table was reported when it was loaded.
      if (!MaterialFile::Read(document, file, materials, &error) && file != mainTable) {
        report(error, file);
      }
    } else if (document.is_object() && document.contains("object")) {
      templates.push_back(file);
    } else if (document.is_object() && document.contains("objects")) {
      // Each file is built in a scene of its own and never started: checking runs no game code.
      Scene scene;
      setUp(scene);
      LoadSession session(scene, /*attach=*/false, rules.scene);
      if (!session.LoadSceneDocument(document, file, &error)) {
        reportWithCause(error, session, file);
      } else {
        learned = scene.layers();
      }
    } else {
      report(file +
                 ": at /: expected a scene (\"objects\"), a template (\"object\") or a "
                 "material table (\"materials\"), found " +
                 DescribeJson(document),
             file);
    }
  }
  for (const std::string& file : templates) {
    Scene scene;
    setUp(scene);
    LoadSession session(scene, /*attach=*/false);
    const GameObject* root = session.LoadTemplateFile(file, &error);
    if (root == nullptr) {
      reportWithCause(error, session, file);
      continue;
    }
    // Each file of a level folder is a level, and keeps the game's rules for one.
    if (std::string why; levelFolder && rules.level && !rules.level(*root, &why)) {
      report(file + ": at /object: " + why, file);
    }
  }
  // A file that fails only because a template it uses fails is not counted again when that
  // template is one of the files checked and fails by itself: the template's own line says what
  // is wrong. A template that is fine alone (a limit reached only in context) or that fails only
  // through another (a cycle) leaves the failure to the file itself.
  auto failsByItself = [&](const std::string& file) {
    return std::any_of(problems.begin(), problems.end(), [&](const Problem& p) {
      return p.file == file && (p.cause.empty() || p.cause == file);
    });
  };
  int bad = 0;
  for (const Problem& problem : problems) {
    const std::string& cause = problem.cause;
    if (!cause.empty() && cause != problem.file &&
        std::find(files.begin(), files.end(), cause) != files.end() && failsByItself(cause)) {
      continue;
    }
    std::fprintf(stderr, "%s\n", problem.message.c_str());
    ++bad;
  }
  std::printf("%zu %s checked, %d with problems\n", files.size(),
              levelFolder ? "level files" : "data files", bad);
  SetDataFolder(previous);
  return bad == 0 ? 0 : 1;
}

}  // namespace sw
