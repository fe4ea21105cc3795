test "$(ls)" = CUT.ZRV
