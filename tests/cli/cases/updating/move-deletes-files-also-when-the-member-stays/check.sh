test ! -e A.TXT && test ! -e N.TXT && test -e K.DAT
mkdir out && cd out && "$ZRV" e -m ../ARC.ZRV >/dev/null 2>&1 && test "$(cat A.TXT)" = "newer member" && test "$(cat N.TXT)" = new
