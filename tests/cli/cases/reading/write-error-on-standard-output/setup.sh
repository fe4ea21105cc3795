printf 'data\n' > A.TXT
"$ZRV" a -n X A.TXT >/dev/null 2>&1
