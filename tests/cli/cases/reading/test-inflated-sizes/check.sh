test "$(ls)" = BIG.ZRV
