# A.TXT is replaced; the member B.BIN stays as it was.
mkdir out && cd out && "$ZRV" x ../ARC.ZRV >/dev/null 2>&1 && test "$(cat A.TXT)" = a2 && test "$(cat B.BIN)" = b
