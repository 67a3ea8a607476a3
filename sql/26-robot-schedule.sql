-- The daily periods in which official club rooms are filled with robots. Re-runnable.

-- One row per period of a kind of room (play type, seats, small blind, ante). The room
-- manager reads the rows of its play type at start-up, at every local midnight and on a
-- robot configuration change; a period runs from `begin_time` up to, not including,
-- `end_time` of the same day (rows whose end is not after their begin are never read).
DROP TABLE IF EXISTS `bramel_pk`.`robot_scheduler_cfg`;
CREATE TABLE `bramel_pk`.`robot_scheduler_cfg` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `game_id` INT NOT NULL DEFAULT 0,
  `player_count` INT NOT NULL DEFAULT 0,
  `small_blind` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `pre_bet` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `begin_time` TIME NOT NULL DEFAULT '00:00:00',
  `end_time` TIME NOT NULL DEFAULT '00:00:00',
  KEY `game_id` (`game_id`)
) CHARACTER SET utf8mb4;
