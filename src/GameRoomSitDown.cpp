// Sitting down: the IP and GPS rules, the seat count, the booking of the buy-in, and the
// notices of a new seat.

#include <optional>

#include "Common/func_log.h"
#include "src/GameRoom.h"
#include "src/GeoDistance.h"
#include "src/money/MoneyAnswers.h"
#include "src/RefusalLine.h"
#include "src/RoomRequest.h"

namespace {

constexpr int kBigPineapple = 25;
constexpr int kHundredGame = 26;
constexpr size_t kMaxCoordinateLogged = 64;
constexpr int kGpsConflictMetres = 99;  // this close or closer is a conflict

}  // namespace

int GameRoom::CheckType() {
  const proto::CProtoDeZhouOption& options = GetPlayType().m_dezhou();
  if (options.m_checkip() && options.m_checkgps()) return kCheckBoth;
  if (options.m_checkip()) return kCheckIp;
  return options.m_checkgps() ? kCheckGps : 0;
}

int GameRoom::CheckGpsAndIp(int type, int uid, std::string ip, std::string flong,
                            std::string flati) {
  const bool ip_check = type == kCheckIp || type == kCheckBoth;
  const bool gps_check = type == kCheckGps || type == kCheckBoth;
  const std::optional<GeoPosition> mine = ReadPosition(flong, flati);
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    const MaJiangSeatData* data = it->data_.get();
    if (data == nullptr || data->player_ == nullptr) continue;
    PlayerInterface* other = data->player_;
    if (static_cast<int>(other->GetUID()) == uid) continue;
    if (ip_check && other->GetLoginData().ip() == ip) return proto::ERROR_IP_CONFLICT;
    if (!gps_check || !mine) continue;
    // A position that is no place cannot be measured: that pair is not tested.
    const std::optional<GeoPosition> his =
        ReadPosition(other->get_login_longitude(), other->get_login_latitude());
    if (!his) continue;
    const int distance =
        CalcDistance(mine->latitude, mine->longitude, his->latitude, his->longitude);
    if (distance <= kGpsConflictMetres) return proto::ERROR_GPS_CONFLICT;
  }
  return 0;
}

void GameRoom::OnReqPlayerSitDown(PlayerInterface* user, google::protobuf::Message* msg) {
  const proto::CProtoCommonOption& comm = *GetCommPlayType();
  if (comm.m_gameid() == kHundredGame) return;
  auto* req = RequestAs<proto::CProtoReqPlayerSitDown>(msg, __FUNCTION__);
  if (user == nullptr || req == nullptr) return;
  // A seat he stood up from whose payment is found out now is let go first.
  StandUpStillPaying(user, false);

  // Every check runs; the answer carries the last failing one.
  int err = 0;
  const int type = CheckType();
  if (type != 0) {
    std::string longitude;
    std::string latitude;
    if (type != kCheckIp) {
      longitude = req->longitude();
      latitude = req->latitude();
      if (!ReadPosition(longitude, latitude)) {
        REFUSAL_LOG(user) << "longitude:" << longitude.substr(0, kMaxCoordinateLogged)
                          << ",latitude: " << latitude.substr(0, kMaxCoordinateLogged);
        err = proto::ERROR_GPS_FAILED;
      }
    }
    if (err == 0) {
      err = CheckGpsAndIp(type, static_cast<int>(user->GetUID()), user->GetLoginData().ip(),
                          longitude, latitude);
      if (err == 0) {
        user->set_login_latitude(latitude);
        user->set_login_longitude(longitude);
      }
    }
  }
  if (GetSeatPlayerCount() >= comm.m_playercount()) {
    REFUSAL_LOG(user) << "tatal:" << comm.m_playercount() << ", players:" << GetSeatPlayerCount();
    err = proto::ERROR_ROOM_FULL;
  }
  if (IsOffiRobotGame() && !IsRobot(user)) {
    REFUSAL_LOG(user) << "Robot Room, Real Player Cannot Sit Down! roomid:" << GetID()
                      << ", mid:" << user->GetUID() << ", players:" << GetSeatPlayerCount();
    err = proto::ERROR_ROOM_FULL;
  }
  if (user->GetSeat() > 0) err = proto::ERROR_ALREADY_SITDOWN;
  const auto& winners = GetLeaveWinPlayers();
  auto won = winners.find(static_cast<int>(user->GetUID()));
  if (won != winners.end() && won->second > GetWinTop() && comm.m_gameid() != kBigPineapple &&
      IsFundRoom()) {
    err = proto::ERROR_WIN_MOER_TOP_FUND;
  }

  fund_type gold = 0;
  const int how = CheckPopScoreBoard(user, &gold);
  // A refusal for a reason of its own stands; money that could not be read only says "try
  // again".
  if (how == kPopMoneyUnread && err == 0) {
    REFUSAL_LOG(user) << "money not read, mid:" << user->GetUID() << ",roomid:" << GetID();
    err = proto::ERROR_SERVER_ERROR;
  }
  proto::CProtoRspPlayerSitDown rsp;
  rsp.set_err(err);
  rsp.set_display(how == kPopApply);
  user->SendProto(proto::RspPlayerSitDown, &rsp);
  if (err != 0) return;
  if (how == kPopSeatNow) {
    NotifyPlayerSitDown(user, gold, !user->is_normal_game());
  } else if (how == kPopWait && user->getStatInfo(user->get_apply_time()) != nullptr) {
    proto::CProtoRspApplyScoreBoard exist;
    exist.set_err(proto::ERROR_APPLY_EXIST);
    user->SendProto(proto::RspApplyScoreBoard, &exist);
  }
}

