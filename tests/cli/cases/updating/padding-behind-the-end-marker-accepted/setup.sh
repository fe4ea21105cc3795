printf 'one\n' > A.TXT
"$ZRV" a -n ARC A.TXT >/dev/null 2>&1
printf '\032\032\000\032\032' >> ARC.ZRV
printf 'two\n' > B.TXT
