printf 'a\n' > A.TXT; "$ZRV" a -n ARC A.TXT >/dev/null 2>&1; mkdir keep; cp ARC.ZRV keep/before
