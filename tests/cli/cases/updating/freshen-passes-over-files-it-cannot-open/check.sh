# A.TXT and B.TXT keep their members; only C.TXT's is new.
mkdir out && cd out && "$ZRV" x ../ARC.ZRV >/dev/null 2>&1 || exit 1
test "$(cat A.TXT)" = a && test "$(cat B.TXT)" = b && test "$(cat C.TXT)" = "new c"
