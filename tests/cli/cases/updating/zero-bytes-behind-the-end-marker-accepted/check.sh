"$ZRV" l ARC 2>/dev/null | grep -a 'TXT' | sed 's/^ *//; s/ .*//' > names; test "$(cat names)" = "A.TXT"
