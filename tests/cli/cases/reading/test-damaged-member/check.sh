test "$(ls)" = D.ZRV
