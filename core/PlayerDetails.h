#pragma once

#include <QString>
#include <optional>

// The details of a call shown under the player: the archive fills them in
// from its row, the player shows them. A column that is NULL leaves its
// label empty.
struct PlayerDetails
{
    QString file;
    std::optional<QString> operador;
    std::optional<QString> duracao;
    std::optional<QString> data;
    std::optional<QString> hora;
    std::optional<QString> direcao;
    std::optional<QString> telefone;
};
