-- The play log of the poker rooms and the players' hand statistics. The rooms never write
-- these tables themselves: every row arrives as SQL text through the logger service, which
-- runs it against this schema. Re-runnable.

-- One row per room session, keyed by its desk id and REPLACEd after every hand; clearing the
-- room marks it finished (status 2). The hold'em, Big Pineapple and hundred-player rooms
-- write it.
DROP TABLE IF EXISTS `vantor_play_log`.`room_log`;
CREATE TABLE `vantor_play_log`.`room_log` (
  `desk_guid` BIGINT NOT NULL,
  `mids` TEXT NOT NULL DEFAULT '',            -- the session's players, "1001|1002|"
  `room_name` VARCHAR(255) NOT NULL DEFAULT '',
  `roomid` INT NOT NULL DEFAULT 0,
  `data` MEDIUMBLOB NULL,                     -- the room summary
  `creater_mid` INT UNSIGNED NOT NULL DEFAULT 0,
  `club_id` INT NOT NULL DEFAULT 0,
  `player_max` INT NOT NULL DEFAULT 0,
  `game_id` INT NOT NULL DEFAULT 0,
  `status` INT NOT NULL DEFAULT 0,            -- 0 no hand yet, 1 played, 2 finished
  `apply_data` MEDIUMBLOB NULL,               -- the buy-in applications
  `gold_data` MEDIUMBLOB NULL,                -- the players' chips at the last hand start
  `log_time` TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  UNIQUE KEY `desk_guid` (`desk_guid`),
  KEY `roomid` (`roomid`)
) CHARACTER SET utf8mb4;

-- One row per hand: its number in the session (`game_id`), the text history (read back by
-- the players' hand history), the replay and the hand summary. `id` is the hand's video id
-- in the players' collections.
DROP TABLE IF EXISTS `vantor_play_log`.`game_log`;
CREATE TABLE `vantor_play_log`.`game_log` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `desk_guid` BIGINT NOT NULL DEFAULT 0,
  `game_id` INT NOT NULL DEFAULT 0,
  `text_data` MEDIUMBLOB NULL,
  `data` MEDIUMBLOB NULL,
  `brief` MEDIUMBLOB NULL,
  `mids` TEXT NOT NULL DEFAULT '',            -- the players dealt in, "1001|1002|"
  `game_type` INT NOT NULL DEFAULT 0,         -- the game id of the room's options
  `room_id` INT NOT NULL DEFAULT 0,
  `time_len` INT NOT NULL DEFAULT 0,          -- seconds from the hand's start
  `creater_mid` INT UNSIGNED NOT NULL DEFAULT 0,
  `is_robot_game` INT NOT NULL DEFAULT 0,
  `log_time` DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  KEY `desk_game` (`desk_guid`, `game_id`)
) CHARACTER SET utf8mb4;

-- One row per player and club of a session, REPLACEd after every hand and at the final
-- report. Amounts arrive with six decimals; money is kept in tenths.
DROP TABLE IF EXISTS `vantor_play_log`.`player_room_log`;
CREATE TABLE `vantor_play_log`.`player_room_log` (
  `id` BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `desk_guid` BIGINT NOT NULL,
  `room_type` INT NOT NULL DEFAULT 0,         -- 1 normal, 2 with insurance, 3 official, 4 both
  `roomid` INT NOT NULL DEFAULT 0,
  `room_time` INT NOT NULL DEFAULT 0,         -- the game time in minutes
  `room_name` VARCHAR(255) NOT NULL DEFAULT '',
  `create_name` VARCHAR(255) NOT NULL DEFAULT '',
  `creater_mid` INT UNSIGNED NOT NULL DEFAULT 0,
  `sblind` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `base_score` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `pos` INT NOT NULL DEFAULT 0,               -- the seat mark, 0 when not seated
  `total_count` INT NOT NULL DEFAULT 0,
  `nickname` VARCHAR(255) NOT NULL DEFAULT '',
  `mid` INT UNSIGNED NOT NULL,
  `club_id` INT NOT NULL DEFAULT 0,
  `club_name` VARCHAR(255) NOT NULL DEFAULT '',
  `take_out` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `bubi` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `safe_take_in` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `safe_win` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `safe_total` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `club_safe` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `safe` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `win_score` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `fuwu_rate` DECIMAL(8,2) NOT NULL DEFAULT 0,
  `fuwu_cost` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `base_score_heji` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `small_blind_heji` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `big_blind_heji` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `begin_time` BIGINT NOT NULL DEFAULT 0,
  `end_time` BIGINT NOT NULL DEFAULT 0,
  `game_type` INT NOT NULL DEFAULT 0,
  `log_time` TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  UNIQUE KEY `desk_mid_club` (`desk_guid`, `mid`, `club_id`),
  KEY `mid_time` (`mid`, `log_time`)
) CHARACTER SET utf8mb4;

