set -e
test "$(cat "ZORVA.)2(")" = "not ours"
test -e ARC.COM
test "$(ls)" = "ARC.COM
ARC.ZRV
ZORVA.)2("
