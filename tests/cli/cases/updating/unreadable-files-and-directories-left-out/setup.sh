# Run by an ordinary user, a tree with what permissions keep from being read: a file, a
# directory, and a directory whose entries cannot be looked at (no x bit), beside files that
# can be read, one of them read-only (which DOS reads like any other).
mkdir blind closed sub
printf 'a\n' > A.TXT
printf 'read-only\n' > RO.TXT
printf 'secret\n' > SECRET.TXT
printf 'b\n' > blind/B.TXT
printf 'c\n' > closed/C.TXT
printf 's\n' > sub/S.TXT
chmod 444 RO.TXT blind
chmod 000 SECRET.TXT closed
