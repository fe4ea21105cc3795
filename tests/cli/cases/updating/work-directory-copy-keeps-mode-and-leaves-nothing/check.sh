test "$(stat -c %a ARC.ZRV)" = 604 && test -z "$(ls WORK)" && test "$(ls)" = "A.TXT
ARC.ZRV
WORK"
mkdir out && cd out && "$ZRV" e -m ../ARC.ZRV >/dev/null 2>&1 && test "$(cat A.TXT)" = a
