-- Records of the poker rooms: the clubs' daily statistics and the recorded hands that
-- official club robot games replay (the play log is sql/40-play-log.sql). Re-runnable.

-- A club's statistics of one day: rooms opened and room cards spent, by who paid (the
-- creator, the club president, or a creator who opened the room for somebody else).
DROP TABLE IF EXISTS `vantor_app_log`.`club_stat`;
CREATE TABLE `vantor_app_log`.`club_stat` (
  `club_id` INT NOT NULL,
  `date` DATE NOT NULL,
  `owner_pay_rooms` INT NOT NULL DEFAULT 0,
  `owner_pay_cards` INT NOT NULL DEFAULT 0,
  `president_pay_rooms` INT NOT NULL DEFAULT 0,
  `president_pay_cards` INT NOT NULL DEFAULT 0,
  `cfo_rooms` INT NOT NULL DEFAULT 0,
  `cfo_cards` INT NOT NULL DEFAULT 0,
  PRIMARY KEY (`club_id`, `date`)
) CHARACTER SET utf8mb4;

-- Recorded hands for the robot games of official club rooms. `room_key` is
-- "<game>_<players>_<small blind>_<base score>"; `hold_cards` holds one group of card names
-- per player ("As_Kd,Qh_Jc"), `center_cards` the board ("Ah_Kd_7c_2s_9h"), `seat_steps`
-- "<seat>_<action>" entries in play order ("1_3,2_1,1_5").
CREATE DATABASE IF NOT EXISTS `game_bramel_log` CHARACTER SET utf8mb4;
DROP TABLE IF EXISTS `game_bramel_log`.`texas_game_steps_log`;
CREATE TABLE `game_bramel_log`.`texas_game_steps_log` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `room_key` VARCHAR(64) NOT NULL DEFAULT '',
  `dealer` INT NOT NULL DEFAULT 0,
  `hold_cards` VARCHAR(1024) NOT NULL DEFAULT '',
  `center_cards` VARCHAR(255) NOT NULL DEFAULT '',
  `seat_steps` VARCHAR(4096) NOT NULL DEFAULT '',
  KEY `room_key_dealer` (`room_key`, `dealer`)
) CHARACTER SET utf8mb4;
