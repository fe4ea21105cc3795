# Only PLAIN.TXT is gone; the archive holds the three files that m stored, not SECRET.TXT,
# which it did not store and so did not delete.
test "$(find . -type f | sort)" = "./ARC.ZRV
./RO.TXT
./SECRET.TXT
./locked/L.TXT" || { find . -type f; exit 1; }
mkdir out && cd out && "$ZRV" x -x -m ../ARC.ZRV >/dev/null 2>&1 || exit 1
test "$(find . -type f | sort)" = "./LOCKED/L.TXT
./PLAIN.TXT
./RO.TXT" || { find . -type f; exit 1; }
