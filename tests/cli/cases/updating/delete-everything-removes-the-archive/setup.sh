mkdir SUB; printf 'a\n' > A.C; printf 'b\n' > B.TXT; printf 'sa\n' > SUB/A.C; printf 'sb\n' > SUB/B.TXT
touch -t 198907151234.56 A.C B.TXT SUB/A.C SUB/B.TXT; "$ZRV" a -n -x ARC A.C B.TXT SUB/A.C SUB/B.TXT >/dev/null 2>&1; rm -r A.C B.TXT SUB
