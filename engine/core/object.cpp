#include "engine/core/object.h"

#include <cassert>

namespace sw {
namespace {

struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
};

// The table is only touched from the main thread.
struct HandleTable {
  std::vector<Slot> slots{Slot{}};  // slot 0 stays empty: a default handle never resolves
  std::vector<uint32_t> freeSlots;
  size_t live = 0;
};

HandleTable& Table() {
  static HandleTable table;
  return table;
}

Object::Handle Allocate(Object* object) {
  HandleTable& table = Table();
  uint32_t index = 0;
  if (!table.freeSlots.empty()) {
    index = table.freeSlots.back();
    table.freeSlots.pop_back();
  } else {
    index = static_cast<uint32_t>(table.slots.size());
    table.slots.push_back(Slot{});
  }
  table.slots[index].object = object;
  table.live++;
  return Object::Handle{index, table.slots[index].generation};
}

}  // namespace

Object::Object() : _handle(Allocate(this)) {}

Object::Object(const Object&) : _handle(Allocate(this)) {}

Object::~Object() {
  HandleTable& table = Table();
  Slot& slot = table.slots[_handle.index];
  assert(slot.object == this);
  slot.object = nullptr;
  slot.generation++;
  if (slot.generation == 0) {
    slot.generation = 1;
  }
  table.freeSlots.push_back(_handle.index);
  table.live--;
}

Object* Object::Resolve(Handle handle) {
  const HandleTable& table = Table();
  if (handle.index == 0 || handle.index >= table.slots.size()) {
    return nullptr;
  }
  const Slot& slot = table.slots[handle.index];
  return slot.generation == handle.generation ? slot.object : nullptr;
}

size_t Object::LiveCount() {
  return Table().live;
}

}  // namespace sw
