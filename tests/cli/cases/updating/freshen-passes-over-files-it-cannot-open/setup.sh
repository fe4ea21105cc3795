# Run by an ordinary user, three members whose files are newer now: one that the user cannot
# read, one that became a directory, and one that can be read.
printf 'a\n' > A.TXT; printf 'b\n' > B.TXT; printf 'c\n' > C.TXT
touch -t 199001010000 A.TXT B.TXT C.TXT
"$ZRV" a -n ARC A.TXT B.TXT C.TXT >/dev/null 2>&1
printf 'new a\n' > A.TXT; chmod 000 A.TXT
rm B.TXT; mkdir B.TXT
printf 'new c\n' > C.TXT
