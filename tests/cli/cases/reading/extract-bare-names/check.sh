test "$(cat A.TXT)" = "in sub" && test "$(cat B.TXT)" = "at top" && test ! -e SUB && test ! -e TOP
