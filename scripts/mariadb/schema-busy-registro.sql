-- After schema.sql: busy in registro.
SET NAMES utf8mb4;
ALTER TABLE registro ADD COLUMN busy VARCHAR(5) DEFAULT 'NÃO' AFTER sentido;
