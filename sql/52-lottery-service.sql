-- The hand-type lottery's settings and its system bankers, in the game database. Re-runnable.

-- The lottery's game settings: the first row is read at start-up and on every reload notice.
-- A betting window (`interval`) below 1 s or amounts not above 0 are refused and the values
-- in force are kept.
DROP TABLE IF EXISTS `lottery_game_config`;
CREATE TABLE `lottery_game_config` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `up_dealer_gold` DOUBLE NOT NULL DEFAULT 1000,   -- chips needed to take the bank
  `down_dealer_gold` DOUBLE NOT NULL DEFAULT 100,  -- a banker below this leaves the bank
  `dealer_max_game` INT NOT NULL DEFAULT 10,       -- rounds a banker holds the bank
  `dealer_interval` INT NOT NULL DEFAULT 300,
  `interval` INT NOT NULL DEFAULT 15,              -- seconds of each betting window
  `max_bet_gold` DOUBLE NOT NULL DEFAULT 500       -- one player's stake cap per round
) CHARACTER SET utf8mb4;

INSERT INTO `lottery_game_config` (`up_dealer_gold`, `down_dealer_gold`, `dealer_max_game`,
  `dealer_interval`, `interval`, `max_bet_gold`) VALUES (1000, 100, 10, 300, 15, 500);

-- The system bankers (personas) by money type (`game_type`): a persona's chips are its
-- `score`, held in memory while it keeps the bank.
DROP TABLE IF EXISTS `lottery_sys_dealer_player`;
CREATE TABLE `lottery_sys_dealer_player` (
  `mid` INT NOT NULL,
  `game_type` INT NOT NULL DEFAULT 0,
  `name` VARCHAR(64) NOT NULL DEFAULT '',
  `icon` VARCHAR(255) NOT NULL DEFAULT '',
  `score` BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (`mid`, `game_type`)
) CHARACTER SET utf8mb4;

INSERT INTO `lottery_sys_dealer_player` (`mid`, `game_type`, `name`, `icon`, `score`) VALUES
  (9000001, 0, 'Banker One', '', 10000000),
  (9000002, 0, 'Banker Two', '', 10000000);
