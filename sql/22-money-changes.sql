-- The money changes the game servers made, one row per change id, written in the same
-- transaction as the change itself: the row says "applied" exactly when the change committed.
-- A change whose answer never came (a cut link, a time-out, a crash) is looked up by its id:
-- the look-up first inserts the id as voided when it is not there, waiting for a transaction
-- that inserted it to end, so that after the look-up a late copy of the change can never
-- commit; then it reads what the row says. A server prunes its rows once nothing can ask for
-- them any more, past a retention (src/money/MoneyRowsPruner.h). Re-runnable.
DROP TABLE IF EXISTS `money_changes`;
CREATE TABLE `money_changes` (
  `id` VARCHAR(64) NOT NULL PRIMARY KEY,  -- "<server id>-<start nonce>-<counter>"
  `applied` TINYINT NOT NULL,             -- 1: committed with its change; 0: voided by a look-up
  -- 1 once the change's gold_log or card_log record went out (set after it did, or by the run
  -- that, finding the change made, sends it): a change is recorded exactly once.
  `recorded` TINYINT NOT NULL DEFAULT 0,
  `type` INT NOT NULL DEFAULT 0,                  -- its record's occasion code
  `game_id` INT NOT NULL DEFAULT 0,               -- its record's game
  `param` VARCHAR(64) NOT NULL DEFAULT '',        -- its record's parameter (the room)
  -- Whose change it is and by how much, so that a later run finding it unrecorded (the process
  -- stopped before its record went out) can record it: the player, the club of a club-fund
  -- change or of a full card record, the unit (0 club fund; room cards: 1 with the short
  -- record, 2 with the full one) and the amount.
  `mid` INT NOT NULL DEFAULT 0,
  `club_id` INT NOT NULL DEFAULT 0,
  `unit` TINYINT NOT NULL DEFAULT 0,
  `amount` DECIMAL(16,1) NOT NULL DEFAULT 0,
  `at` TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  KEY `unrecorded` (`recorded`, `applied`, `id`),
  KEY `aged` (`at`)                       -- the rows past the retention (MoneyRowsPruner)
) ENGINE=InnoDB CHARACTER SET ascii;

-- Credits a game server owes players outside any Redis record (Redis was away when they fell
-- due), written in their own transaction before the credit is made, so that whatever becomes of
-- the credit the money is found and paid exactly once. A row names the one change that may pay
-- it (`attempt`, an id of `money_changes`): the row is paid exactly when that change's row says
-- applied, which the credit's own transaction writes. Before another attempt is named, the one
-- named is looked up (which voids it when it never committed), so no two attempts can both
-- commit. `paid` only saves the start-up the look-up of a row found paid already; paid rows are
-- pruned past a retention (src/money/MoneyRowsPruner.h). Re-runnable.
DROP TABLE IF EXISTS `owed_credits`;
CREATE TABLE `owed_credits` (
  `id` VARCHAR(64) NOT NULL PRIMARY KEY,  -- a change id of its own, never an attempt's
  `server_id` INT NOT NULL,               -- the server that pays it (its start-up, its retry)
  `mid` INT NOT NULL,
  `club_id` INT NOT NULL,                 -- the club of a club fund credit; 0 for room cards
  `unit` TINYINT NOT NULL,                -- 0 club fund, 1 room cards (the gold count)
  `amount` DECIMAL(16,1) NOT NULL,
  `type` INT NOT NULL,                    -- the occasion code of its gold_log or card_log record
  `param` VARCHAR(64) NOT NULL,
  `param2` VARCHAR(64) NOT NULL,
  `attempt` VARCHAR(64) NOT NULL,         -- the change that pays it, if it is applied
  `paid` TINYINT NOT NULL DEFAULT 0,
  `at` TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
  KEY `unpaid` (`server_id`, `paid`)
) ENGINE=InnoDB CHARACTER SET utf8mb4;

