#pragma once
// Hand strengths and evaluators by play type: 23 hold'em, 24 Omaha, 25 Big Pineapple,
// 26 the hundred-player game.

#include "poker/BaseCompare.h"

class HsFactory {
 public:
  // A new, empty hand strength of the play type, owned by the returned pointer; an
  // empty pointer for a play type without one.
  static HsBasePtr Create(int play_type);
};

class GameLogicFactory {
 public:
  // The process-wide evaluator of the play type, made on first request and alive until
  // the process exits (never delete it); null for a play type without one.
  static GameLogicBase* GetLogic(int play_type);
};
