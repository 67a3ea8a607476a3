// Settling two finished hands row by row: who won each row and the royalty points that
// change hands with it.
#include "bigpinea/BigPineaCompare.h"

int HandStrengthBp::GetScore(int winLose_, int WinRankingScore, int loseRankingScore) {
  return (WinRankingScore - loseRankingScore) * winLose_;
}

int HandStrengthBp::CompareByBp(const HandStrengthBp& next, std::map<int, decimal_double>& road_win,
                                std::map<int, decimal_double>& road_bet, int& win_count,
                                int& lose_count) const {
  win_count = 0;
  lose_count = 0;
  road_bet.clear();
  road_win.clear();
  const bool mine_valid = CompareRoad(), next_valid = next.CompareRoad();
  if (mine_valid && next_valid) {
    for (const auto& entry : roads) {
      const int id = entry.first;
      const int mine = entry.second.GetRankingScore();
      const int theirs = next.GetRoads(id).GetRankingScore();
      const int result = entry.second.Compare(next.GetRoads(id));
      road_win[id] = result;
      if (result > 0) {
        road_bet[id] = GetScore(1, mine, theirs);
        ++win_count;
      } else if (result < 0) {
        road_bet[id] = GetScore(-1, theirs, mine);
        ++lose_count;
      } else {
        road_bet[id] = 0;
      }
    }
    return win_count;
  }
  // A fouled hand takes no row and earns no royalty; the valid one takes all three.
  for (int id : {RoadInfo::kFrontRoad, RoadInfo::kMiddleRoad, RoadInfo::kBackRoad}) {
    if (mine_valid) {
      road_win[id] = 1;
      road_bet[id] = GetScore(1, GetRoads(id).GetRankingScore(), 0);
      ++win_count;
    } else if (next_valid) {
      road_win[id] = -1;
      road_bet[id] = -next.GetRoads(id).GetRankingScore();
      ++lose_count;
    } else {
      road_win[id] = 0;
      road_bet[id] = 0;
    }
  }
  return win_count;
}
