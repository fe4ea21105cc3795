test "$(stat -c %a ARC.ZRV)" = 640
