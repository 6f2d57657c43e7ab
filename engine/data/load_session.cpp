/*
 * Turns parsed scene and template documents into trees of GameObjects, checking keys on the way
 * and reporting a problem with its place in the file. Control goes from LoadSceneDocument or
 * LoadTemplateFile into BuildInto, which calls itself for children and goes through BuildInstance
 * for an object made from a template. The work has two passes: building creates objects and
 * components and queues component values in the FileReader, then ReadPending reads that queue. The
 * readers of one session share its document cache, object count, chain of open templates and list
 * of new templates. A scene's settings and objects reach the Scene only once everything has
 * succeeded.
 */
#include "engine/data/load_session.h"

#include "engine/core/layer_mask.h"
#include "engine/data/material_file.h"
#include "engine/data/template_store.h"
#include "engine/fields/data_folder.h"
#include "engine/fields/json_parser.h"
#include "engine/render/render_fields.h"

#include <algorithm>
#include <filesystem>

namespace sw::loader {
namespace {

// Bounds that keep a hostile or broken file from exhausting the stack or the memory.
constexpr int kMaxObjectDepth = 48;         // nested objects, counted through templates
// BuildInstance compares this with the length of _openTemplates before it opens one more, so 16
// may be open at once and a 17th is refused.
constexpr int kMaxTemplateDepth = 16;       // templates inside templates
// BuildInto counts over the whole session and never resets. An instance counts once for its own
// entry and once for its template's root, so 100 instances of a template with 50 plain objects
// spend 100 * 51 = 5100.
constexpr int kMaxObjectsPerLoad = 200000;  // objects one load may build
constexpr float kMinScale = 1.0e-6f;        // a zero scale cannot be inverted

// Text for error messages only. The keys really accepted are the ones tested in BuildInto and
// ReadCommonKey, so a new key has to be added there as well as here.
constexpr std::string_view kObjectKeys =
    "one of \"name\", \"tag\", \"layer\", \"active\", \"position\", \"rotation\", \"scale\", "
    "\"components\", \"children\", \"template\", \"overrides\"";
// Shorter than the list above because an override changes objects the template already has:
// ApplyOverride refuses "children", "template" and "overrides".
constexpr std::string_view kOverrideKeys =
    "one of \"name\", \"tag\", \"layer\", \"active\", \"position\", \"rotation\", \"scale\", "
    "\"components\"";

}  // namespace

std::string Quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

// The result is the key of the template store, the document cache and the cycle check, so two
// spellings of one path must give one string: "a/../b.json" and "b.json" both become the data
// folder plus "b.json". Only the text is worked on, so a file that does not exist passes here and
// fails when it is parsed.
std::string ResolvePath(const std::string& path) {
  std::filesystem::path p(path);
  if (p.is_relative()) {
    p = std::filesystem::path(DataFolder()) / p;
  }
  return p.lexically_normal().string();
}

// --- FileReader -------------------------------------------------------------------------------

GameObject* FileReader::Child(const std::vector<GameObject*>& candidates, std::string_view name,
                              std::string_view path) {
  // The loop does not stop at the first match, because a second object of the same name makes the
  // path ambiguous. Null therefore has two meanings: nothing found, with no failure recorded, or
  // several found, with the failure set on this reader.
  GameObject* found = nullptr;
  int count = 0;
  for (GameObject* candidate : candidates) {
    if (candidate->name == name) {
      found = candidate;
      ++count;
    }
  }
  if (count > 1) {
    FailWith("a path that names one object", Quoted(path) + ", where " + Quoted(name) + " names " +
                                                 std::to_string(count) + " objects");
    return nullptr;
  }
  return found;
}

// Walks the path one name at a time, each step searching the children of the object found before.
// Null without a recorded failure means no such object, and the caller decides whether that is an
// error.
GameObject* FileReader::FindObject(std::string_view path) {
  if (roots.empty()) {
    return nullptr;
  }
  if (_isTemplate && (path == "." || path.empty())) {
    return roots.front();
  }
  // The first step searches the root objects in a scene file but the root's children in a
  // template, so a template path never holds the root's own name.
  std::vector<GameObject*> candidates = _isTemplate ? std::vector<GameObject*>{} : roots;
  if (_isTemplate) {
    for (int i = 0; i < roots.front()->childCount(); ++i) {
      candidates.push_back(roots.front()->GetChild(i));
    }
  }
  GameObject* current = nullptr;
  size_t start = 0;
  while (start <= path.size()) {
    // For "Table/Leg" the first slash is at 5, giving "Table" and a next start of 6; then no slash
    // is left, the size 9 is used, "Leg" is taken and start becomes 10, which ends the loop.
    // "Table/" leaves start at 6, equal to the size, so one more round sees an empty name and
    // returns null.
    const size_t slash = std::min(path.find('/', start), path.size());
    const std::string_view name = path.substr(start, slash - start);
    if (name.empty()) {
      return nullptr;
    }
    current = Child(candidates, name, path);
    if (current == nullptr) {
      return nullptr;
    }
    candidates.clear();
    for (int i = 0; i < current->childCount(); ++i) {
      candidates.push_back(current->GetChild(i));
    }
    start = slash + 1;
  }
  return current;
}

GameObject* FileReader::FindTemplate(std::string_view path) {
  return _session.StoredTemplateFor(path, *this);
}

int FileReader::FindLayer(std::string_view name) {
  return _session.FindLayer(name);
}

Scene* FileReader::scene() {
  return &_session._scene;
}

// --- LoadSession ------------------------------------------------------------------------------

void LoadSession::DropNewTemplates() {
  // Covers the templates stored by this session only; those that were in the store before it began
  // are not in the list and stay.
  for (GameObject* root : _newTemplates) {
    _scene.DestroyTemplate(root);
  }
  _newTemplates.clear();
}

// The file's own names win over the scene's, because the settings are applied to the scene only at
// the end of a load while objects need the names during it.
int LoadSession::FindLayer(std::string_view name) const {
  auto it = _fileLayers.find(name);
  return it != _fileLayers.end() ? it->second : _scene.layers().NameToLayer(name);
}

// Parses each template file once per session, however many instances use it. The cache also keeps
// the documents alive: queued component values are plain pointers into them. A file that fails to
// parse is not cached.
bool LoadSession::ReadTemplateDocument(const std::string& resolved,
                                       std::shared_ptr<const Json>& document, std::string& error) {
  auto it = _documents.find(resolved);
  if (it != _documents.end()) {
    document = it->second;
    return true;
  }
  auto parsed = std::make_shared<Json>();
  if (!JsonParser::ParseFile(resolved, *parsed, &error)) {
    return false;
  }
  document = parsed;
  _documents.emplace(resolved, parsed);
  return true;
}

// Finds or builds the template that a field refers to, as opposed to BuildInstance, which copies a
// template into the tree. Failures are recorded on `reader`, the file that holds the reference.
GameObject* LoadSession::StoredTemplateFor(std::string_view path, FileReader& reader) {
  if (!IsDataRelative(path)) {
    reader.FailWith("a template path inside the data folder", Quoted(path));
    return nullptr;
  }
  const std::string resolved = ResolvePath(std::string(path));
  if (GameObject* stored = _scene.System<TemplateStore>().Find(resolved)) {
    return stored;
  }
  // Reached when a nested piece refers back to a template around it: A is being built and contains
  // an instance of B, and a field of B names A. A is open but not yet stored, so loading it here
  // would start the same work again without end.
  if (std::find(_openTemplates.begin(), _openTemplates.end(), resolved) != _openTemplates.end()) {
    reader.FailWith("a template that is not still being built around this place", Quoted(path));
    return nullptr;
  }
  std::string error;
  GameObject* root = LoadTemplateFile(resolved, &error);
  if (root == nullptr) {
    NoteFailedTemplate(resolved);
    reader.FailWith("a usable template file", Quoted(path) + " (" + error + ")");
  }
  return root;
}

// Builds the shared copy that the store hands out. `resolved` must come from ResolvePath, since it
// is used as the store's key, and `error` must not be null, since failures write to it unchecked.
GameObject* LoadSession::LoadTemplateFile(const std::string& resolved, std::string* error) {
  if (GameObject* stored = _scene.System<TemplateStore>().Find(resolved)) {
    return stored;
  }
  std::shared_ptr<const Json> document;
  std::string readError;
  if (!ReadTemplateDocument(resolved, document, readError)) {
    *error = readError;
    return nullptr;
  }
  FileReader reader(*this, resolved, /*isTemplate=*/true);
  GameObject* root = _scene.CreateTemplate("");
  _newTemplates.push_back(root);
  reader.roots.push_back(root);
  // The file stays on the chain only while its objects are built. It is taken off before
  // ReadPending, when the template is stored and references to it can be answered.
  _openTemplates.push_back(resolved);
  bool ok = false;
  if (!document->is_object() || !document->contains("object") || document->size() != 1) {
    reader.Fail("a template file: an object with only the key \"object\"", *document);
  } else {
    auto place = reader.At("object");
    ok = BuildInto(*root, (*document)["object"], reader, 0);
  }
  _openTemplates.pop_back();
  // Stored before its values are read, so that a template may name its own file (a piece that
  // spawns more of itself).
  _scene.System<TemplateStore>().Add(resolved, *root);
  ok = ok && ReadPending(reader);
  if (!ok) {
    *error = reader.Message();
    // Taken off the list before it is destroyed, or DropNewTemplates would destroy the same root a
    // second time. Other templates stored while this one was built remain listed until
    // DropNewTemplates runs.
    _newTemplates.erase(std::remove(_newTemplates.begin(), _newTemplates.end(), root),
                        _newTemplates.end());
    _scene.DestroyTemplate(root);
    return nullptr;
  }
  return root;
}

// Reads one key that plain objects, instances and overrides have in common, and writes it to the
// object at once rather than queueing it. A key it does not know ends at the last line as an
// error, so callers can pass on whatever they do not handle.
bool LoadSession::ReadCommonKey(GameObject& object, const std::string& key, const Json& value,
                                FileReader& reader) {
  auto place = reader.At(key);
  // Limits stay on the reader until they are set again, so those of an earlier key are cleared
  // here; otherwise the bounds of a "scale" could apply to a "position" read after it.
  reader.SetLimits({});
  Transform& t = object.transform();
  if (key == "name") {
    // A name is a step of a path: it cannot hold the separator.
    if (value.is_string() && value.get_ref<const std::string&>().find('/') != std::string::npos) {
      return reader.Fail("a name without '/'", value);
    }
    return FieldCodec<std::string>::Read(value, object.name, reader);
  }
  if (key == "tag") {
    return FieldCodec<std::string>::Read(value, object.tag, reader);
  }
  if (key == "layer") {
    if (value.is_string()) {
      const int layer = reader.FindLayer(value.get_ref<const std::string&>());
      if (layer < 0) {
        return reader.Fail("a layer number or the name of a layer", value);
      }
      object.layer = layer;
      return true;
    }
    reader.SetLimits({0, 31});
    return FieldCodec<int>::Read(value, object.layer, reader);
  }
  if (key == "active") {
    bool active = true;
    if (!FieldCodec<bool>::Read(value, active, reader)) {
      return false;
    }
    object.SetActive(active);
    return true;
  }
  if (key == "position") {
    Vec3 position(0.0f);
    if (!FieldCodec<Vec3>::Read(value, position, reader)) {
      return false;
    }
    t.SetLocalPosition(position);
    return true;
  }
  if (key == "rotation") {
    Vec3 euler(0.0f);
    reader.SetLimits({-1.0e5, 1.0e5});
    if (!FieldCodec<Vec3>::Read(value, euler, reader)) {
      return false;
    }
    t.SetLocalRotation(math::Euler(euler));
    return true;
  }
  if (key == "scale") {
    Vec3 scale(1.0f);
    reader.SetLimits({-1.0e6, 1.0e6});
    // A single number is a uniform scale: 2 gives (2, 2, 2).
    if (value.is_number()) {
      float uniform = 1.0f;
      if (!FieldCodec<float>::Read(value, uniform, reader)) {
        return false;
      }
      scale = Vec3(uniform);
    } else if (!FieldCodec<Vec3>::Read(value, scale, reader)) {
      return false;
    }
    // Each part is tested by its size, so a mirroring scale of -1 passes while 0 or 1.0e-7 on one
    // axis fails the whole key.
    if (std::abs(scale.x) < kMinScale || std::abs(scale.y) < kMinScale ||
        std::abs(scale.z) < kMinScale) {
      return reader.Fail("a scale with no part zero", value);
    }
    t.SetLocalScale(scale);
    return true;
  }
  return reader.FailWith(kObjectKeys, Quoted(key));
}

// Fills an object that already exists and already has an owner, so on failure it just returns
// false and the half-built tree goes with that owner. `depth` starts at 0, so levels 0 to 47 are
// accepted and 48 is refused.
bool LoadSession::BuildInto(GameObject& object, const Json& j, FileReader& reader, int depth) {
  if (!j.is_object()) {
    return reader.Fail("an object", j);
  }
  if (depth >= kMaxObjectDepth) {
    return reader.FailWith("at most " + std::to_string(kMaxObjectDepth) + " levels of objects",
                           "more");
  }
  if (++_objects > kMaxObjectsPerLoad) {
    return reader.FailWith("at most " + std::to_string(kMaxObjectsPerLoad) + " objects", "more");
  }
  // An instance starts as a copy of its template; the keys below then apply on top of it.
  const bool isInstance = j.contains("template");
  if (isInstance) {
    auto place = reader.At("template");
    if (!BuildInstance(object, j["template"], reader, depth)) {
      return false;
    }
  } else if (j.contains("overrides")) {
    auto place = reader.At("overrides");
    return reader.FailWith("\"overrides\" only next to \"template\"", "no \"template\"");
  } else {
    object.name = "GameObject";
  }
  for (const auto& [key, value] : j.items()) {
    if (key == "template" || key == "overrides") {
      continue;
    }
    if (key == "components") {
      auto place = reader.At(key);
      if (!ReadComponents(object, value, reader)) {
        return false;
      }
    } else if (key == "children") {
      auto place = reader.At(key);
      if (!value.is_array()) {
        return reader.Fail("an array of objects", value);
      }
      for (size_t i = 0; i < value.size(); ++i) {
        auto childPlace = reader.At(i);
        auto child = std::make_unique<GameObject>(_scene, "GameObject");
        GameObject& built = *child;
        // Attached before it is built, so the parent owns it from the start. On an instance these
        // children are added after the ones the template made.
        object.AddChild(std::move(child));
        if (!BuildInto(built, value[i], reader, depth + 1)) {
          return false;
        }
      }
    } else if (!ReadCommonKey(object, key, value, reader)) {
      return false;
    }
  }
  // Applied after the loop whatever the order of keys in the file, so overrides win over keys
  // written beside "template" and can also reach children added there.
  if (isInstance && j.contains("overrides")) {
    auto place = reader.At("overrides");
    return ApplyOverrides(object, j["overrides"], reader);
  }
  return true;
}

// Builds the template's content straight into `object`, using a reader of its own so that paths in
// the template are looked up below this instance. The depth is passed on unchanged because the
// template's root is this same object, not a child of it.
bool LoadSession::BuildInstance(GameObject& object, const Json& path, FileReader& reader,
                                int depth) {
  if (!path.is_string() || path.get_ref<const std::string&>().empty()) {
    return reader.Fail("the path of a template file", path);
  }
  const std::string& given = path.get_ref<const std::string&>();
  if (!IsDataRelative(given)) {
    return reader.Fail("a template path inside the data folder", path);
  }
  if (static_cast<int>(_openTemplates.size()) >= kMaxTemplateDepth) {
    return reader.FailWith(
        "at most " + std::to_string(kMaxTemplateDepth) + " templates inside each other", "more");
  }
  const std::string resolved = ResolvePath(given);
  // If A contains B and B contains A, the chain is A, B when A is met again, and the build stops
  // here instead of recursing.
  if (std::find(_openTemplates.begin(), _openTemplates.end(), resolved) != _openTemplates.end()) {
    return reader.Fail("a template that does not contain itself", path);
  }
  std::shared_ptr<const Json> document;
  std::string error;
  if (!ReadTemplateDocument(resolved, document, error)) {
    NoteFailedTemplate(resolved);
    return reader.FailWith("a usable template file", Quoted(given) + " (" + error + ")");
  }
  // The instance is built from the template's file exactly as the stored template is, so that
  // Instantiate of the stored one gives the same objects.
  FileReader templateReader(*this, resolved, /*isTemplate=*/true);
  templateReader.roots.push_back(&object);
  _openTemplates.push_back(resolved);
  bool ok = false;
  if (!document->is_object() || !document->contains("object") || document->size() != 1) {
    templateReader.Fail("a template file: an object with only the key \"object\"", *document);
  } else {
    auto place = templateReader.At("object");
    ok = BuildInto(object, (*document)["object"], templateReader, depth);
  }
  _openTemplates.pop_back();
  // The template's own values are read before control returns to the outer file, whose overrides
  // wait in the outer reader's queue and so are written later.
  ok = ok && ReadPending(templateReader);
  if (!ok) {
    // Nested failures return from the inside out and only the first note is kept, so the innermost
    // file is remembered. The message below wraps the inner one in brackets, one level per
    // template.
    NoteFailedTemplate(resolved);
    return reader.FailWith("a usable template file",
                           Quoted(given) + " (" + templateReader.Message() + ")");
  }
  return true;
}

bool LoadSession::ReadComponents(GameObject& object, const Json& list, FileReader& reader) {
  if (!list.is_array()) {
    return reader.Fail("an array of components", list);
  }
  for (size_t i = 0; i < list.size(); ++i) {
    auto place = reader.At(i);
    const Json& entry = list[i];
    if (!entry.is_object() || !entry.contains("type")) {
      return reader.Fail("a component: an object with \"type\"", entry);
    }
    const ComponentType* type = nullptr;
    {
      auto typePlace = reader.At("type");
      const Json& typeName = entry["type"];
      if (!typeName.is_string()) {
        return reader.Fail("the name of a component type", typeName);
      }
      type = ComponentRegistry::Find(typeName.get_ref<const std::string&>());
      if (type == nullptr) {
        return reader.Fail("the name of a registered component type", typeName);
      }
      if (!type->create) {
        return reader.Fail("a component type that can be made from data", typeName);
      }
    }
    // The object owns the component from here on. It holds its default values until ReadPending,
    // apart from "enabled", which is set at once.
    Component* component = object.AddComponent(type->create());
    if (!ReadComponentKeys(*component, *type, entry, reader, /*allowType=*/true)) {
      return false;
    }
  }
  return true;
}

// Checks the keys of a component's values now and queues the values for when the file is built.
bool LoadSession::ReadComponentKeys(Component& component, const ComponentType& type,
                                    const Json& values, FileReader& reader, bool allowType) {
  if (!values.is_object()) {
    return reader.Fail("an object of field values", values);
  }
  for (const auto& [key, value] : values.items()) {
    if (allowType && key == "type") {
      continue;
    }
    auto place = reader.At(key);
    if (key == "enabled") {
      bool enabled = true;
      if (!FieldCodec<bool>::Read(value, enabled, reader)) {
        return false;
      }
      component.SetEnabled(enabled);
      continue;
    }
    const FieldInfo* field = type.FindField(key);
    // ReadPending casts a field's access to DataField without a test, so this check has to refuse
    // unknown fields and other kinds of access before anything is queued.
    if (field == nullptr || dynamic_cast<const DataField*>(field->access.get()) == nullptr) {
      std::string names = "\"enabled\"";
      for (const FieldInfo& f : type.fields) {
        names += ", \"" + f.name + "\"";
      }
      return reader.FailWith("a field of " + type.name + " (" + names + ")", Quoted(key));
    }
  }
  // The queue holds plain pointers: the component, its type and the JSON values must all outlive
  // ReadPending. The place is copied so that a later error still names the spot in the file.
  reader.pending.push_back({&component, &type, &values, reader.place()});
  return true;
}

// Two readers take part: `instancePaths` finds the target objects below the instance, while the
// values go to `reader`. An object reference inside an overriding value is therefore looked up in
// the outer file, not in the template.
bool LoadSession::ApplyOverrides(GameObject& root, const Json& overrides, FileReader& reader) {
  if (!overrides.is_object()) {
    return reader.Fail("an object of paths inside the template to values", overrides);
  }
  // Paths here are inside the instance, like the template's own references.
  FileReader instancePaths(*this, reader.file(), /*isTemplate=*/true);
  instancePaths.roots.push_back(&root);
  for (const auto& [path, values] : overrides.items()) {
    auto place = reader.At(path);
    GameObject* target = instancePaths.FindObject(path);
    if (instancePaths.failed()) {
      // An ambiguous path is recorded on the temporary reader, so its failure is moved over before
      // that reader goes away.
      reader.Take(instancePaths);
      return false;
    }
    if (target == nullptr) {
      return reader.FailWith("the path of an object inside the template (\".\" for its root)",
                             Quoted(path));
    }
    if (!ApplyOverride(*target, values, reader)) {
      return false;
    }
  }
  return true;
}

bool LoadSession::ApplyOverride(GameObject& target, const Json& values, FileReader& reader) {
  if (!values.is_object()) {
    return reader.Fail("an object of values", values);
  }
  for (const auto& [key, value] : values.items()) {
    if (key == "children" || key == "template" || key == "overrides") {
      auto place = reader.At(key);
      return reader.FailWith(kOverrideKeys, Quoted(key));
    }
    if (key != "components") {
      if (!ReadCommonKey(target, key, value, reader)) {
        return false;
      }
      continue;
    }
    auto place = reader.At(key);
    if (!value.is_object()) {
      return reader.Fail("an object of component types to field values", value);
    }
    for (const auto& [typeName, fields] : value.items()) {
      auto typePlace = reader.At(typeName);
      Component* found = nullptr;
      int count = 0;
      for (const auto& c : target.components()) {
        if (ComponentRegistry::Of(*c).name == typeName) {
          found = c.get();
          ++count;
        }
      }
      // Components are named by type here, so none or two of the same type on the target leaves no
      // single one to change; the count found is put in the message.
      if (count != 1) {
        return reader.FailWith("exactly one " + typeName + " on " + Quoted(target.name),
                               std::to_string(count));
      }
      if (!ReadComponentKeys(*found, ComponentRegistry::Of(*found), fields, reader,
                             /*allowType=*/false)) {
        return false;
      }
    }
  }
  return true;
}

bool LoadSession::ReadPending(FileReader& reader) {
  // NOTE: entries queue in file order and an override comes after the template's own values,
  // so the later value of a field wins.
  const std::vector<std::string> place = reader.place();
  for (const FileReader::PendingValues& entry : reader.pending) {
    reader.SetPlace(entry.place);
    for (const auto& [key, value] : entry.values->items()) {
      if (key == "type" || key == "enabled") {
        continue;
      }
      // The unchecked cast and the use of FindField without a null test rest on ReadComponentKeys
      // having accepted this key.
      const auto* field = static_cast<const DataField*>(entry.type->FindField(key)->access.get());
      auto fieldPlace = reader.At(key);
      if (!field->Read(*entry.component, value, reader)) {
        return false;
      }
    }
  }
  reader.pending.clear();
  reader.SetPlace(place);
  return true;
}

// Reads the sections without changing the scene: each one may give back a function, collected in
// `changes`, that the caller runs only if the whole file is good.
bool LoadSession::ReadSettings(const Json& settings, FileReader& reader,
                               std::vector<SceneSettings::Apply>& changes) {
  if (!settings.is_object()) {
    return reader.Fail("an object of settings sections", settings);
  }
  // The layer names come first: the other sections and the objects may use them.
  std::vector<std::string> order;
  if (settings.contains("layers")) {
    order.push_back("layers");
  }
  for (const auto& [name, section] : settings.items()) {
    if (name != "layers") {
      order.push_back(name);
    }
  }
  for (const std::string& name : order) {
    auto place = reader.At(name);
    const Json& section = settings[name];
    const SceneSettings::SectionReader* read = SceneSettings::Find(name);
    if (read == nullptr) {
      return reader.FailWith("one of " + SceneSettings::Names(), Quoted(name));
    }
    SceneSettings::Apply apply;
    if (!(*read)(section, reader, apply)) {
      // A section reader may return false without saying why, so a general message is added in
      // that case and an existing one is kept.
      return reader.failed() ? false : reader.Fail("valid settings", section);
    }
    if (apply) {
      changes.push_back(std::move(apply));
    }
    if (name == "layers") {
      // The section maps numbers to names and is turned round for lookup: {"8": "Enemy"} stores 8
      // under "Enemy". std::stoi relies on the section reader having refused keys that are not
      // numbers.
      for (const auto& [key, layerName] : section.items()) {
        _fileLayers[layerName.get<std::string>()] = std::stoi(key);
      }
    }
  }
  return true;
}

// Runs in a fixed order: settings, materials, objects, queued values, then the game's rule. Each
// step may use what the earlier ones made ready, and the first failure skips the rest.
bool LoadSession::LoadSceneDocument(const Json& document, const std::string& file,
                                    std::string* error) {
  FileReader reader(*this, file, /*isTemplate=*/false);
  std::vector<std::unique_ptr<GameObject>> built;
  std::vector<SceneSettings::Apply> changes;
  std::string ruleError;  // a game rule the built objects break
  const bool ok = [&] {
    if (!document.is_object() || !document.contains("objects")) {
      return reader.Fail("a scene file: an object with \"objects\"", document);
    }
    for (const auto& [key, value] : document.items()) {
      if (key != "objects" && key != "settings") {
        auto place = reader.At(key);
        return reader.FailWith("\"objects\" or \"settings\"", Quoted(key));
      }
    }
    if (document.contains("settings")) {
      auto place = reader.At("settings");
      if (!ReadSettings(document["settings"], reader, changes)) {
        return false;
      }
    }
    std::string materialError;
    if (!MaterialFile::EnsureLoaded(&materialError)) {
      return reader.FailWith("a usable material table", "(" + materialError + ")");
    }
    auto place = reader.At("objects");
    const Json& objects = document["objects"];
    if (!objects.is_array()) {
      return reader.Fail("an array of objects", objects);
    }
    for (size_t i = 0; i < objects.size(); ++i) {
      auto objectPlace = reader.At(i);
      built.push_back(std::make_unique<GameObject>(_scene, "GameObject"));
      reader.roots.push_back(built.back().get());
      if (!BuildInto(*built.back(), objects[i], reader, 0)) {
        return false;
      }
    }
    if (!ReadPending(reader)) {
      return false;
    }
    // The rule runs after ReadPending so that it sees components with their final values. Its
    // message is kept apart from the reader's because it concerns the built objects and has no
    // place in the JSON beyond the root.
    if (_sceneCheck && !_sceneCheck(reader.roots, &ruleError)) {
      ruleError = file + ": at /: " + ruleError;
      return false;
    }
    return true;
  }();
  if (!ok) {
    if (error != nullptr) {
      *error = ruleError.empty() ? reader.Message() : ruleError;
    }
    // The built objects never entered the scene: they go without running any of their code.
    built.clear();
    DropNewTemplates();
    return false;
  }
  if (!_attach) {
    // A check keeps only the layer names in its scene, for the templates it checks after the
    // scenes.
    for (const auto& [name, layer] : _fileLayers) {
      _scene.layers().SetName(layer, name);
    }
  } else {
    // Settings go in before the objects, so whatever runs when the objects are attached finds them
    // already in force.
    for (const SceneSettings::Apply& apply : changes) {
      apply(_scene);
    }
    _scene.AttachAll(built);
  }
  return true;
}

}  // namespace sw::loader
