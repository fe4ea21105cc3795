# The archive holds the two files and nothing else.
mkdir out && cd out && "$ZRV" x -x -m ../ARC.ZRV >/dev/null 2>&1 || exit 1
test "$(find . | sort)" = ".
./A.TXT
./SUB
./SUB/B.TXT" || { find .; exit 1; }
