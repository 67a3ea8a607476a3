/*
 * Chooses a refusal's answer from the state at the call, looking nothing up and keeping nothing.
 */
#include "src/money/MoneyAnswers.h"

#include "Common/RedisWrapper.h"
#include "Common/game_client.pb.h"
#include "db/DataLayer.h"

bool MoneyAnswers::StoresAnswer() {
  return DataLayer::getInstance()->Answering() && CRedisWrapper::getInstance()->Answering();
}

int MoneyAnswers::Refused(const MoneyAccount& account, int lack) {
  // Gated sees tracked changes only: a credit still owed or a payment waiting in Retry does not
  // hide `lack`.
  if (StoresAnswer() && !MoneyChanges::Gated(account)) return lack;
  return proto::ERROR_SERVER_ERROR;
}
