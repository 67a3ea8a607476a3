-- Player accounts and what hangs off them: the account row, clubs, memberships, leagues,
-- marks, collections, robots, agents, the room-card procedure, and the log and statistics
-- tables the players' records and profile views use. Re-runnable.

-- The account row. `NumsCard2` is the room-card (gold) count, changed only through the
-- procedure ChangeCard; `status` 1 bans the account; `strJson` holds a JSON object of
-- per-game loss counters (other members are kept as they are); `personal_set` the
-- bet-button pairs as "(1,2)(2,3)(1,1)"; `hide_time`/`hide_open` the paid record hiding:
-- `hide_time` is when the last day of hiding was bought; an account that never bought one
-- holds a time long past, so its first hiding is paid and its switch hides nothing.
DROP TABLE IF EXISTS `user`;
CREATE TABLE `user` (
  `Id` INT UNSIGNED NOT NULL PRIMARY KEY,
  `Nike` VARCHAR(64) NOT NULL DEFAULT '',
  `Sex` INT NOT NULL DEFAULT 0,
  `HeadImageUrl` VARCHAR(255) NOT NULL DEFAULT '',
  `NumsCard2` INT NOT NULL DEFAULT 0,
  `user_type` INT NOT NULL DEFAULT 0,
  `status` INT NOT NULL DEFAULT 0,
  `last_share` BIGINT NOT NULL DEFAULT 0,
  `strJson` TEXT NULL,
  `hide_time` DATETIME NOT NULL DEFAULT '2000-01-01 00:00:00',
  `hide_open` INT NOT NULL DEFAULT 0,
  `free_delay` INT NOT NULL DEFAULT 0,
  `bind_agent` INT NOT NULL DEFAULT 0,
  `platform` VARCHAR(32) NOT NULL DEFAULT '',
  `device_id` VARCHAR(128) NOT NULL DEFAULT '',
  `login_ip` VARCHAR(64) NOT NULL DEFAULT '',
  `UnionId` VARCHAR(128) NOT NULL DEFAULT '',
  `personal_set` VARCHAR(255) NOT NULL DEFAULT '',
  `bet_rate` INT NOT NULL DEFAULT 0,
  `vip` INT NOT NULL DEFAULT 0,
  `jinyan` INT NOT NULL DEFAULT 0
) CHARACTER SET utf8mb4;

-- Clubs; `club_type` 1 is the official club, `club_stat` its state.
DROP TABLE IF EXISTS `club`;
CREATE TABLE `club` (
  `club_id` INT NOT NULL PRIMARY KEY,
  `club_name` VARCHAR(64) NOT NULL DEFAULT '',
  `club_img` VARCHAR(255) NOT NULL DEFAULT '',
  `creater_mid` INT NOT NULL DEFAULT 0,
  `allow_other_create` INT NOT NULL DEFAULT 0,
  `allow_other_search` INT NOT NULL DEFAULT 0,
  `league_id` INT NOT NULL DEFAULT 0,
  `club_type` INT NOT NULL DEFAULT 0,
  `club_stat` INT NOT NULL DEFAULT 0
) CHARACTER SET utf8mb4;

-- One row per member of a club, with the member's club fund (one decimal, never below 0
-- through the server: a debit is refused rather than taken past zero).
DROP TABLE IF EXISTS `club_members`;
CREATE TABLE `club_members` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `club_id` INT NOT NULL,
  `mid` INT UNSIGNED NOT NULL,
  `position` INT NOT NULL DEFAULT 0,
  `club_fund` DECIMAL(16,1) NOT NULL DEFAULT 0,
  UNIQUE KEY `club_mid` (`club_id`, `mid`),
  KEY `mid` (`mid`)
) CHARACTER SET utf8mb4;

