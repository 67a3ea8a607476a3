-- Example data for a local run (scripts/run): the game servers that scripts/run starts with
-- config/cfg.xml and the server id of its game (1 hold'em, 3 Big Pineapple, 4 hundred), the
-- lottery server of config/cfg-lottery.xml (server 2, play type 27), four players (10003 an
-- administrator, user type 3), a club whose creator 10001 and members 10002 and 10004 hold
-- 1000.0 each, the official club, whose funds are the players' lottery chips, and the hundred
-- rooms' fund settings with two system bankers.
-- Kept outside sql/ so that the schema load stays free of it. Re-runnable.

REPLACE INTO `game_servers` (`server_id`, `play_type`, `room_count`, `maxplayer`, `maxseat`,
                             `begin_room_id`, `status`)
VALUES (1, 23, 4, 9, 9, 0, 0),
       (2, 27, 0, 0, 0, 0, 0),
       (3, 25, 4, 2, 2, 0, 0),
       (4, 26, 4, 100, 8, 0, 0);

REPLACE INTO `user` (`Id`, `Nike`, `NumsCard2`, `user_type`) VALUES
  (10001, 'alice', 100, 0),
  (10002, 'bob', 100, 0),
  (10003, 'operator', 0, 3),
  (10004, 'carol', 100, 0);

-- The official club (club type 1) is closed for official tables (club_stat 0), so the hold'em
-- server opens none; the lottery plays for it.
REPLACE INTO `club` (`club_id`, `club_name`, `creater_mid`, `allow_other_create`, `club_stat`,
                     `club_type`)
VALUES (5001, 'Example club', 10001, 1, 0, 0),
       (5002, 'Official club', 10003, 0, 0, 1);

REPLACE INTO `club_members` (`club_id`, `mid`, `position`, `club_fund`) VALUES
  (5001, 10001, 1, 1000.0),
  (5001, 10002, 0, 1000.0),
  (5001, 10004, 0, 1000.0),
  (5002, 10001, 0, 1000.0),
  (5002, 10002, 0, 1000.0);

-- The hundred-player fund rooms' settings: a system banker's profit goes 50 % to the reservoir,
-- 10 % to the jackpot and 10 % to the agents; the jackpot pays 5/7/10 % of itself for four of a
-- kind, a straight flush and a royal flush. Two system bankers take turns.
REPLACE INTO `texas_100_game_config` (`type`, `jackpot`, `reservoir`, `into_jackpot`,
                                      `into_reservoir`, `into_return_agent`, `st`, `ths`, `hjths`)
VALUES (0, 500, 2000, 10, 50, 10, 5, 7, 10);

REPLACE INTO `texas_100_sys_dealer_player` (`mid`, `game_type`, `sex`, `name`, `score`) VALUES
  (9100001, 0, 1, 'House One', 9000),
  (9100002, 0, 2, 'House Two', 9000);
