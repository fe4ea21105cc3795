test "$(cat STORED.TXT)" = "stored data" && test "$(cat OLD.TXT)" = "lz4 data" && test "$(cat LZ5.TXT)" = abcabcabc && test "$(ls | wc -l)" = 5
