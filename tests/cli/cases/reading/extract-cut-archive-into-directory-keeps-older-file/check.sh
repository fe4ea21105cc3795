# The old file is byte for byte as it was; the damaged output stands beside it, as long as
# what the packed bytes gave.
test "$(ls o)" = "$(printf 'F.TXT\nF.TXT.BAD')"
test "$(cat o/F.TXT)" = "the old file"
test -s o/F.TXT.BAD
head -c "$(wc -c < o/F.TXT.BAD)" F.TXT | cmp -s - o/F.TXT.BAD
