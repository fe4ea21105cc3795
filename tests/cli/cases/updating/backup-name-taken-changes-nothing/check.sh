cmp ARC.ZRV keep/before && test "$(cat "ZORVA.)1(")" = "someone else" && test ! -e "ZORVA.)2("
