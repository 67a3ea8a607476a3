-- The hundred-player room's settings and system bankers (game database) and its per-step log
-- (play-log database). Re-runnable.

-- One settings row per money type (`type` 0 club fund, 1 gold), read when a room opens and
-- after a configuration notice. Percentages are of the system's win of a round; the three
-- `into_*` shares add up to at most 100. A row that breaks a rule is refused whole and the
-- room plays with the built-in defaults (the values below).
--
-- The pools are money the rooms move by tenths, so they are exact decimals: a guarded debit
-- ("`jackpot` >= 0.8") then compares the very amount a room read, never a binary neighbour of
-- it. Running this file again keeps the pools; a table made when they were DOUBLE is converted
-- in place (each value rounded to its tenth).
CREATE TABLE IF NOT EXISTS `texas_100_game_config` (
  `type` INT NOT NULL PRIMARY KEY,
  `banker_up_min` INT NOT NULL DEFAULT 3000,        -- least balance to queue for the bank
  `banker_down_max` INT NOT NULL DEFAULT 1000,      -- a banker at or below it steps down
  `banker_num` INT NOT NULL DEFAULT 8,              -- rounds a banker holds the bank
  `banker_active_min_num` INT NOT NULL DEFAULT 4,   -- shown to clients
  `banker_system_show` INT NOT NULL DEFAULT 10000,  -- fund shown for the configured banker
  `jackpot` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `reservoir` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `into_jackpot` DOUBLE NOT NULL DEFAULT 5,
  `into_reservoir` DOUBLE NOT NULL DEFAULT 90,
  `into_return_agent` DOUBLE NOT NULL DEFAULT 2.5,
  `st` INT NOT NULL DEFAULT 5,                      -- jackpot percent for four of a kind
  `ths` INT NOT NULL DEFAULT 7,                     -- for a straight flush
  `hjths` INT NOT NULL DEFAULT 10,                  -- for a royal flush
  `bet_max` DOUBLE NOT NULL DEFAULT 100             -- one player's stake cap per round
) CHARACTER SET utf8mb4;

ALTER TABLE `texas_100_game_config`
  MODIFY COLUMN `jackpot` DECIMAL(16,1) NOT NULL DEFAULT 0,
  MODIFY COLUMN `reservoir` DECIMAL(16,1) NOT NULL DEFAULT 0;

INSERT IGNORE INTO `texas_100_game_config` (`type`) VALUES (0), (1);

-- The system bankers (personas) by money type (`game_type`). A persona's `score` is its
-- banker balance; it is drawn afresh when the persona is queued or takes the bank poor.
DROP TABLE IF EXISTS `texas_100_sys_dealer_player`;
CREATE TABLE `texas_100_sys_dealer_player` (
  `mid` INT NOT NULL,
  `game_type` INT NOT NULL DEFAULT 0,
  `sex` INT NOT NULL DEFAULT 0,
  `name` VARCHAR(64) NOT NULL DEFAULT '',
  `icon` VARCHAR(255) NOT NULL DEFAULT '',
  `score` BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (`mid`, `game_type`)
) CHARACTER SET utf8mb4;

INSERT INTO `texas_100_sys_dealer_player` (`mid`, `game_type`, `sex`, `name`, `score`) VALUES
  (9100001, 0, 1, 'House One', 10000),
  (9100002, 0, 2, 'House Two', 10000),
  (9100003, 1, 1, 'House Gold', 100000);

-- Every step of a round's money and banker flow, one row per step (`type`: 1 start,
-- 2 stake, 3 banker up, 4 banker down, 5 deal, 6 settlement, 7 jackpot award, 8 jackpot
-- change, 9 reservoir change, 10 system net result).
CREATE TABLE IF NOT EXISTS vantor_play_log.`texas_hundred_player_log` (
  `id` BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `desk_guid` BIGINT NOT NULL DEFAULT 0,
  `room_type` INT NOT NULL DEFAULT 0,
  `club_id` INT NOT NULL DEFAULT 0,
  `roomid` INT NOT NULL DEFAULT 0,
  `room_name` VARCHAR(128) NOT NULL DEFAULT '',
  `base_score` VARCHAR(128) NOT NULL DEFAULT '',
  `mid` INT NOT NULL DEFAULT 0,
  `type` INT NOT NULL DEFAULT 0,
  `betinfo` VARCHAR(1024) NOT NULL DEFAULT '',
  `cardinfo` VARCHAR(1024) NOT NULL DEFAULT '',
  `game_id` INT NOT NULL DEFAULT 0,
  `game_count` INT NOT NULL DEFAULT 0,
  `change_money` DECIMAL(20,1) NOT NULL DEFAULT 0,
  `aftor_money` DECIMAL(20,1) NOT NULL DEFAULT 0,
  `dealer_type` INT NOT NULL DEFAULT 0,
  `dealer_mid` INT NOT NULL DEFAULT 0,
  `log_time` TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  KEY `desk_guid` (`desk_guid`),
  KEY `mid` (`mid`)
) CHARACTER SET utf8mb4;
