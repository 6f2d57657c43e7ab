/*
 * Switches between registered states: the overload taking a name resolves it through GetState and
 * hands the pointer to the other, which does the switch.
 */
#include "game/framework/state_machine.h"

#include "engine/core/log.h"
#include "engine/core/trace.h"

IState* StateMachine::GetState(const std::string& name) const {
  auto it = _registedState.find(name);
  if (it == _registedState.end()) {
    sw::Log::Error("no game state is registered under the name '" + name + "'");
    return nullptr;
  }
  return it->second.get();
}

IState* StateMachine::ChangeState(const std::string& name, const StateEvent& inSwitchCtx) {
  IState* state = GetState(name);
  return state != nullptr ? ChangeState(state, inSwitchCtx) : nullptr;
}

IState* StateMachine::ChangeState(IState* state, const StateEvent& inSwitchCtx) {
  if (state == nullptr) {
    return nullptr;
  }
  IState* left = nullptr;
  if (!_stateStack.empty()) {
    left = _stateStack.back();
    // Popped before its leave hooks run, so CurrentState() is nullptr during them.
    _stateStack.pop_back();
    left->OnStateLeave();
  }
  // Pushed before the enter hooks, so they already see the new state as current.
  _stateStack.push_back(state);
  sw::Trace::Event("state", {{"state", state->Name()}});
  state->OnStateEnter(inSwitchCtx);
  return left;
}
