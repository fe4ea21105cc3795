# A frozen member cut short by the end of the file, over an older file in the target.
seq 1 20000 > F.TXT
"$ZRV" a -n A F.TXT >/dev/null 2>&1
head -c 6000 A.ZRV > T.ZRV
mkdir o
printf 'the old file\n' > o/F.TXT
touch -t 198001010000 o/F.TXT
