mkdir out && cd out && "$ZRV" e -m ../ARC.ZRV >/dev/null 2>&1 && test "$(ls)" = "A.TXT
B.TXT"
