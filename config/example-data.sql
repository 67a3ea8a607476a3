-- Example data for a local run (scripts/run): the game server of config/cfg.xml (server 1,
-- hold'em), three players (10003 an administrator, user type 3) and a club with funds.
-- Kept outside sql/ so that the schema load stays free of it. Re-runnable.

REPLACE INTO `game_servers` (`server_id`, `play_type`, `room_count`, `maxplayer`, `maxseat`,
                             `begin_room_id`, `status`)
VALUES (1, 23, 4, 9, 9, 0, 0);

REPLACE INTO `user` (`Id`, `Nike`, `NumsCard2`, `user_type`) VALUES
  (10001, 'alice', 100, 0),
  (10002, 'bob', 100, 0),
  (10003, 'operator', 0, 3);

REPLACE INTO `club` (`club_id`, `club_name`, `creater_mid`, `allow_other_create`, `club_stat`)
VALUES (5001, 'Example club', 10001, 1, 0);

REPLACE INTO `club_members` (`club_id`, `mid`, `position`, `club_fund`) VALUES
  (5001, 10001, 1, 1000.0),
  (5001, 10002, 0, 500.0);
