mkdir out && cd out && "$ZRV" e -m ../ARC.ZRV >/dev/null 2>&1 && cmp ../BIG.TXT BIG.TXT
