#!/bin/sh
# Prints the SQL of a demo archive of COUNT calls that run up to today: a
# working week's rhythm (busy weekdays, a quiet Saturday, nearly nothing on
# Sunday), a day with its morning and afternoon peaks and a lunch dip, and
# unanswered calls ("Não Atendida") that pile up at the peaks, worst on
# Monday mornings. 3,000 calls span the last 120 days; more than 20,000 span
# two years. Writes to FILELIST one line "<relative path> <voice n>" per
# recording file to create; past FILES (default 3000) recordings the rows
# share the files already listed.
#   demo-data.sh COUNT FILELIST [VOICES] > data.sql
set -eu
count=$1
files=$2
voices=${3:-24}
maxfiles=${FILES:-3000}
# Noon today, local time: the client's "today".
today=$(date -d 'today 12:00' +%s)
awk -v count="$count" -v today="$today" -v files="$files" -v voices="$voices" \
    -v maxfiles="$maxfiles" 'BEGIN {
    srand(20261213)
    print "SET NAMES utf8mb4;"
    print "START TRANSACTION;"
    days = count > 20000 ? 730 : 120
    # Calls by weekday (Sunday first) and by hour of the day.
    split("0.08 1.0 0.9 0.85 0.85 0.8 0.3", dayWeight, " ")
    split("0 0 0 0 0 0 0.2 1 4 9 12 10 5 4 8 11 10 7 4 2 1 0.5 0.2 0.1", hourWeight, " ")
    hourTotal = 0
    for (h = 1; h <= 24; h++) hourTotal += hourWeight[h]
    split("Entrada Saída", dir, " ")
    batch = 0
    for (i = 1; i <= count; i++) {
        # A day of the period, kept by its weekday weight.
        do {
            t = today - int(rand() * days) * 86400
            wd = strftime("%w", t) + 1
        } while (rand() > dayWeight[wd])
        day = strftime("%Y-%m-%d", t)
        r = rand() * hourTotal
        for (h = 1; h < 24 && r >= hourWeight[h]; h++) r -= hourWeight[h]
        hour = h - 1
        hora = sprintf("%02d:%02d:%02d", hour, int(rand() * 60), int(rand() * 60))
        ramal = sprintf("%d", 2001 + int(rand() * rand() * 24))
        x = rand()
        if (x < 0.03) ramal = "Restr"
        else if (x < 0.07) ramal = "N/B"
        numero = sprintf("%d9%04d%04d", 11 + int(rand() * 80), int(rand() * 10000), int(rand() * 10000))
        # Short calls are common, long ones rare.
        secs = 8 + int(-log(1 - rand()) * 170)
        if (secs > 3000) secs = 3000
        duracao = sprintf("%02d:%02d:%02d", int(secs / 3600), int(secs / 60) % 60, secs % 60)
        sentido = dir[1 + int(rand() * 2)]
        # Unanswered: more at the peaks, most on Monday mornings.
        miss = 0.04 + (hourWeight[h] >= 9 ? 0.07 : 0) + (wd == 2 && hour >= 9 && hour <= 11 ? 0.18 : 0)
        y = substr(day, 1, 4); m = substr(day, 6, 2); d = substr(day, 9, 2)
        name = sprintf("%s_%s%s%s.wav", ramal == "N/B" ? "NB" : ramal, substr(hora, 1, 2), substr(hora, 4, 2), substr(hora, 7, 2))
        path = sprintf("D:\\\\Gravacoes\\\\%s\\\\%s\\\\%s\\\\%s", y, m, d, name)
        if (rand() < miss) {
            path = "Não Atendida"
            duracao = "00:00:00"
        } else if (ramal != "Restr") {
            if (listed < maxfiles) {
                printf "%s/%s/%s/%s %d\n", y, m, d, name, i % voices > files
                kept[listed++] = path
            } else {
                path = kept[i % maxfiles]
            }
        }
        bilhete = ramal == "N/B" ? "NULL" : sprintf("\x27%s %s %s %s %s\x27", day, hora, ramal, numero, duracao)
        obs = rand() < 0.05 ? "\x27CLIENTE PEDIU RETORNO\x27" : "NULL"
        busy = rand() < 0.1 ? "SIM" : "NÃO"
        # Rows go in batches of 500 per statement: a million loads in minutes.
        if (batch == 0) {
            reg = "INSERT INTO registro (id,data_ini,hora_ini,path,obs,sentido,busy) VALUES "
            integ = "INSERT INTO integra (id_reg,ramal,duracao,numero,bilhete) VALUES "
        } else {
            reg = reg ","
            integ = integ ","
        }
        reg = reg sprintf("(%d,\x27%s\x27,\x27%s\x27,\x27%s\x27,%s,\x27%s\x27,\x27%s\x27)", i, day, hora, path, obs, sentido, busy)
        integ = integ sprintf("(%d,\x27%s\x27,\x27%s\x27,\x27%s\x27,%s)", i, ramal, duracao, numero, bilhete)
        if (++batch == 500 || i == count) {
            print reg ";"
            print integ ";"
            batch = 0
        }
        if (i % 100000 == 0) { print "COMMIT;"; print "START TRANSACTION;" }
    }
    print "COMMIT;"
}'
