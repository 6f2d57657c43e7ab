/*
 * Turns a file, a text or a template path into objects by way of a LoadSession that lives for a
 * single call. Both scene loaders parse the JSON before they make the session, so a syntax error
 * returns early with no session made. LoadTemplate needs the material table first and stops if
 * that cannot be loaded.
 */
#include "engine/data/scene_loader.h"

#include "engine/data/load_session.h"
#include "engine/data/material_file.h"
#include "engine/fields/json_parser.h"

namespace sw {

using loader::LoadSession;
using loader::ResolvePath;

bool LoadScene(Scene& scene, const std::string& path, std::string* error) {
  const std::string resolved = ResolvePath(path);
  Json document;
  if (!JsonParser::ParseFile(resolved, document, error)) {
    return false;
  }
  LoadSession session(scene, /*attach=*/true);
  return session.LoadSceneDocument(document, resolved, error);
}

bool LoadSceneFromText(Scene& scene, std::string_view text, const std::string& name,
                       std::string* error) {
  Json document;
  if (!JsonParser::Parse(text, name, document, error)) {
    return false;
  }
  LoadSession session(scene, /*attach=*/true);
  return session.LoadSceneDocument(document, name, error);
}

GameObject* LoadTemplate(Scene& scene, const std::string& path, std::string* error) {
  std::string materialError;
  if (!MaterialFile::EnsureLoaded(&materialError)) {
    if (error != nullptr) {
      *error = materialError;
    }
    return nullptr;
  }
  LoadSession session(scene, /*attach=*/true);
  std::string message;
  GameObject* root = session.LoadTemplateFile(ResolvePath(path), &message);
  if (root == nullptr) {
    // Templates this session had already added are dropped too, so a later call cannot find
    // leftovers of the failed load.
    session.DropNewTemplates();
    if (error != nullptr) {
      *error = message;
    }
  }
  return root;
}

}  // namespace sw
