mkdir REAL; printf 'a\n' > A.TXT; printf 'b\n' > B.TXT; touch -t 198907151234.56 A.TXT B.TXT; "$ZRV" a -n REAL/ARC.ZRV A.TXT >/dev/null 2>&1; ln -s REAL/ARC.ZRV LINK.ZRV
