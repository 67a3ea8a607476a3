-- Tables the data layer reads besides the ones other parts own: the legacy player
-- profiles and props, and the legacy configuration tables. Re-runnable.

-- Player profiles, split into tables of one million ids (memberfides0 holds ids below
-- 1,000,000) and joined with the account row.
DROP TABLE IF EXISTS `members`;
CREATE TABLE `members` (
  `mid` INT UNSIGNED NOT NULL PRIMARY KEY,
  `sitemid` VARCHAR(64) NOT NULL DEFAULT '',
  `gp` INT NOT NULL DEFAULT 0,
  `sta` INT NOT NULL DEFAULT 0,
  `mtime` INT NOT NULL DEFAULT 0,
  `oflag` INT NOT NULL DEFAULT 0
) CHARACTER SET utf8mb4;

DROP TABLE IF EXISTS `memberfides0`;
CREATE TABLE `memberfides0` (
  `mid` INT UNSIGNED NOT NULL PRIMARY KEY,
  `name` VARCHAR(64) NOT NULL DEFAULT '',
  `sex` INT NOT NULL DEFAULT 0,
  `btd` VARCHAR(16) NOT NULL DEFAULT '',
  `city` VARCHAR(64) NOT NULL DEFAULT '',
  `icon` VARCHAR(255) NOT NULL DEFAULT '',
  `invite` VARCHAR(64) NOT NULL DEFAULT '',
  `email` VARCHAR(128) NOT NULL DEFAULT '',
  `personId` INT NOT NULL DEFAULT 0,
  `tel` VARCHAR(32) NOT NULL DEFAULT '',
  `realname` VARCHAR(64) NOT NULL DEFAULT '',
  `identity` VARCHAR(32) NOT NULL DEFAULT '',
  `yellowvip` INT NOT NULL DEFAULT 0,
  `isyearvip` INT NOT NULL DEFAULT 0,
  `new_tel` INT NOT NULL DEFAULT 0,
  `new_realname` INT NOT NULL DEFAULT 0,
  `new_identity` INT NOT NULL DEFAULT 0
) CHARACTER SET utf8mb4;

-- Props: a database per forty million ids (<game db>_props0), a table per hundred
-- thousand (props0 holds ids below 100,000).
CREATE DATABASE IF NOT EXISTS `vantor_game_props0` CHARACTER SET utf8mb4;
DROP TABLE IF EXISTS `vantor_game_props0`.`props0`;
CREATE TABLE `vantor_game_props0`.`props0` (
  `pid` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `mid` INT UNSIGNED NOT NULL,
  `pcate` INT NOT NULL DEFAULT 0,
  `pframe` INT NOT NULL DEFAULT 0,
  `status` INT NOT NULL DEFAULT 0,
  `sptime` INT NOT NULL DEFAULT 0,
  `sltime` INT NOT NULL DEFAULT 0,
  `sendmid` INT NOT NULL DEFAULT 0,
  KEY `mid` (`mid`)
) CHARACTER SET utf8mb4;

-- The prop shop.
DROP TABLE IF EXISTS `systemprops`;
CREATE TABLE `systemprops` (
  `pcate` INT NOT NULL,
  `pframe` INT NOT NULL,
  `price` DECIMAL(14,1) NOT NULL DEFAULT 0,
  `bind` INT NOT NULL DEFAULT 0,
  `validity` INT NOT NULL DEFAULT 0,
  `authority` INT NOT NULL DEFAULT 0,
  `discount` INT NOT NULL DEFAULT 0,
  `recount` INT NOT NULL DEFAULT 0,
  PRIMARY KEY (`pcate`, `pframe`)
) CHARACTER SET utf8mb4;

-- Honor definitions (type other than 4) and task definitions (type 4); `data` is a JSON
-- array.
DROP TABLE IF EXISTS `systemhonorcfg`;
CREATE TABLE `systemhonorcfg` (
  `pcate` INT NOT NULL,
  `pframe` INT NOT NULL,
  `data` VARCHAR(1024) NOT NULL DEFAULT '',
  `type` INT NOT NULL DEFAULT 0,
  `award` DECIMAL(14,1) NOT NULL DEFAULT 0,
  PRIMARY KEY (`pcate`, `pframe`)
) CHARACTER SET utf8mb4;

-- Room kinds and their timed gifts; `content` lists pcate-pframe-count-probability
-- items separated by commas; the times are Unix seconds.
DROP TABLE IF EXISTS `systemroomcfg`;
CREATE TABLE `systemroomcfg` (
  `id` INT NOT NULL PRIMARY KEY,
  `name` VARCHAR(64) NOT NULL DEFAULT ''
) CHARACTER SET utf8mb4;

DROP TABLE IF EXISTS `systemplaysendgiftcfg`;
CREATE TABLE `systemplaysendgiftcfg` (
  `gid` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `rid` INT NOT NULL,
  `stime` INT NOT NULL DEFAULT 0,
  `etime` INT NOT NULL DEFAULT 0,
  `ctime` INT NOT NULL DEFAULT 0,
  `content` VARCHAR(1024) NOT NULL DEFAULT '',
  `status` INT NOT NULL DEFAULT 0
) CHARACTER SET utf8mb4;

-- Text resources by id.
DROP TABLE IF EXISTS `string_resource`;
CREATE TABLE `string_resource` (
  `rowid` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `id` INT NOT NULL,
  `string` VARCHAR(1024) NOT NULL DEFAULT ''
) CHARACTER SET utf8mb4;

-- Cache servers.
DROP TABLE IF EXISTS `memcachecfg`;
CREATE TABLE `memcachecfg` (
  `host` VARCHAR(64) NOT NULL,
  `port` VARCHAR(8) NOT NULL,
  `key` VARCHAR(64) NOT NULL DEFAULT '',
  `hashindex` INT NOT NULL DEFAULT 0
) CHARACTER SET utf8mb4;
