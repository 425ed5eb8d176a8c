-- After schema.sql: busy in integra.
SET NAMES utf8mb4;
ALTER TABLE integra ADD COLUMN busy VARCHAR(5) DEFAULT 'NÃO' AFTER bilhete;
