cmp ARC.ZRV keep/before && test "$(cat "ZORVA.)2(")" = "someone else" && test ! -e "ZORVA.)1("
