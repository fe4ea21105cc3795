mkdir SUB; printf 'a\n' > SUB/A.TXT; touch -t 198907151234.56 SUB/A.TXT; "$ZRV" a -n -x ARC 'SUB\A.TXT' >/dev/null 2>&1; rm -r SUB
