test "$(cat ZORVA.TMP)" = mine && test ! -e SEEN.TXT
