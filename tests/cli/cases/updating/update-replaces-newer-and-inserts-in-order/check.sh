"$ZRV" v ARC 2>/dev/null | grep -a 'TXT' | sed 's/^ *//; s/ .*//' > names
test "$(cat names)" = "A.TXT
SUB\A.TXT
B.TXT
C.TXT
D.TXT" || { cat names; exit 1; }
mkdir out && cd out && "$ZRV" e -m -x ../ARC.ZRV >/dev/null 2>&1 && cmp ../C.TXT C.TXT && cmp ../SUB/A.TXT SUB/A.TXT && test "$(cat B.TXT)" = "old b"