DROP TABLE IF EXISTS `club_league`;
CREATE TABLE `club_league` (
  `league_id` INT NOT NULL PRIMARY KEY,
  `name` VARCHAR(64) NOT NULL DEFAULT '',
  `league_room_perm` INT NOT NULL DEFAULT 0,
  `creater_clubid` INT NOT NULL DEFAULT 0
) CHARACTER SET utf8mb4;

-- A player's remark and play mark on another player. No column of its own may be named
-- like `user`.`Id`: the profile view joins the two tables and names `Id` unqualified.
DROP TABLE IF EXISTS `user_mark`;
CREATE TABLE `user_mark` (
  `src_mid` INT UNSIGNED NOT NULL,
  `dst_mid` INT UNSIGNED NOT NULL,
  `remark` VARCHAR(255) NOT NULL DEFAULT '',
  `playmark` VARCHAR(255) NOT NULL DEFAULT '',
  PRIMARY KEY (`src_mid`, `dst_mid`)
) CHARACTER SET utf8mb4;

-- Changes a player's room-card count atomically: one row, `err` 0 and the new count when
-- applied; `err` 1 (no account) or 2 (the count would go below zero) and the count as it
-- stands when refused.
DROP PROCEDURE IF EXISTS `ChangeCard`;
DELIMITER //
CREATE PROCEDURE `ChangeCard`(IN p_mid INT, IN p_change INT)
BEGIN
  DECLARE v_count INT DEFAULT NULL;
  UPDATE `user` SET `NumsCard2` = `NumsCard2` + p_change
    WHERE `Id` = p_mid AND `NumsCard2` + p_change >= 0;
  IF ROW_COUNT() > 0 OR p_change = 0 THEN
    SELECT 0 AS `err`, `NumsCard2` AS `card_count` FROM `user` WHERE `Id` = p_mid;
  ELSE
    SELECT `NumsCard2` INTO v_count FROM `user` WHERE `Id` = p_mid;
    SELECT IF(v_count IS NULL, 1, 2) AS `err`, IFNULL(v_count, 0) AS `card_count`;
  END IF;
END //
DELIMITER ;

-- The robot accounts live in the robot database; the game database sees them through an
-- updatable view, so both names read and write the same rows.
DROP VIEW IF EXISTS `robot`;
DROP TABLE IF EXISTS `bramel_pk`.`robot`;
CREATE TABLE `bramel_pk`.`robot` (
  `mid` INT UNSIGNED NOT NULL PRIMARY KEY,
  `name` VARCHAR(64) NOT NULL DEFAULT '',
  `sex` INT NOT NULL DEFAULT 0,
  `icon` VARCHAR(255) NOT NULL DEFAULT '',
  `score` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `game_id` INT NOT NULL DEFAULT 0,
  KEY `game_id` (`game_id`)
) CHARACTER SET utf8mb4;
CREATE VIEW `robot` AS SELECT * FROM `bramel_pk`.`robot`;

-- An agent's profit rate, kept as text.
DROP TABLE IF EXISTS `vantor_office`.`agent_level`;
CREATE TABLE `vantor_office`.`agent_level` (
  `agent_id` INT NOT NULL PRIMARY KEY,
  `rate` VARCHAR(16) NOT NULL DEFAULT '0'
) CHARACTER SET utf8mb4;

-- The players' collections of recorded hands (game_log, sql/40-play-log.sql), in the
-- play-log database.
DROP TABLE IF EXISTS `vantor_play_log`.`game_collection`;
CREATE TABLE `vantor_play_log`.`game_collection` (
  `Id` INT UNSIGNED NOT NULL,
  `videoId` INT NOT NULL,
  `log_time` DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  UNIQUE KEY `player_video` (`Id`, `videoId`)
) CHARACTER SET utf8mb4;