fund_type GameRoom::BookableAmount(fund_type amount) {
  return IsFundRoom() ? amount : fund_type(static_cast<int64_t>(amount.GetValue()));
}

std::optional<fund_type> GameRoom::UsableMoney(PlayerInterface* player) {
  if (IsFundRoom()) return player->ReadClubFund(GetClubID());
  const std::optional<int> gold = player->ReadCardCount();
  if (!gold) return std::nullopt;
  return fund_type(*gold);
}

int GameRoom::BuyInRefusal(PlayerInterface* player, int lack) {
  const int mid = static_cast<int>(player->GetUID());
  return MoneyAnswers::Refused(
      IsFundRoom() ? MoneyAccount::Fund(mid, GetClubID()) : MoneyAccount::Gold(mid), lack);
}

int GameRoom::BuyInNotTaken(PlayerInterface* player, fund_type amount) {
  // A debit refused for want of money leaves less than it asked for; one that met a store
  // failing (a record Redis did not write, a change found not made) leaves the money there.
  const std::optional<fund_type> usable = UsableMoney(player);
  if (!usable || *usable >= amount) return proto::ERROR_SERVER_ERROR;
  return BuyInRefusal(player, proto::ERROR_CLUB_FUND_LACK);
}

int GameRoom::NotifyPlayerSitDown(PlayerInterface* user, fund_type carry, bool cost) {
  // The chips are exactly what the booking takes.
  carry = BookableAmount(carry);
  int result = 0;
  if (!(carry > fund_type(0))) {
    REFUSAL_LOG(user) << "carry refused, mid:" << user->GetUID() << ",carry:" << carry;
    result = proto::EROOR_GOLD_INVALID;
  }
  Seat* seat = nullptr;
  for (auto it = table_->begin(); it != table_->end() && seat == nullptr; ++it) {
    if (it->data_ && it->data_->player_ == nullptr && !SeatHoldsHandStake(*it)) seat = *it;
  }
  if (result == 0 && seat == nullptr) result = proto::ERROR_ROOM_FULL;
  if (result == 0 && GetPlayType().m_dezhou().m_checkip()) {
    result = CheckGpsAndIp(CheckType(), static_cast<int>(user->GetUID()),
                           user->GetLoginData().ip(), "", "");
  }
  if (result == 0) result = SeatAndBook(user, seat, carry);
  user->set_carry_cost(cost);

  proto::CProtoNotifyPlayerSitDown notice;
  notice.set_err(result);
  notice.set_mid(static_cast<int32_t>(user->GetUID()));
  if (result == 0) {
    notice.set_seatno(seat->no_);
    PackSitDownPlayerInfo(user, notice.mutable_info());
  } else {
    notice.set_seatno(0);
    PackPlayerInfo(user, 0, notice.mutable_info());
  }
  // The others hear of a taken seat with his address masked; nobody else needs to hear of a
  // refused one. He reads his own address in full.
  if (result == 0) BroadMessage(proto::NotifyPlayerSitDown, &notice, user);
  notice.mutable_info()->set_m_ip(user->GetLoginData().ip());
  user->SendProto(proto::NotifyPlayerSitDown, &notice);
  if (result >= 0 && game_state_ != Playing) CheckCanStartGame();
  return result;
}

int GameRoom::SeatAndBook(PlayerInterface* user, Seat* seat, fund_type carry) {
  if (GetSeat(seat->no_) == nullptr) {
    FLOG(ERROR) << "seat == nullptr  seatno:" << seat->no_;
    return proto::ERROR_SEAT_DISABLE;
  }
  const std::optional<fund_type> usable = UsableMoney(user);
  if (!usable) {
    REFUSAL_LOG(user) << "mid:" << user->GetUID() << " gold:" << carry << " total not read";
    return proto::ERROR_SERVER_ERROR;
  }
  if (*usable < carry) {
    REFUSAL_LOG(user) << "mid:" << user->GetUID() << " gold:" << carry << " total: " << *usable;
    return BuyInRefusal(user, proto::ERROR_CLUB_FUND_LACK);
  }
  const int seated = SitDown(user, seat->no_);
  if (seated != 0) return seated;

  if (!TakeBuyIn(user, carry, carry)) {
    REFUSAL_LOG(user) << "buy-in not booked, the seat is given back, mid:" << user->GetUID()
                      << ",roomid:" << GetID() << ",carry:" << carry;
    // The seat bought nothing, so it is let go paying nothing: no store is asked, whatever
    // became of the debit (one whose answer was lost is paid back by its booking if it turns
    // out taken). Nobody was told of the seat, so nobody is told it went.
    ReleaseSeat(seat);
    return BuyInNotTaken(user, carry);
  }
  MaJiangSeatData* data = seat->data_.get();
  data->seat_state_ = SeatData::emStatus_SitDown;
  data->final_score_ = carry;
  // The listeners (room records, club news) hear of a seat only once it is bought: a seat given
  // back would need a second event, which a store gone away meanwhile may not take.
  RaiseEvent(RoomListener::PLAYER_SITDOWN, user);
  return 0;
}

