# The part that was there stays on disk, as any member with a CRC error does.
test "$(ls)" = "$(printf 'CUT.TXT\nCUT.ZRV')"
test "$(cat CUT.TXT)" = "only a part"
