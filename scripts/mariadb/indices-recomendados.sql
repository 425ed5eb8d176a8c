-- Índices recomendados para o arquivo de gravações (MariaDB/MySQL).
--
-- Servem às pesquisas da página "Player" e à página "Relatórios": o período
-- por data e hora, a junção de integra com registro e a pesquisa por ramal.
-- O cliente nunca os cria sozinho: o administrador do banco os aplica uma
-- vez, fora do horário de pico (em 10 milhões de ligações cada índice leva
-- alguns minutos e o InnoDB ainda aceita escritas enquanto é criado).
--
--   mariadb -u root NOME_DO_BANCO < indices-recomendados.sql
--
-- Rodar de novo não faz nada: cada índice só é criado se ainda não existir.
-- Para desfazer: DROP INDEX vorlan_<nome> ON <tabela>.

-- Período (Registro.Data_Ini e Hora_Ini): todas as pesquisas por data e
-- todos os relatórios; a hora na mesma chave dá a ordem da lista.
CREATE INDEX IF NOT EXISTS vorlan_registro_data_hora ON registro (data_ini, hora_ini);

-- A junção integra.id_reg = registro.id.
CREATE INDEX IF NOT EXISTS vorlan_integra_id_reg ON integra (id_reg);

-- Pesquisas e relatórios por ramal; a junção na mesma chave.
CREATE INDEX IF NOT EXISTS vorlan_integra_ramal ON integra (ramal, id_reg);
