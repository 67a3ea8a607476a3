#pragma once
// The players' countries as the money records carry them (field "parent_country" of the
// Redis hash "web_user_basic_info_<mid>"). The web site may change the field at any time, so
// a record reads it as it is made: on the record worker, which hands the countries back to the
// event loop in the order the records were made, so that no table waits for them and a
// player's records keep the order of his moves. When Redis gives no answer the country last
// read for the player in his session stands in (and an ERROR line says so when there is none).
// A country is valid UTF-8 cut to the records' column (text_limits::kCountry).
//
//   PlayerCountries::Send(mid, [=](const std::string& country) { return Statement(..., country);
//   });
//
// For the event-loop thread.

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class PlayerCountries {
 public:
  using Countries = std::map<int, std::string>;  // mid -> country ("" when he has none)

  // Calls `then` on the event loop with the countries of `mids` as they stand in Redis now
  // (at once when the record worker does not run).
  static void ReadAside(std::vector<int> mids, std::function<void(const Countries&)> then);
  // Hands the record `statement` makes of `mid`'s country to the logger service, in turn with
  // the other records read aside; an empty statement is not sent. `sent` (may be empty) runs
  // once it is handed over.
  static void Send(int mid, std::function<std::string(const std::string& country)> statement,
                   std::function<void()> sent = nullptr);
  // Drops what was last read of the player: his session starts or ends.
  static void Forget(int mid);

 private:
  static std::unordered_map<int, std::string>& LastRead();
};
