#pragma once

#include "game/framework/class_enumerator.h"
#include "game/framework/i_state.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The registry of states by name and the current state. A switch runs the leave hooks of the
// current state, then the enter hooks of the new one.
class StateMachine {
 public:
  // Makes one instance of every class marked with `Marker`, in declaration order. A name that is
  // already registered keeps its first instance and its hooks, so running this twice adds
  // nothing.
  template <class Marker>
  ClassEnumerator RegisterStateByAttributes() {
    ClassEnumerator classes = ClassEnumerator::Find<Marker>();
    for (const auto& stateClass : classes.Results()) {
      std::unique_ptr<IState> state = stateClass.make();
      const std::string name = state->Name();
      if (_registedState.find(name) == _registedState.end()) {
        _registedState.emplace(name, std::move(state));
      }
    }
    return classes;
  }

  // The registered state under `name`; an unknown name is a caller error: it is logged and
  // nullptr is returned.
  IState* GetState(const std::string& name) const;
  // Switches to the state registered under `name`; an unknown name switches nothing.
  IState* ChangeState(const std::string& name, const StateEvent& inSwitchCtx = StateEvent());
  // Leaves the current state (its leave list runs), enters `state` (`inSwitchCtx` first, then
  // the enter list) and returns the state that was left, or nullptr. A switch to nullptr does
  // nothing.
  IState* ChangeState(IState* state, const StateEvent& inSwitchCtx = StateEvent());

  IState* CurrentState() const { return _stateStack.empty() ? nullptr : _stateStack.back(); }

 private:
  std::map<std::string, std::unique_ptr<IState>> _registedState;
  std::vector<IState*> _stateStack;  // holds at most the current state
};
