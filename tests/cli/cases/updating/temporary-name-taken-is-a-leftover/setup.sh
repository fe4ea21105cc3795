printf 'a\n' > A.TXT; printf 'b\n' > B.TXT; "$ZRV" a -n ARC A.TXT B.TXT >/dev/null 2>&1; printf 'someone else' > 'ARC.ZRV.)2('; mkdir keep; cp ARC.ZRV keep/before
