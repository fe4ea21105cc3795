mkdir WORK; printf 'a\n' > A.TXT; touch -t 198907151234.56 A.TXT; "$ZRV" a -n ARC A.TXT >/dev/null 2>&1; chmod 604 ARC.ZRV
