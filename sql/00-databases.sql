-- The databases the server reads and writes besides the game database (which the
-- services script creates and loads these files into).
CREATE DATABASE IF NOT EXISTS vantor_app_log CHARACTER SET utf8mb4;
CREATE DATABASE IF NOT EXISTS vantor_play_log CHARACTER SET utf8mb4;
CREATE DATABASE IF NOT EXISTS vantor_office CHARACTER SET utf8mb4;
CREATE DATABASE IF NOT EXISTS bramel_pk CHARACTER SET utf8mb4;
