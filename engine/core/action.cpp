/*
 * Gives callbacks an identity and runs lists of them in the order they were added. RemoveLast
 * finds a registration through Action's equality. During a run, removal and clearing only mark
 * entries, and the outermost Invoke erases them once it ends.
 */
#include "engine/core/action.h"

#include <algorithm>

namespace sw {
namespace {

// Starts at 1, leaving 0 to default-constructed actions.
size_t NextUnboundId() {
  static size_t next = 0;
  return ++next;
}

}  // namespace

Action::Action(Call call) : _unboundId(NextUnboundId()), _call(std::move(call)) {}

bool Action::operator==(const Action& other) const {
  if (_bound != other._bound) {
    return false;
  }
  if (!_bound) {
    return _unboundId == other._unboundId;
  }
  if (!(_target == other._target)) {
    return false;
  }
  // A callback bound without a member function has no key, so two of them on one target are equal,
  // but neither equals a keyed one.
  if (_keyType == nullptr || other._keyType == nullptr) {
    return _keyType == other._keyType;
  }
  return *_keyType == *other._keyType && _key == other._key;
}

bool ActionList::RemoveLast(const Action& action) {
  for (size_t i = _entries.size(); i-- > 0;) {
    if (!_entries[i].removed && _entries[i].action == action) {
      _entries[i].removed = true;
      if (_running == 0) {
        Compact();
      }
      return true;
    }
  }
  return false;
}

void ActionList::Invoke() {
  const size_t count = _entries.size();
  _running++;
  for (size_t i = 0; i < count; ++i) {
    _entries[i].action();
  }
  _running--;
  // A nested run must not erase entries an outer one is still indexing.
  if (_running == 0) {
    Compact();
  }
}

void ActionList::Clear() {
  if (_running > 0) {
    for (Entry& e : _entries) {
      e.removed = true;
    }
  } else {
    _entries.clear();
  }
}

size_t ActionList::size() const {
  return static_cast<size_t>(std::count_if(_entries.begin(), _entries.end(), [](const Entry& e) {
    return !e.removed && e.action.IsAlive();
  }));
}

void ActionList::Compact() {
  std::erase_if(_entries, [](const Entry& e) { return e.removed || !e.action.IsAlive(); });
}

}  // namespace sw
