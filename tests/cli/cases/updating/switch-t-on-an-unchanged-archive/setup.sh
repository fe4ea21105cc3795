printf 'a\n' > A.TXT; touch -t 199001020304.06 A.TXT; "$ZRV" a -n ARC A.TXT >/dev/null 2>&1
