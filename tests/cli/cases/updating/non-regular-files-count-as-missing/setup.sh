printf 'data\n' > IN.TXT
"$ZRV" a -n F IN.TXT >/dev/null 2>&1
cp F.ZRV BEFORE
rm IN.TXT && mkfifo IN.TXT && touch IN.TXT
mkfifo PIPE.ZRV
ln -s /dev/zero ZERO.TXT