-- Gifts sent at a table.
DROP TABLE IF EXISTS `vantor_play_log`.`giftgiving_log`;
CREATE TABLE `vantor_play_log`.`giftgiving_log` (
  `id` BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `sender_id` INT UNSIGNED NOT NULL,
  `receiver_id` INT UNSIGNED NOT NULL,
  `item_id` INT NOT NULL DEFAULT 0,
  `log_time` DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  KEY `sender_time` (`sender_id`, `log_time`)
) CHARACTER SET utf8mb4;

-- One row per player, club and day, so that the statistics procedures can add to it; and the
-- hold'em statistics counted beyond what the profile view reads: streets seen, hands played
-- to the end, and the money of each day.
ALTER TABLE `vantor_app_log`.`record_log`
  ADD UNIQUE KEY IF NOT EXISTS `mid_club_date` (`mid`, `club_id`, `date`),
  ADD COLUMN IF NOT EXISTS `flop_count` INT NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS `turn_count` INT NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS `river_count` INT NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS `stay_count` INT NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS `bubi` DECIMAL(16,1) NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS `fuwu_cost` DECIMAL(16,1) NOT NULL DEFAULT 0;
ALTER TABLE `vantor_app_log`.`record_gold_log`
  ADD UNIQUE KEY IF NOT EXISTS `mid_club_date` (`mid`, `club_id`, `date`),
  ADD COLUMN IF NOT EXISTS `flop_count` INT NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS `turn_count` INT NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS `river_count` INT NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS `stay_count` INT NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS `bubi` DECIMAL(16,1) NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS `fuwu_cost` DECIMAL(16,1) NOT NULL DEFAULT 0;

-- The statistics procedures, called by the hold'em room after every hand through the logger
-- (whose default database is this one). Each adds to the player's row of the day: per club
-- in record_log for club-fund rooms, in record_gold_log (club 0) for gold rooms.

-- Adds `p_sets` (a list of "`column` = `column` + n" built from numbers only) to the day's
-- row of (p_mid, p_club) in `p_table`, making the row first when there is none.
DROP PROCEDURE IF EXISTS `vantor_app_log`.`Record_AddToDay`;
DELIMITER //
CREATE PROCEDURE `vantor_app_log`.`Record_AddToDay`(IN p_table VARCHAR(32), IN p_mid INT,
  IN p_club INT, IN p_sets TEXT)
BEGIN
  SET @record_sql = CONCAT('INSERT IGNORE INTO `vantor_app_log`.`', p_table,
    '` (`mid`, `club_id`, `date`) VALUES (', p_mid, ', ', p_club, ', CURDATE())');
  PREPARE record_stmt FROM @record_sql;
  EXECUTE record_stmt;
  SET @record_sql = CONCAT('UPDATE `vantor_app_log`.`', p_table, '` SET ', p_sets,
    ' WHERE `mid` = ', p_mid, ' AND `club_id` = ', p_club, ' AND `date` = CURDATE()');
  PREPARE record_stmt FROM @record_sql;
  EXECUTE record_stmt;
  DEALLOCATE PREPARE record_stmt;
END //
DELIMITER ;

-- The counters of one hand: the room's first hand (a room played), hands, money put in
-- voluntarily, raises before the flop, all-ins, streets seen, stayed to the end, three-bets,
-- calls, raises, showdowns and wins; the wins are also counted per all-in, showdown and
-- money put in.
DROP PROCEDURE IF EXISTS `vantor_app_log`.`Record_AddRound`;
DELIMITER //
CREATE PROCEDURE `vantor_app_log`.`Record_AddRound`(IN p_table VARCHAR(32), IN p_mid INT,
  IN p_club INT, IN p_first INT, IN p_count INT, IN p_bet INT, IN p_preflop INT,
  IN p_allin INT, IN p_flop INT, IN p_turn INT, IN p_river INT, IN p_stay INT,
  IN p_three_bet INT, IN p_calls INT, IN p_raises INT, IN p_show INT, IN p_win INT)
