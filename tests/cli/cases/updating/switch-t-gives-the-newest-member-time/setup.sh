printf 'a\n' > A.TXT; printf 'b\n' > B.TXT; printf 'c\n' > C.TXT; touch -t 199001020304.06 A.TXT; touch -t 199505060708.10 B.TXT; touch -t 198907151234.56 C.TXT
"$ZRV" a -n ARC A.TXT B.TXT >/dev/null 2>&1
