# Only what the archive holds is deleted: the two files left out stay on disk.
test "$(ls)" = "ARC.ZRV
BIG.BIN
NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN" || exit 1
mkdir out && cd out && "$ZRV" x ../ARC.ZRV >/dev/null 2>&1 && test "$(ls)" = "A.TXT
NEW.TXT" && test "$(cat NEW.TXT)" = new
