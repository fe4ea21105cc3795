cmp ARC.ZRV keep/before && test "$(cat "ARC.ZRV.)1(")" = "someone else" && test ! -e "ARC.ZRV.)2("
