mkdir out && cd out && "$ZRV" e -m ../ARC.ZRV >/dev/null 2>&1 || exit 1
test "$(ls | wc -l)" -eq 100 && test "$(cat F1.TXT)" = "file 1" && test "$(cat F100.TXT)" = "file 100"
