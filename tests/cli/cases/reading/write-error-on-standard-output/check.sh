# A failed write to standard output is the write error, named as stdout, with exit code 2:
# for a listing, for member data, and for the usage screen.
for command in "l X" "p X A.TXT" ""; do
    "$ZRV" $command > /dev/full 2> err; code=$?
    test $code = 2 || { echo "'$command': exit code $code"; exit 1; }
    grep -q "'stdout'" err || { echo "'$command': stdout not named"; exit 1; }
done
