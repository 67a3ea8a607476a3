-- The hand-type lottery's round records, in the play-log database. The lottery room never
-- writes them itself: every row arrives as SQL text through the logger service. Re-runnable.

-- One row per real participant of a round (the banker too when he is a player): his result
-- of the round (`score`, after his fee) and the whole round's record (`data`, the same in
-- every row of the round). The profile card adds up the last seven days of it.
DROP TABLE IF EXISTS `vantor_play_log`.`lottery_player_log`;
CREATE TABLE `vantor_play_log`.`lottery_player_log` (
  `id` BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `mid` INT UNSIGNED NOT NULL,
  `room_id` INT NOT NULL DEFAULT 0,
  `desk_guid` BIGINT NOT NULL DEFAULT 0,
  `game_count` INT NOT NULL DEFAULT 0,
  `score` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `game_id` INT NOT NULL DEFAULT 0,
  `club_id` INT NOT NULL DEFAULT 0,
  `brief` MEDIUMBLOB NULL,
  `data` MEDIUMBLOB NULL,
  `log_time` DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  KEY `mid_time` (`mid`, `log_time`),
  KEY `desk_game` (`desk_guid`, `game_count`)
) CHARACTER SET utf8mb4;

-- One row per bettor and hand type he staked on in a round: the stake and what came back
-- (stake and winnings on the winning type, 0 on the others).
DROP TABLE IF EXISTS `vantor_play_log`.`lottery_player_game_log`;
CREATE TABLE `vantor_play_log`.`lottery_player_game_log` (
  `id` BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `mid` INT UNSIGNED NOT NULL,
  `desk_guid` BIGINT NOT NULL DEFAULT 0,
  `game_count` INT NOT NULL DEFAULT 0,
  `card_type` INT NOT NULL DEFAULT 0,
  `bet` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `pay` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `log_time` DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  KEY `mid_time` (`mid`, `log_time`),
  KEY `desk_game` (`desk_guid`, `game_count`)
) CHARACTER SET utf8mb4;

-- One row per room, round and hand type staked on: everybody's stakes and the payout.
DROP TABLE IF EXISTS `vantor_play_log`.`lottery_game_stat_log`;
CREATE TABLE `vantor_play_log`.`lottery_game_stat_log` (
  `id` BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `room_id` INT NOT NULL DEFAULT 0,
  `desk_guid` BIGINT NOT NULL DEFAULT 0,
  `game_count` INT NOT NULL DEFAULT 0,
  `card_type` INT NOT NULL DEFAULT 0,
  `bet` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `pay` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `log_time` DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  KEY `desk_game` (`desk_guid`, `game_count`)
) CHARACTER SET utf8mb4;

-- The lottery's round in game_log: the play type, the room and the round's record and desk.
ALTER TABLE `vantor_play_log`.`game_log`
  ADD COLUMN IF NOT EXISTS `game_type` INT NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS `room_id` INT NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS `data` MEDIUMBLOB NULL,
  ADD COLUMN IF NOT EXISTS `brief` MEDIUMBLOB NULL;
