printf 'alpha alpha alpha\n' > A.TXT; printf 'beta\n' > B.TXT; touch -t 198907151234.56 A.TXT B.TXT
"$ZRV" a -n ARC A.TXT B.TXT >/dev/null 2>&1
mkdir keep; ls -i ARC.ZRV > keep/inode; cp ARC.ZRV keep/before
