cmp ARC.ZRV before && test "$(ls)" = "A.TXT
ARC.ZRV
before"