-- Hundred-player game results per player and round, in the play-log database.
DROP TABLE IF EXISTS `vantor_play_log`.`player_texas_hundred_log`;
CREATE TABLE `vantor_play_log`.`player_texas_hundred_log` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `club_id` INT NOT NULL DEFAULT 0,
  `gameid` INT NOT NULL DEFAULT 0,
  `mid` INT UNSIGNED NOT NULL,
  `roomid` INT NOT NULL DEFAULT 0,
  `room_type` INT NOT NULL DEFAULT 0,
  `score` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `log_time` DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  KEY `mid_time` (`mid`, `log_time`)
) CHARACTER SET utf8mb4;

-- Records sent to the logger service run in the application log database: every club-fund
-- change (gold_log) and every card or gold change (card_log).
DROP TABLE IF EXISTS `vantor_app_log`.`gold_log`;
CREATE TABLE `vantor_app_log`.`gold_log` (
  `id` BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `club_id` INT NOT NULL DEFAULT 0,
  `mid` INT UNSIGNED NOT NULL,
  `change` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `after_gold` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `game_fund` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `type` INT NOT NULL DEFAULT 0,
  `game_id` INT NOT NULL DEFAULT 0,
  `game_count` INT NOT NULL DEFAULT 0,
  `param` VARCHAR(255) NOT NULL DEFAULT '',
  `param2` VARCHAR(255) NOT NULL DEFAULT '',
  `rate` VARCHAR(16) NOT NULL DEFAULT '',
  `country` VARCHAR(64) NOT NULL DEFAULT '',
  `log_time` DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  KEY `mid_time` (`mid`, `log_time`)
) CHARACTER SET utf8mb4;

DROP TABLE IF EXISTS `vantor_app_log`.`card_log`;
CREATE TABLE `vantor_app_log`.`card_log` (
  `id` BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `club_id` INT NOT NULL DEFAULT 0,
  `mid` INT UNSIGNED NOT NULL,
  `change` INT NOT NULL DEFAULT 0,
  `after_card` INT NOT NULL DEFAULT 0,
  `game_card` INT NOT NULL DEFAULT 0,
  `type` INT NOT NULL DEFAULT 0,
  `game_id` INT NOT NULL DEFAULT 0,
  `game_count` INT NOT NULL DEFAULT 0,
  `param` VARCHAR(255) NOT NULL DEFAULT '',
  `param2` VARCHAR(255) NOT NULL DEFAULT '',
  `log_time` DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  KEY `mid_time` (`mid`, `log_time`)
) CHARACTER SET utf8mb4;

-- Daily hold'em statistics per player, club fund rooms (record_log, per club) and gold
-- rooms (record_gold_log), in the application log database.
DROP TABLE IF EXISTS `vantor_app_log`.`record_log`;
CREATE TABLE `vantor_app_log`.`record_log` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `mid` INT UNSIGNED NOT NULL,
  `club_id` INT NOT NULL DEFAULT 0,
  `date` DATE NOT NULL,
  `room_count` INT NOT NULL DEFAULT 0,
  `score` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `game_count` INT NOT NULL DEFAULT 0,
  `bet_count` INT NOT NULL DEFAULT 0,
  `preflop_count` INT NOT NULL DEFAULT 0,
  `allin_count` INT NOT NULL DEFAULT 0,
  `three_bet_count` INT NOT NULL DEFAULT 0,
  `win_count` INT NOT NULL DEFAULT 0,
  `call_count` INT NOT NULL DEFAULT 0,
  `raise_count` INT NOT NULL DEFAULT 0,
  `show_card_count` INT NOT NULL DEFAULT 0,
  `allin_win_count` INT NOT NULL DEFAULT 0,
  `show_win_count` INT NOT NULL DEFAULT 0,
  `bet_win_count` INT NOT NULL DEFAULT 0,
  KEY `mid_date` (`mid`, `date`)
) CHARACTER SET utf8mb4;

DROP TABLE IF EXISTS `vantor_app_log`.`record_gold_log`;
CREATE TABLE `vantor_app_log`.`record_gold_log` LIKE `vantor_app_log`.`record_log`;
