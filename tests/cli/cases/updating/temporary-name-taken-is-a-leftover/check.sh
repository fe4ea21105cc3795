cmp ARC.ZRV keep/before && test "$(cat "ARC.ZRV.)2(")" = "someone else" && test ! -e "ARC.ZRV.)1("
