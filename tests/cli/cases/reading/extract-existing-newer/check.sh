test "$(cat A.TXT)" = new && test "$(cat B.TXT)" = "at top"