void GameRoom::PackPlayerInfo(PlayerInterface* user, int seat_no, proto::CProtoNotifyAddPlayer* info) {
  const proto::CProtoLoginData& login = user->GetLoginData();
  info->set_m_userid(static_cast<int32_t>(user->GetUID()));
  info->set_m_nike(login.nickname());
  info->set_m_face(login.img_url());
  info->set_m_sex(login.gender());
  info->set_m_ip(MaskedIp(login.ip()));
  info->set_m_pos(seat_no);
}

std::string GameRoom::MaskedIp(const std::string& ip) {
  const size_t first = ip.find('.');
  const size_t second = first == std::string::npos ? first : ip.find('.', first + 1);
  if (second == std::string::npos) return "*.*.*.*";
  return ip.substr(0, second) + ".*.*";
}

void GameRoom::PackSitDownPlayerInfo(PlayerInterface* user, proto::CProtoNotifyAddPlayer* info) {
  MaJiangSeatData* data = GetSeatData(user->GetSeat());
  if (data == nullptr) return;
  info->set_m_score(data->final_score_.str(GetRetainDecimalBit()));
  info->set_m_sitdown(data->seat_state_);
  PackPlayerInfo(user, user->GetSeat(), info);
  if (data->seat_state_ == SeatData::emStatus_Applying) {
    const time_t left = user->get_apply_time() + kApplyLifetime - Now();
    info->set_m_applytime(left > 0 ? static_cast<int32_t>(left) : 0);
  }
}

void GameRoom::PlayerImmediateSitDown(PlayerInterface* user) {
  const proto::CProtoCommonOption& comm = *GetCommPlayType();
  if (user == nullptr || comm.m_gameid() != kBigPineapple) return;
  if (const int type = CheckType(); type != 0) {
    const int err = CheckGpsAndIp(type, static_cast<int>(user->GetUID()),
                                  user->GetLoginData().ip(), "", "");
    if (err != 0) {
      FLOG(WARNING) << "CheckGpsAndIp:" << err;
      return;
    }
  }
  if (GetSeatPlayerCount() >= comm.m_playercount()) {
    FLOG(WARNING) << "tatal:" << comm.m_playercount() << ", players:" << GetSeatPlayerCount();
    return;
  }
  if (user->GetSeat() > 0) {
    FLOG(WARNING) << "User:" << user->GetUID() << " seat:" << user->GetSeat()
                  << " INVALID_SEAT:" << 0;
    return;
  }
  const std::optional<fund_type> money = UsableMoney(user);
  if (!money) {
    FLOG(WARNING) << "user:" << user->GetUID() << "club_id:" << GetClubID()
                  << " player_gold not read";
    return;
  }
  if (*money < GetMinGold()) {
    FLOG(WARNING) << "user:" << user->GetUID() << "club_id:" << GetClubID()
                  << " player_gold:" << *money << " minGold:" << GetMinGold();
    return;
  }
  fund_type gold = GetMinGold();
  const int how = CheckPopScoreBoard(user, &gold);
  if (how == kPopSeatNow) {
    NotifyPlayerSitDown(user, gold, !user->is_normal_game());
  } else if (how == kPopApply) {
    OnApplyScoreBoard(user, gold);
  }
}

void GameRoom::OccupySeat(Seat* seat, PlayerInterface* player) {
  MaJiangSeatData* data = seat->data_.get();
  data->status_.set(SeatData::emStatus_Netstat);
  data->player_ = player;
  data->kickout_ = false;
  data->sitdown_time_ = Now();
  player->SitDown(seat->no_);
  players_[player->GetUID()] = player;
  player->SetSitDown(PlayerInterface::Applying);
  data->seat_state_ = SeatData::emStatus_Applying;
  seat->poker_data_->m_data_dz.bubi = player->get_bubi();
}

void GameRoom::ReleaseSeat(Seat* seat) {
  MaJiangSeatData* data = seat->data_.get();
  PlayerInterface* player = data->player_;
  data->win_chips_ = 0;
  data->scores_ = 0;
  data->final_score_ = 0;
  data->add_score_ = 0;
  if (PokerData* poker = seat->poker_data_.get()) {
    poker->m_data_dz.clear(2);
    poker->m_card.clear();
    poker->holdpoker_.clear();
  }
  player->SetSitDown(PlayerInterface::Sit_Up);
  data->seat_state_ = SeatData::emStatus_Empty;
  data->player_ = nullptr;
  data->status_.reset();
  data->kickout_ = false;
  data->sitdown_time_ = 0;
  players_.erase(player->GetUID());
  player->SitUp();
}
