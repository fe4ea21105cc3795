set -e
test ! -e ARC.EXE
test ! -e "ZORVA.)2("
