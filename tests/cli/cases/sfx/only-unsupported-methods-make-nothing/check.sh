set -e
test ! -e ARC.COM
test ! -e "ZORVA.)2("
