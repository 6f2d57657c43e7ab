#include "engine/data/template_store.h"

namespace sw {

GameObject* TemplateStore::Find(std::string_view path) const {
  for (const Entry& entry : _entries) {
    if (entry.path == path && entry.root) {
      return entry.root.Get();
    }
  }
  return nullptr;
}

void TemplateStore::Add(std::string path, GameObject& root) {
  // An entry whose root is gone (a failed load took it out again) makes room for the new one.
  std::erase_if(_entries, [&path](const Entry& e) { return !e.root || e.path == path; });
  _entries.push_back({std::move(path), Ref<GameObject>(&root)});
}

}  // namespace sw
