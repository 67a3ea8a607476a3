-- Records of the hundred-player game in the play-log database. Re-runnable.

-- Every jackpot award: the winner (0 for a system banker), the hand that won it (18 four of a
-- kind, 19 straight flush, 20 royal flush), the amount and the winner's name, by money type
-- (room_type: 0 club fund, 1 gold). Players page through the last 30 days of their money type.
DROP TABLE IF EXISTS `vantor_play_log`.`texas_hundred_prize_log`;
CREATE TABLE `vantor_play_log`.`texas_hundred_prize_log` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `mid` INT UNSIGNED NOT NULL,
  `prize_ranking` INT NOT NULL DEFAULT 0,
  `prize_reward` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `prize_name` VARCHAR(255) NOT NULL DEFAULT '',
  `room_type` INT NOT NULL DEFAULT 0,
  `log_time` DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,
  KEY `type_time` (`room_type`, `log_time`)
) CHARACTER SET utf8mb4;

-- The round's result of every player who staked and of the banker: the desk, the round, the
-- result (return less stake), the service fee, and the room and round records the players'
-- history shows.
ALTER TABLE `vantor_play_log`.`player_texas_hundred_log`
  ADD COLUMN IF NOT EXISTS `desk_guid` BIGINT NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS `game_count` INT NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS `brief` MEDIUMBLOB NULL,
  ADD COLUMN IF NOT EXISTS `data` MEDIUMBLOB NULL,
  ADD COLUMN IF NOT EXISTS `fuwu_cost` DECIMAL(16,1) NOT NULL DEFAULT 0;
