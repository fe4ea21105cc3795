printf 'a\n' > A.TXT; printf 'b\n' > B.TXT; touch -t 198907151234.56 A.TXT B.TXT; "$ZRV" a -n ARC A.TXT B.TXT >/dev/null 2>&1; rm B.TXT; mkdir keep; ls -i ARC.ZRV > keep/inode
