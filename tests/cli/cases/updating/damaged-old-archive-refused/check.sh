cmp ARC.ZRV keep/before && test "$(ls)" = "ARC.ZRV
NEW.TXT
keep"