BEGIN
  CALL `vantor_app_log`.`Record_AddToDay`(p_table, p_mid, p_club, CONCAT(
    '`room_count` = `room_count` + ', p_first,
    ', `game_count` = `game_count` + ', p_count,
    ', `bet_count` = `bet_count` + ', p_bet,
    ', `preflop_count` = `preflop_count` + ', p_preflop,
    ', `allin_count` = `allin_count` + ', p_allin,
    ', `flop_count` = `flop_count` + ', p_flop,
    ', `turn_count` = `turn_count` + ', p_turn,
    ', `river_count` = `river_count` + ', p_river,
    ', `stay_count` = `stay_count` + ', p_stay,
    ', `three_bet_count` = `three_bet_count` + ', p_three_bet,
    ', `call_count` = `call_count` + ', p_calls,
    ', `raise_count` = `raise_count` + ', p_raises,
    ', `show_card_count` = `show_card_count` + ', p_show,
    ', `win_count` = `win_count` + ', p_win,
    ', `allin_win_count` = `allin_win_count` + ', IF(p_allin > 0 AND p_win > 0, 1, 0),
    ', `show_win_count` = `show_win_count` + ', IF(p_show > 0 AND p_win > 0, 1, 0),
    ', `bet_win_count` = `bet_win_count` + ', IF(p_bet > 0 AND p_win > 0, 1, 0)));
END //
DELIMITER ;

-- Log_Round(player, first hand, hands, profit, put in, raised early, all-in, saw flop, saw
-- turn, saw river, stayed, three-bet, calls, raises, showdown, won, club). The profit is
-- booked by Log_Record.
DROP PROCEDURE IF EXISTS `vantor_app_log`.`Log_Round`;
DELIMITER //
CREATE PROCEDURE `vantor_app_log`.`Log_Round`(IN p_mid INT, IN p_first INT, IN p_count INT,
  IN p_profit DECIMAL(16,1), IN p_bet INT, IN p_preflop INT, IN p_allin INT, IN p_flop INT,
  IN p_turn INT, IN p_river INT, IN p_stay INT, IN p_three_bet INT, IN p_calls INT,
  IN p_raises INT, IN p_show INT, IN p_win INT, IN p_club INT)
BEGIN
  CALL `vantor_app_log`.`Record_AddRound`('record_log', p_mid, p_club, p_first, p_count, p_bet,
    p_preflop, p_allin, p_flop, p_turn, p_river, p_stay, p_three_bet, p_calls, p_raises,
    p_show, p_win);
END //
DELIMITER ;

-- LogRoundGold: Log_Round of a gold room, without the club.
DROP PROCEDURE IF EXISTS `vantor_app_log`.`LogRoundGold`;
DELIMITER //
CREATE PROCEDURE `vantor_app_log`.`LogRoundGold`(IN p_mid INT, IN p_first INT, IN p_count INT,
  IN p_profit DECIMAL(16,1), IN p_bet INT, IN p_preflop INT, IN p_allin INT, IN p_flop INT,
  IN p_turn INT, IN p_river INT, IN p_stay INT, IN p_three_bet INT, IN p_calls INT,
  IN p_raises INT, IN p_show INT, IN p_win INT)
BEGIN
  CALL `vantor_app_log`.`Record_AddRound`('record_gold_log', p_mid, 0, p_first, p_count, p_bet,
    p_preflop, p_allin, p_flop, p_turn, p_river, p_stay, p_three_bet, p_calls, p_raises,
    p_show, p_win);
END //
DELIMITER ;

-- Log_Record(player, club, buy-ins, service fee, hands, profit): the money of the hands, which
-- Log_Round already counted.
DROP PROCEDURE IF EXISTS `vantor_app_log`.`Log_Record`;
DELIMITER //
CREATE PROCEDURE `vantor_app_log`.`Log_Record`(IN p_mid INT, IN p_club INT,
  IN p_bubi DECIMAL(16,1), IN p_fee DECIMAL(16,1), IN p_count INT, IN p_profit DECIMAL(16,1))
BEGIN
  CALL `vantor_app_log`.`Record_AddToDay`('record_log', p_mid, p_club, CONCAT(
    '`score` = `score` + ', p_profit, ', `bubi` = `bubi` + ', p_bubi,
    ', `fuwu_cost` = `fuwu_cost` + ', p_fee));
END //
DELIMITER ;

-- LogRecordGold: Log_Record of a gold room, without the club.
DROP PROCEDURE IF EXISTS `vantor_app_log`.`LogRecordGold`;
DELIMITER //
CREATE PROCEDURE `vantor_app_log`.`LogRecordGold`(IN p_mid INT, IN p_bubi DECIMAL(16,1),
  IN p_fee DECIMAL(16,1), IN p_count INT, IN p_profit DECIMAL(16,1))
BEGIN
  CALL `vantor_app_log`.`Record_AddToDay`('record_gold_log', p_mid, 0, CONCAT(
    '`score` = `score` + ', p_profit, ', `bubi` = `bubi` + ', p_bubi,
    ', `fuwu_cost` = `fuwu_cost` + ', p_fee));
END //
DELIMITER ;
