mkdir out && cd out && "$ZRV" e -m ../ARC.ZRV >/dev/null 2>&1 && test "$(cat ARC.ZRV)" = member && test "$(cat A.TXT)" = new
