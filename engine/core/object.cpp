#include "engine/core/object.h"

#include <cassert>

namespace sw {

Object::Handle Object::Allocate(Object* object) {
  HandleTable& table = Handles();
  uint32_t index = 0;
  if (!table.freeSlots.empty()) {
    index = table.freeSlots.back();
    table.freeSlots.pop_back();
  } else {
    index = static_cast<uint32_t>(table.slots.size());
    table.slots.push_back(Slot{});
    // Every slot can come free at once: give the free list that room now, while objects are
    // being made, so that destroying one never allocates.
    if (table.freeSlots.capacity() < table.slots.capacity()) {
      table.freeSlots.reserve(table.slots.capacity());
    }
  }
  table.slots[index].object = object;
  table.live++;
  return Object::Handle{index, table.slots[index].generation};
}

Object::Object() : _handle(Allocate(this)) {}

Object::Object(const Object&) : _handle(Allocate(this)) {}

Object::~Object() {
  HandleTable& table = Handles();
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

}  // namespace sw
