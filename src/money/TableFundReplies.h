#pragma once
// What became of the fund records written in one round trip (AccountStore::WriteTableFunds),
// read from the replies of their commands: each record stored (or removed), or why not, in words
// a log line gives as they are. A record is written by an HMSET, answered "OK", and removed by a
// DEL, answered the count it deleted; several go as one transaction (MULTI, their commands,
// EXEC), whose EXEC answers one reply for each of them.
//
// The reasons: an error reply's own text (refused by Redis, "no reply within <n> ms", "not
// connected to ...", "connection to ... lost: ...", "not sent: Redis is away (...)"), or what
// was answered instead of the reply expected ("unexpected status reply: QUEUED", "transaction
// discarded", "transaction answered 3 replies for 2 commands").

#include <cstddef>
#include <string>
#include <vector>

#include "Common/RedisReply.h"

class TableFundReplies {
 public:
  // Why the record's command, sent alone, did not store it (with `remove`: remove it); empty
  // when it did.
  static std::string WhyNot(const redis::Reply& reply, bool remove);
  // The same for each of the records sent in one transaction, given whether each is a removal:
  // `replies` are those of MULTI, the records' commands in order, and EXEC (two more than
  // `removes`).
  static std::vector<std::string> WhyNotInTransaction(const std::vector<redis::Reply>& replies,
                                                      const std::vector<bool>& removes);

  // The records of a batch that Redis did not take, gathered for the batch's one line.
  class Tally {
   public:
    // The record of `key` was not written for the reason `why`; nothing when `why` is empty.
    void Add(const std::string& key, const std::string& why);
    size_t failed() const { return failed_; }
    // The line of a batch of `count` records: how many were not written, the first one's key
    // and every reason once, in order ("failed:2 of 40,first key:K,reason:R1 | R2").
    std::string Line(size_t count) const;

   private:
    size_t failed_ = 0;
    std::string first_key_;
    std::vector<std::string> reasons_;  // each one once
  };
};
