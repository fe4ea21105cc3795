# One tree holding each kind of file that an archive on DOS cannot take, beside files it can.
deep=deep/d123456789/d123456789/d123456789/d123456789/d123456789/d123456789/d123456789
mkdir -p sub "$deep"
printf 'kept\n' > A.TXT
printf 'upper\n' > CASE.C
printf 'lower\n' > case.c
printf x > 'back\slash'
printf x > 'co:lon'
printf x > '日本.txt'
printf 'stored name of 90 bytes\n' > "$deep/file.txt"
printf 'small\n' > sub/SMALL.TXT
truncate -s 4G sub/BIG.BIN
