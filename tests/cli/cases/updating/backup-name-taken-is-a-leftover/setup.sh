printf 'a\n' > A.TXT; "$ZRV" a -n ARC A.TXT >/dev/null 2>&1; touch -t 199901010000 A.TXT; printf 'someone else' > 'ARC.ZRV.)1('; mkdir keep; cp ARC.ZRV keep/before
