printf 'old b\n' > B.TXT; printf 'old c\n' > C.TXT; printf 'd\n' > D.TXT; touch -t 198907151234.56 B.TXT C.TXT D.TXT
"$ZRV" a -n ARC B.TXT C.TXT D.TXT >/dev/null 2>&1
mkdir SUB; printf 'new a\n' > A.TXT; printf 'sub a\n' > SUB/A.TXT; printf 'new c\n' > C.TXT
touch -t 199001010000 A.TXT SUB/A.TXT C.TXT
