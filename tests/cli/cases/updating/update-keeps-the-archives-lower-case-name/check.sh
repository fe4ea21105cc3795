test "$(ls)" = "A.TXT
B.TXT
arc.zrv" && "$ZRV" l arc 2>/dev/null | grep -q B.TXT
