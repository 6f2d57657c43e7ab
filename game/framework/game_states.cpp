/*
 * Marks the game's state classes during static initialisation, so that a scene's state machine can
 * later find them through GameStateAttribute.
 */
#include "game/framework/game_states.h"

#include "game/framework/class_enumerator.h"

void SuccessState::OnStateEnter(const StateEvent& action) {
  IState::OnStateEnter(action);
}
void FailState::OnStateEnter(const StateEvent& action) {
  IState::OnStateEnter(action);
}

namespace {

// In declaration order: the registry is filled in this order.
const bool kMarked = [] {
  // Mark appends without checking for duplicates, so a class marked twice would be listed twice.
  ClassEnumerator::Mark<GameStateAttribute, CreateLevelState>();
  ClassEnumerator::Mark<GameStateAttribute, StartGameState>();
  ClassEnumerator::Mark<GameStateAttribute, EndGameState>();
  ClassEnumerator::Mark<GameStateAttribute, SuccessState>();
  ClassEnumerator::Mark<GameStateAttribute, FailState>();
  ClassEnumerator::Mark<GameStateAttribute, WaitStartState>();
  return true;
}();

}  // namespace
