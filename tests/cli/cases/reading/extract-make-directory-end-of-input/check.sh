test ! -e SUB && test ! -e TOP && test "$(ls)" = NESTED.ZRV
