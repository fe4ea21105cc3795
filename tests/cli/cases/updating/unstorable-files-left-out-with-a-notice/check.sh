# The archive holds the storable files and nothing else; every file is still on disk.
mkdir out && cd out && "$ZRV" x -x -m ../ARC.ZRV >/dev/null 2>&1 || exit 1
test "$(find . -type f | sort)" = "./A.TXT
./CASE.C
./SUB/SMALL.TXT" || { echo "members:"; find . -type f; exit 1; }
test "$(cat CASE.C)" = upper && cd .. && test -e case.c && test -e sub/BIG.BIN && test -e 'co:lon'
