test "$(ls)" = "A.TXT
B.TXT
WORK
arc.zrv" && test -z "$(ls WORK)" && "$ZRV" l arc 2>/dev/null | grep -q B.TXT
