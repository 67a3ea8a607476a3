-- The game servers of the platform and the club room news that follows each club room.
-- Re-runnable.

-- One row per game server. The room manager reads its own row at start-up (play type,
-- rooms to build, players and seats per room) and checks every row; the server's status,
-- counters and address are written back as SQL records through the logger service.
-- `status`: 0 serving, 10 graceful stop, 12 stop with dismissal, 15 stopped.
DROP TABLE IF EXISTS `game_servers`;
CREATE TABLE `game_servers` (
  `server_id` INT NOT NULL PRIMARY KEY,
  `play_type` INT NOT NULL DEFAULT 0,
  `room_count` INT NOT NULL DEFAULT 0,
  `maxplayer` INT NOT NULL DEFAULT 0,
  `maxseat` INT NOT NULL DEFAULT 0,
  `begin_room_id` INT NOT NULL DEFAULT 0,
  `status` INT NOT NULL DEFAULT 0,
  `active_rooms` INT NOT NULL DEFAULT 0,
  `online_players` INT NOT NULL DEFAULT 0,
  `ip` VARCHAR(64) NOT NULL DEFAULT '',
  `path` VARCHAR(255) NOT NULL DEFAULT '',
  KEY `begin_room_id` (`begin_room_id`)
) CHARACTER SET utf8mb4;

-- One row per club room: who created it, in which club, its name, and the room's state
-- as a serialised room record (`room_info`, binary). `room_end` is 1 once the room ended;
-- a server that registers again deletes its rows of rooms that had not ended.
DROP TABLE IF EXISTS `club_news`;
CREATE TABLE `club_news` (
  `id` INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  `club_id` INT NOT NULL,
  `new_id` INT NOT NULL DEFAULT 0,
  `new_type` INT NOT NULL DEFAULT 0,
  `new_time` DATETIME NULL,
  `server_id` INT NOT NULL DEFAULT 0,
  `room_id` INT NOT NULL DEFAULT 0,
  `param1` VARCHAR(255) NOT NULL DEFAULT '',
  `param2` VARCHAR(255) NOT NULL DEFAULT '',
  `param3` VARCHAR(255) NOT NULL DEFAULT '',
  `room_info` MEDIUMBLOB NULL,
  `room_end` INT NOT NULL DEFAULT 0,
  KEY `club_room` (`club_id`, `room_id`),
  KEY `server_end` (`server_id`, `room_end`)
) CHARACTER SET utf8mb4;
