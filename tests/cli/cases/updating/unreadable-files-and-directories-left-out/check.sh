# The archive holds what could be read, and nothing else.
mkdir out && cd out && "$ZRV" x -x -m ../ARC.ZRV >/dev/null 2>&1 || exit 1
test "$(find . -type f | sort)" = "./A.TXT
./RO.TXT
./SUB/S.TXT" || { find . -type f; exit 1; }
