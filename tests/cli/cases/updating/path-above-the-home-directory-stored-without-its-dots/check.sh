# Every member is extracted, below the target directory, under its name without the "..".
mkdir out && cd out && "$ZRV" x -x -m ../ARC.ZRV >/dev/null 2>&1 || exit 1
test "$(find . -type f | sort)" = "./SUB/X.TXT
./W/PROJ/DOCS/GUIDE.TXT
./W/PROJ/README.MD" || { find .; exit 1; }
test "$(cat W/PROJ/README.MD)" = "read me" && test "$(cat W/PROJ/DOCS/GUIDE.TXT)" = guide
