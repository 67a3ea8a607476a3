-- The money changes the game servers made, one row per change id, written in the same
-- transaction as the change itself: the row says "applied" exactly when the change committed.
-- A change whose answer never came (a cut link, a time-out, a crash) is looked up by its id:
-- the look-up first inserts the id as voided when it is not there, waiting for a transaction
-- that inserted it to end, so that after the look-up a late copy of the change can never
-- commit; then it reads what the row says. Re-runnable.
DROP TABLE IF EXISTS `money_changes`;
CREATE TABLE `money_changes` (
  `id` VARCHAR(64) NOT NULL PRIMARY KEY,  -- "<server id>-<start nonce>-<counter>"
  `applied` TINYINT NOT NULL,             -- 1: committed with its change; 0: voided by a look-up
  `at` TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP
) ENGINE=InnoDB CHARACTER SET ascii;
