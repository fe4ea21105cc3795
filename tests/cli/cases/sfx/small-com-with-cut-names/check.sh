set -e
test -f ARC.COM
test ! -e ARC.EXE
test ! -e "ZORVA.)2("
"$ZRV" l ARC.COM 2>/dev/null | grep -q "   2 files"
