# The file that stood at the member's name and the name taken beside it are as they were; the
# damaged output is kept under the next free name.
test "$(ls)" = "$(printf 'CUT.TXT\nCUT.TXT.BAD\nCUT.TXT.BAD2\nCUT.ZRV')"
test "$(cat CUT.TXT)" = "the old file"
test "$(cat CUT.TXT.BAD)" = "an earlier one"
test "$(cat CUT.TXT.BAD2)" = "only a part"
