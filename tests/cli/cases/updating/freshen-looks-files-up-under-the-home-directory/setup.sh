mkdir SUB HOME HOME/SUB; printf 'old\n' > SUB/A.TXT; printf 'old top\n' > T.TXT; touch -t 198907151234.56 SUB/A.TXT T.TXT
"$ZRV" a -n -x ARC SUB/A.TXT T.TXT >/dev/null 2>&1
printf 'fresh\n' > HOME/SUB/A.TXT; touch -t 199901010000 HOME/SUB/A.TXT; printf 'not newer\n' > HOME/T.TXT; touch -t 198907151234.56 HOME/T.TXT
