printf 'a\n' > A.TXT; "$ZRV" a -n ARC A.TXT >/dev/null 2>&1; touch -t 199901010000 A.TXT; chmod 444 ARC.ZRV; mkdir keep; cp ARC.ZRV keep/before
