#pragma once
// The records of a round's money (the pools' rows, the fees, the jackpot prizes, the system's
// gain by country, the round's rows of its members) go out only once the money they tell of is
// known moved. A round whose pools' payment lost its answer may yet turn out void, every stake
// given back: its records wait until that payment is found out, and go out when it was made,
// never when it was not. Each record owns what it uses: it may go out from the money retry,
// after its room moved on to other rounds or closed.
//
//   auto records = std::make_shared<HundredRoundRecords>();
//   records->Add(record);     // kept: the round's money is not known yet
//   records->Settle(true);    // what was kept goes out; a record added later goes at once
//
// Event-loop thread only.

#include <functional>
#include <vector>

class HundredRoundRecords {
 public:
  // Sends one record; it owns what it uses.
  using Record = std::function<void()>;

  // Sends `record` now once the round's money is known moved, drops it once the round is known
  // void, and keeps it until then.
  void Add(Record record);
  // The round's money is known: moved (`made`), every record kept goes out now, in the order
  // it was added; void, they are dropped. Only the first call counts.
  void Settle(bool made);

 private:
  enum class State { kOpen, kMade, kVoid };

  State state_ = State::kOpen;
  std::vector<Record> kept_;
};
