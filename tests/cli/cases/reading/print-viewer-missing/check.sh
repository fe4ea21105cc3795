test "$(ls)" = M.ZRV
