test "$(stat -c %a ARC.ZRV)" = "$(printf %o $((0666 & ~$(umask))))"
