set -e
test -f OUT/ARC.COM
test ! -e ARC.COM
