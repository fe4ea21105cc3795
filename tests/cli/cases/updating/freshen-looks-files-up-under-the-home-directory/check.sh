mkdir out && cd out && "$ZRV" e -m -x ../ARC.ZRV >/dev/null 2>&1 && test "$(cat SUB/A.TXT)" = fresh && test "$(cat T.TXT)" = "old top"
