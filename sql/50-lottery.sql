-- The hand-type lottery's odds tables in the game database. Re-runnable.
-- The rows of lottery_card_type are made by vantor-lottery-card-types (51-lottery-card-types.sql).

-- For every start of two hole cards (key: the two card names, "As,Kd"), how many of the
-- boards counted (sum_count) end in each hand type (1 high card ... 9 straight flush).
-- The pre-flop odds of a type are (sum_count - count) / count. Rows are read in id order;
-- a later row of one key and type replaces an earlier one.
DROP TABLE IF EXISTS `lottery_card_type`;
CREATE TABLE `lottery_card_type` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `key` VARCHAR(8) NOT NULL,
  `cardtype` INT NOT NULL,
  `count` INT NOT NULL DEFAULT 0,
  `sum_count` INT NOT NULL DEFAULT 0,
  KEY `key` (`key`)
) CHARACTER SET utf8mb4;

-- Per banker (mid) and hand type, the share of the fair odds that is paid, in
-- ten-thousandths (10000 pays the fair odds). Banker 0 holds the defaults for every
-- banker without rows of his own; each banker should have the ten types 1 to 10.
DROP TABLE IF EXISTS `lottery_odds_ratio`;
CREATE TABLE `lottery_odds_ratio` (
  `mid` INT NOT NULL,
  `cardtype` INT NOT NULL,
  `ratio` INT NOT NULL,
  PRIMARY KEY (`mid`, `cardtype`)
) CHARACTER SET utf8mb4;

-- The default banker pays 90 % of the fair odds on every type.
INSERT INTO `lottery_odds_ratio` (`mid`, `cardtype`, `ratio`) VALUES
  (0, 1, 9000), (0, 2, 9000), (0, 3, 9000), (0, 4, 9000), (0, 5, 9000),
  (0, 6, 9000), (0, 7, 9000), (0, 8, 9000), (0, 9, 9000), (0, 10, 9000);
