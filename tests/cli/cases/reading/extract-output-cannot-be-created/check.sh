test -d STORED.TXT && test -z "$(ls STORED.TXT)" && test "$(cat OLD.TXT)" = "lz4 data" && test "$(ls | wc -l)" = 4
