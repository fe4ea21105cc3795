test "$(cat SEEN.TXT)" = TMPDIR/ZORVA.TMP && test -z "$(ls TMPDIR)"
