printf 'a\n' > A.TXT; printf 'b\n' > B.BIN; touch -t 199901010000 A.TXT B.BIN; "$ZRV" a -n ARC A.TXT B.BIN >/dev/null 2>&1
printf 'a2\n' > A.TXT; truncate -s 4G B.BIN
