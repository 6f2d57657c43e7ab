/*
 * Keeps a state's hooks in four lists, which the Add methods fill and the OnState methods run.
 * Only enter hooks take an extra action, run before the list.
 */
#include "game/framework/i_state.h"

#include "engine/core/component_registry.h"

#include <typeinfo>

const std::string& IState::Name() const {
  // Worked out once and kept; typeid gives the concrete class only after construction, so an
  // earlier call would store a base's name.
  if (_name.empty()) {
    _name = sw::ComponentRegistry::ClassName(typeid(*this));
  }
  return _name;
}

void IState::AddEnterAction(const StateEvent& action) {
  enterEvent.Add(action);
}
void IState::DelEnterAction(const StateEvent& action) {
  enterEvent.RemoveLast(action);
}
void IState::AddLevelAction(const StateEvent& action) {
  levelEvent.Add(action);
}
void IState::AddOverrideAction(const StateEvent& action) {
  overrideEvent.Add(action);
}
void IState::AddResumeAction(const StateEvent& action) {
  resumeEvent.Add(action);
}

void IState::OnStateEnter(const StateEvent& action) {
  if (action) {
    action();
  }
  enterEvent.Invoke();
}

void IState::OnStateLeave() {
  levelEvent.Invoke();
}
void IState::OnStateOverride() {
  overrideEvent.Invoke();
}
void IState::OnStateResume() {
  resumeEvent.Invoke();
}
