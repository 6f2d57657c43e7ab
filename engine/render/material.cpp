/*
 * Copies materials and keeps one program-wide table that maps names to shared materials.
 */
#include "engine/render/material.h"

#include <map>

namespace sw {
namespace {

// std::less<> lets Find look up a string_view without building a std::string.
std::map<std::string, std::shared_ptr<Material>, std::less<>>& Table() {
  static std::map<std::string, std::shared_ptr<Material>, std::less<>> table;
  return table;
}

}  // namespace

std::shared_ptr<Material> Material::Clone() const {
  return std::make_shared<Material>(*this);
}

void MaterialTable::Add(const std::string& name, std::shared_ptr<Material> material) {
  // A name added twice keeps the later material.
  Table()[name] = std::move(material);
}

std::shared_ptr<Material> MaterialTable::Find(std::string_view name) {
  const auto it = Table().find(name);
  return it == Table().end() ? nullptr : it->second;
}

void MaterialTable::Clear() {
  Table().clear();
}

}  // namespace sw
