test "$(cat A.TXT)" = old
