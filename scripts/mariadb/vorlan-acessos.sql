-- The access log's copy in the recordings database (Vorlan Client).
-- Run once in the archive's database by an administrator, e.g.:
--   mariadb -u root vorlan < /usr/share/vorlan-client/sql/vorlan-acessos.sql
-- Without this table, or without the right to insert into it, the clients
-- keep their log locally only and send it when the table appears.
--
-- One column per field of an entry, under the same name. "detalhe" is the
-- entry's JSON object as text; "anterior" is the SHA-256 of the previous
-- line of the client's local file, which chains the entries of one client
-- (one maquina and usuario_so). A client sends an entry again after a
-- crash; the primary key on id makes that harmless.
CREATE TABLE IF NOT EXISTS vorlan_acessos (
    id          CHAR(36)     NOT NULL,
    quando      VARCHAR(40)  NOT NULL,
    usuario_so  VARCHAR(255) NOT NULL,
    usuario     VARCHAR(255) NOT NULL,
    maquina     VARCHAR(255) NOT NULL,
    acao        VARCHAR(32)  NOT NULL,
    alvo        TEXT         NOT NULL,
    detalhe     LONGTEXT     NOT NULL CHECK (JSON_VALID(detalhe)),
    resultado   TEXT         NOT NULL,
    anterior    CHAR(64)     NOT NULL,
    PRIMARY KEY (id),
    KEY vorlan_acessos_quando (quando),
    KEY vorlan_acessos_quem (maquina, usuario_so, quando)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;

-- Example grants (adapt the account and host names; `vorlan` is the
-- archive's database). The supervisors' account may only add entries: it
-- can neither read, change nor delete them. The clients' viewer then says
-- that it cannot compare the table with the local log.
--
--   GRANT INSERT ON vorlan.vorlan_acessos TO 'supervisor'@'%';
--
-- An auditor reads them (and the viewer compares them with the local log
-- when it runs under this account):
--
--   CREATE USER 'auditor'@'%' IDENTIFIED BY '...';
--   GRANT SELECT ON vorlan.vorlan_acessos TO 'auditor'@'%';
--
-- Nobody but the administrator needs UPDATE or DELETE on this table.
