#pragma once

#include "game/framework/i_state.h"

// The marker that registers a state class with the state manager.
struct GameStateAttribute {};

// The six states of the match cycle:
//   CreateLevelState -> StartGameState -> EndGameState -> SuccessState | FailState
//   -> CreateLevelState ...
// WaitStartState is registered like the others and never entered.
class CreateLevelState : public IState {};
class StartGameState : public IState {};
class EndGameState : public IState {};
class SuccessState : public IState {
 public:
  void OnStateEnter(const StateEvent& action) override;
};
class FailState : public IState {
 public:
  void OnStateEnter(const StateEvent& action) override;
};
class WaitStartState : public IState {};
