test "$(ls)" = "ONE
TWO"
