mkdir WORK; printf 'a\n' > A.TXT; touch -t 198907151234.56 A.TXT; "$ZRV" a -n ARC A.TXT >/dev/null 2>&1; mv ARC.ZRV arc.zrv
printf 'b\n' > B.TXT; touch -t 199001011200.00 B.TXT
