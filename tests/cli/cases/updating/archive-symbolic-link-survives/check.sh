test -L LINK.ZRV && test "$(readlink LINK.ZRV)" = REAL/ARC.ZRV && test "$(ls REAL)" = ARC.ZRV
"$ZRV" l REAL/ARC.ZRV 2>/dev/null | grep -aq "B.TXT" && "$ZRV" l REAL/ARC.ZRV 2>/dev/null | grep -aq "A.TXT"
