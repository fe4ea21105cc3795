cmp ARC.ZRV keep/before && test "$(ls)" = "ARC.ZRV
keep"
