-- The money changes the game servers made, one row per change id, written in the same
-- transaction as the change itself: the row says "applied" exactly when the change committed.
-- A change whose answer never came (a cut link, a time-out, a crash) is looked up by its id:
-- the look-up first inserts the id as voided when it is not there, waiting for a transaction
-- that inserted it to end, so that after the look-up a late copy of the change can never
-- commit; then it reads what the row says. A server prunes its rows once nothing can ask for
-- them any more, past a retention (src/MoneyRowsPruner.h). Re-runnable.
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
-- pruned past a retention (src/MoneyRowsPruner.h). Re-runnable.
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
