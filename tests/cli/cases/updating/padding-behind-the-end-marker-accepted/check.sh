# The new archive is the one the two files make afresh: the padding is gone.
"$ZRV" a -n FRESH A.TXT B.TXT >/dev/null 2>&1 && cmp ARC.ZRV FRESH.ZRV
