printf 'newer member\n' > A.TXT; touch -t 199501010000 A.TXT; "$ZRV" a -n ARC A.TXT >/dev/null 2>&1
printf 'older file\n' > A.TXT; printf 'new\n' > N.TXT; touch -t 198907151234.56 A.TXT N.TXT; printf keep > K.DAT
