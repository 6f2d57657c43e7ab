#pragma once

#include "game/framework/state_event.h"

#include <string>

// The base of the game's states. Each state carries lists of hooks; components register their
// reactions on the states they care about and a switch runs them.
class IState {
 public:
  virtual ~IState() = default;

  // The simple name of the concrete class ("StartGameState"): the state's key in the registry.
  const std::string& Name() const;

  virtual void AddEnterAction(const StateEvent& action);
  // Removes the most recently added registration equal to `action`; nothing when there is none.
  virtual void DelEnterAction(const StateEvent& action);
  virtual void AddLevelAction(const StateEvent& action);
  virtual void AddOverrideAction(const StateEvent& action);
  virtual void AddResumeAction(const StateEvent& action);
  // Runs `action` first, when one is given, then the enter list.
  virtual void OnStateEnter(const StateEvent& action);
  virtual void OnStateLeave();
  virtual void OnStateOverride();
  virtual void OnStateResume();

  StateEventList enterEvent;
  StateEventList levelEvent;  // the leave list
  StateEventList overrideEvent;
  StateEventList resumeEvent;

 private:
  mutable std::string _name;
};
