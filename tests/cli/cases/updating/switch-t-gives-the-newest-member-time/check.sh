test "$(date -u -r ARC.ZRV +%Y%m%d%H%M%S)" = 19950506070810
