set -e
test "$(cat ARC.COM)" = old
test ! -e "ZORVA.)2("
