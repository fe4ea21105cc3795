"$ZRV" v ARC 2>/dev/null | grep -a -e '\.C$' -e '\.TXT$' | sed 's/^ *//; s/ .*//' > names; test "$(cat names)" = "SUB\A.C
B.TXT
SUB\B.TXT" || { cat names; exit 1; }
