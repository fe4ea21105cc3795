set -e
test -f ARC.EXE
head -c 2 ARC.EXE | grep -q MZ
"$ZRV" v ARC.EXE 2>/dev/null | grep -q "SUB.A.TXT"
