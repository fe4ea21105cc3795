test "$(ls)" = ODD.ZRV
