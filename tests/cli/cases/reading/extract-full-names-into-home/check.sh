test "$(cat OUT/SUB/A.TXT)" = "in sub" && test "$(cat OUT/TOP/B.TXT)" = "at top" && test "$(ls OUT | wc -l)" = 2
