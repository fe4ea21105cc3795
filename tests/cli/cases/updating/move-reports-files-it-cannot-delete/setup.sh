# Run by an ordinary user: a read-only file, a file in a directory that the user cannot
# write, a file that the user cannot read, and a file that can go.
mkdir locked
printf 'plain\n' > PLAIN.TXT
printf 'read-only\n' > RO.TXT
printf 'locked\n' > locked/L.TXT
printf 'secret\n' > SECRET.TXT
chmod 444 RO.TXT
chmod 555 locked
chmod 000 SECRET.TXT
