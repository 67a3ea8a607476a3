/*
 * Turns a play type into its game's classes through two parallel switches over 23 to 26, so a new
 * play type needs a case in both.
 */
#include "poker/EvaluatorFactory.h"

#include "bigpinea/BigPineaCompare.h"
#include "dezhou/DeZhou_Compare.h"
#include "dezhou/OmahaCompare.h"
#include "hundred/GamelogicHR.h"
#include "hundred/HandStrengthHR.h"

HsBasePtr HsFactory::Create(int play_type) {
  switch (play_type) {
    case 23:
      return std::make_shared<HandStrengthDZ>();
    case 24:
      return std::make_shared<HandStrengthOmh>();
    case 25:
      return std::make_shared<HandStrengthBp>();
    case 26:
      return std::make_shared<HandStrengthHR>();
    default:
      return HsBasePtr();
  }
}

GameLogicBase* GameLogicFactory::GetLogic(int play_type) {
  switch (play_type) {
    case 23: {
      // A function-local static is constructed once, when its case first runs, even if threads
      // race for it; callers then share the instance and any state in it.
      static GameLogicDZ holdem;
      return &holdem;
    }
    case 24: {
      static GameLogicOmh omaha;
      return &omaha;
    }
    case 25: {
      static GameLogicBP big_pineapple;
      return &big_pineapple;
    }
    case 26: {
      static GamelogicHR hundred;
      return &hundred;
    }
    default:
      return nullptr;
  }
}