-- A money change and its id row run as one call: a text of several statements goes on running
-- after its client has gone (a stalled server resumed after the client's read time-out), and a
-- statement whose result could not be sent leaves ROW_COUNT() at -1, so that an id row guarded
-- by it in a later statement of the text was skipped while the change and the COMMIT still ran.
-- Inside a procedure nothing is sent between its statements: the row count is the update's,
-- the id row goes in exactly when the change did, and the transaction commits before the one
-- answer goes out. A look-up that voided the id first makes the id row's insert fail, and the
-- whole change rolls back. Every error rolls back and is passed on to the caller.

-- Adds p_change to member p_mid's fund in club p_club_id, never taking it below zero, under
-- change id p_id, its id row keeping whose change it is (the occasion p_type, the game
-- p_game_id, the room p_param, the unit p_unit). One row: `changed` 1 and `club_fund` the fund
-- this change left, or `changed` 0 (no such member, or a fund too short for the debit) and
-- `club_fund` NULL.
DROP PROCEDURE IF EXISTS `ChangeClubFund`;
DELIMITER //
CREATE PROCEDURE `ChangeClubFund`(IN p_change DECIMAL(16,1), IN p_mid INT, IN p_club_id INT,
                                  IN p_type INT, IN p_game_id INT, IN p_param VARCHAR(64),
                                  IN p_unit TINYINT, IN p_id VARCHAR(64))
BEGIN
  DECLARE v_changed INT DEFAULT 0;
  DECLARE v_after DECIMAL(16,1) DEFAULT NULL;
  DECLARE EXIT HANDLER FOR SQLEXCEPTION
  BEGIN
    ROLLBACK;
    RESIGNAL;
  END;
  START TRANSACTION;
  UPDATE `club_members` SET `club_fund` = `club_fund` + p_change
    WHERE `club_id` = p_club_id AND `mid` = p_mid AND `club_fund` + p_change >= 0;
  SET v_changed = ROW_COUNT();
  IF v_changed > 0 THEN
    -- The row is locked by the update: the fund read is exactly this change's result.
    SELECT `club_fund` INTO v_after FROM `club_members`
      WHERE `club_id` = p_club_id AND `mid` = p_mid;
    INSERT INTO `money_changes`(`id`, `applied`, `type`, `game_id`, `param`, `mid`, `club_id`,
                                `unit`, `amount`)
      VALUES (p_id, 1, p_type, p_game_id, p_param, p_mid, p_club_id, p_unit, p_change);
  END IF;
  COMMIT;
  SELECT v_changed AS `changed`, v_after AS `club_fund`;
END //
DELIMITER ;

-- Adds p_jackpot and p_reservoir to the hundred-player rooms' pools of money type p_type
-- (texas_100_game_config) under change id p_id; with p_covered, only when the jackpot covers
-- its part. The pools are nobody's account: their id row is recorded from the start. One row:
-- `changed` 1 when the pools changed, 0 when not (no such money type, or the jackpot short).
DROP PROCEDURE IF EXISTS `ChangePools`;
DELIMITER //
CREATE PROCEDURE `ChangePools`(IN p_jackpot DECIMAL(16,1), IN p_reservoir DECIMAL(16,1),
                               IN p_type INT, IN p_covered TINYINT, IN p_id VARCHAR(64))
BEGIN
  DECLARE v_changed INT DEFAULT 0;
  DECLARE EXIT HANDLER FOR SQLEXCEPTION
  BEGIN
    ROLLBACK;
    RESIGNAL;
  END;
  START TRANSACTION;
  UPDATE `texas_100_game_config`
    SET `jackpot` = `jackpot` + p_jackpot, `reservoir` = `reservoir` + p_reservoir
    WHERE `type` = p_type AND (p_covered = 0 OR `jackpot` + p_jackpot >= 0);
  SET v_changed = ROW_COUNT();
  IF v_changed > 0 THEN
    INSERT INTO `money_changes`(`id`, `applied`, `recorded`) VALUES (p_id, 1, 1);
  END IF;
  COMMIT;
  SELECT v_changed AS `changed`;
END //
DELIMITER ;
