printf 'a\n' > A.TXT; "$ZRV" a -n ARC A.TXT >/dev/null 2>&1; touch -t 199901010000 A.TXT; mkdir keep; cp ARC.ZRV keep/before; truncate -s 4G BIG.BIN
