cmp ARC.ZRV keep/before && test "$(ls)" = "A.TXT
ARC.ZRV
BIG.BIN
keep"
