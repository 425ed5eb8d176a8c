-- After schema.sql: no busy column anywhere.
DO 0;
