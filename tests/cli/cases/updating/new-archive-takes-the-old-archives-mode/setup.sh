printf 'a\n' > A.TXT; printf 'b\n' > B.TXT; "$ZRV" a -n ARC A.TXT >/dev/null 2>&1; chmod 640 ARC.ZRV
