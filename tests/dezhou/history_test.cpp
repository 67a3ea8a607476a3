// Requests on the stored hands and the players' accounts: the hole cards a text history shows to
// whom, and gifts between seated players.

#include "settle_fixture.h"

namespace roomtest {
namespace {

using Step = proto_dezhou::CProtoStepsInfoDZ;
using History = proto_dezhou::CProtoRspTextGuide;

// Builds a stored hand with known cards, masks it for one viewer and reads back which cards are
// left; a second test sends gift requests to a room. Stored writes two deal steps and one result
// step, and Seen masks such a history and turns what remains into a short string, so a case is one
// row of expected text. The gift test opens a room for each case and compares the answer, the
// sender's balance and the number of database records with the state just before the request.
class HistoryTest : public SettleTest {
 protected:
  // A stored history: hole cards dealt to seats 1 (player 11) and 2 (player 12), and the written
  // result with rows of `rows` (seat, folded, shown cards).
  struct Row {
    int seat;
    bool folded;
    // Copied to m_show of the row's single card; a folded hand can be opened to everybody this
    // way.
    bool shown;
  };
  static History Stored(const std::vector<Row>& rows) {
    History history;
    for (int seat : {1, 2}) {
      Step* deal = history.add_m_oper();
      deal->set_m_seatidx(seat);
      deal->set_m_opttype(Step::emPushCard);
      // Seat 1 gets player id 11, the id of the test's first viewer, so exactly one deal is his
      // own; id 13 matches no deal.
      deal->set_m_mid(10 + seat);
      deal->mutable_cards()->add_cards("As");
    }
    Step* result = history.add_m_oper();
    result->set_m_seatidx(0);
    result->set_m_opttype(Step::emText);
    for (const Row& r : rows) {
      proto_dezhou::CProtoAccountGuide* row = result->mutable_m_text()->add_m_text();
      row->set_seatno(r.seat);
      row->set_give_up(r.folded);
      proto_dezhou::CProtoBestCard* card = row->add_m_holdcard();
      card->set_m_card("Kd");
      card->set_m_used(true);
      card->set_m_same(false);
      card->set_m_show(r.shown);
    }
    return history;
  }
  // Whose dealt cards and which result rows' cards `viewer` sees.
  static std::string Seen(History history, PlayerInterface* viewer) {
    // Masking edits the history in place; `history` is taken by value, so the caller's message
    // keeps its cards.
    SettleRoom::MaskTextHistory(viewer, &history);
    std::string seen;
    for (const Step& step : history.m_oper()) {
      // A deal counts as seen while its cards field is present, so masking has to clear the field
      // itself.
      if (step.m_opttype() == Step::emPushCard && step.has_cards()) {
        seen += "dealt" + std::to_string(step.m_seatidx()) + " ";
      }
      // Deal steps have no text; protobuf then returns an empty default message and the loop does
      // nothing.
      for (const auto& row : step.m_text().m_text()) {
        if (row.m_holdcard_size() > 0) seen += "row" + std::to_string(row.seatno()) + " ";
      }
    }
    return seen;
  }
};

TEST_F(HistoryTest, AHistoryShowsOnlyTheCardsTheViewerMaySee) {
  FakePlayer* first = NewPlayer(11);
  FakePlayer* onlooker = NewPlayer(13);
  struct Case {
    const char* what;
    std::vector<Row> rows;
    const char* first_sees;
    const char* onlooker_sees;
  };
  // Two unfolded rows make a showdown. In the fold-out only seat 2 is unfolded, so its cards stay
  // hidden from player 11, who still sees his own folded row 1.
  const Case cases[] = {
      {"a showdown shows the live hands", {{1, false, false}, {2, false, false}},
       "dealt1 row1 row2 ", "row1 row2 "},
      {"a fold-out hides the survivor's and the folder's cards", {{2, false, false}, {1, true, false}},
       "dealt1 row1 ", ""},
      {"a folded card shown by choice is seen", {{1, false, false}, {2, false, false}, {3, true, true}},
       "dealt1 row1 row2 row3 ", "row1 row2 row3 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.first_sees, Seen(Stored(c.rows), first)) << c.what;
    EXPECT_EQ(c.onlooker_sees, Seen(Stored(c.rows), onlooker)) << c.what;
  }
}

TEST_F(HistoryTest, AGiftIsPaidFirstAndHeardByEverySeatedPlayer) {
  struct Case {
    const char* what;
    int cards;
    bool recipient_seated;
    int err;  // -1: no error field
  };
  const Case cases[] = {
      {"exactly the price", 50, true, -1},
      {"one card short", 49, true, 1},
      {"the recipient only watches", 500, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettleRoom* room = Open();
    FakePlayer* sender = Sit(room, 1, 100);
    FakePlayer* other = Sit(room, 2, 100);
    FakePlayer* recipient = other;
    // The recipient enters without taking a seat, while `other` stays in seat 2 and shows whether
    // a refusal is announced.
    if (!c.recipient_seated) {
      recipient = Player(next_mid_++);
      Enter(recipient, room);
    }
    ledger_.SetGold(static_cast<int>(sender->GetUID()), c.cards);
    // Counted after the seating, so that only records written by the gift itself make a
    // difference.
    const size_t records = sql_.records().size();
    proto_dezhou::CProtoReqGiftGiving gift;
    gift.set_gift_id(7);
    gift.set_player_id(static_cast<int>(recipient->GetUID()));
    room->OnMessage(sender, proto_dezhou::ReqGiftGiving, &gift);

    const auto answer =
        sender->Last<proto_dezhou::CProtoRspGiftGiving>(proto_dezhou::RspGiftGiving);
    EXPECT_EQ(c.err, answer.has_err() ? answer.err() : -1);
    EXPECT_EQ(7, answer.gift_id());
    const bool given = c.err == -1;
    // The price is 50: a balance of 50 drops to 0, while a refused gift leaves 49 or 500
    // untouched.
    EXPECT_EQ(given ? 0 : c.cards, ledger_.Gold(static_cast<int>(sender->GetUID())));
    EXPECT_EQ(given ? 1 : 0, other->Count(proto_dezhou::RspGiftGiving));
    EXPECT_EQ(records + (given ? 1 : 0), sql_.records().size());
  }
  EXPECT_EQ("", sql_.Failures());
}

}  // namespace
}  // namespace roomtest
