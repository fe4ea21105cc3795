test "$(cat A.TXT)" = "in sub" && test ! -e B.TXT
