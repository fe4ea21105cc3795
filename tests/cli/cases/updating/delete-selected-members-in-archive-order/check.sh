"$ZRV" v ARC 2>/dev/null | grep -a 'TXT' | sed 's/^ *//; s/ .*//' > names; test "$(cat names)" = "B.TXT" || { cat names; exit 1; }
