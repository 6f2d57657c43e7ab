#pragma once

// The loader's own parts, shared by the scene loader and the data check: the reader of one file
// and one call of the loader. Nothing outside engine/data includes this.

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/data/data_check.h"
#include "engine/data/scene_settings.h"
#include "engine/fields/component_fields.h"
#include "engine/fields/field_codec.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sw::loader {

std::string Quoted(std::string_view text);
// A path given to the loader: relative ones start at the data folder.
std::string ResolvePath(const std::string& path);

class LoadSession;

// The reader of one file: paths of object references are looked up among the file's own
// objects. In a scene file a path starts with the name of a root object; in a template file it
// starts below the template's root ("." is the root itself), so that renaming an instance
// breaks nothing.
class FileReader final : public FieldReader {
 public:
  FileReader(LoadSession& session, std::string file, bool isTemplate)
      : FieldReader(std::move(file)), _session(session), _isTemplate(isTemplate) {}

  GameObject* FindObject(std::string_view path) override;
  GameObject* FindTemplate(std::string_view path) override;
  int FindLayer(std::string_view name) override;
  Scene* scene() override;

  void Take(const FieldReader& other) { Adopt(other); }

  std::vector<GameObject*> roots;

  // Component values are read once the whole file is built, so that references may point
  // forward.
  struct PendingValues {
    Component* component = nullptr;
    const ComponentType* type = nullptr;
    const Json* values = nullptr;
    std::vector<std::string> place;
  };
  std::vector<PendingValues> pending;

 private:
  GameObject* Child(const std::vector<GameObject*>& candidates, std::string_view name,
                    std::string_view path);

  LoadSession& _session;
  bool _isTemplate = false;
};

// One call of the loader. Everything is built off-scene; templates put into the store along the
// way are taken out again when the load fails.
class LoadSession {
 public:
  LoadSession(Scene& scene, bool attach, SceneCheck sceneCheck = {})
      : _scene(scene), _attach(attach), _sceneCheck(std::move(sceneCheck)) {}

  bool LoadSceneDocument(const Json& document, const std::string& file, std::string* error);
  GameObject* LoadTemplateFile(const std::string& path, std::string* error);
  void DropNewTemplates();
  // The stored template of a path met while reading `reader`'s file.
  GameObject* StoredTemplateFor(std::string_view path, FileReader& reader);

 private:
  friend class FileReader;

  bool ReadTemplateDocument(const std::string& resolved, std::shared_ptr<const Json>& document,
                            std::string& error);
  bool BuildInto(GameObject& object, const Json& j, FileReader& reader, int depth);
  bool BuildInstance(GameObject& object, const Json& path, FileReader& reader, int depth);
  bool ReadComponents(GameObject& object, const Json& list, FileReader& reader);
  bool ReadComponentKeys(Component& component, const ComponentType& type, const Json& values,
                         FileReader& reader, bool allowType);
  bool ApplyOverrides(GameObject& root, const Json& overrides, FileReader& reader);
  bool ApplyOverride(GameObject& target, const Json& values, FileReader& reader);
  bool ReadCommonKey(GameObject& object, const std::string& key, const Json& value,
                     FileReader& reader);
  bool ReadPending(FileReader& reader);
  bool ReadSettings(const Json& settings, FileReader& reader,
                    std::vector<SceneSettings::Apply>& changes);
  int FindLayer(std::string_view name) const;

 public:
  // The innermost template file that failed to build during this session, if one did: a file
  // that fails only because of it has no problem of its own.
  const std::string& failedTemplate() const { return _failedTemplate; }

 private:
  void NoteFailedTemplate(const std::string& resolved) {
    if (_failedTemplate.empty()) {
      _failedTemplate = resolved;
    }
  }

  std::string _failedTemplate;
  Scene& _scene;
  bool _attach = true;
  SceneCheck _sceneCheck;  // the game's rules for a built scene file, if any
  int _objects = 0;
  std::vector<std::string> _openTemplates;  // the chain of templates being built, for cycles
  std::vector<GameObject*> _newTemplates;
  std::map<std::string, std::shared_ptr<const Json>> _documents;
  std::map<std::string, int, std::less<>> _fileLayers;  // layer names of the scene's settings
};

}  // namespace sw::loader
