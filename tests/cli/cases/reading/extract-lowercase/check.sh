# Names all in upper case get their ASCII letters in lower case, the home directory stays as
# typed, and a name in mixed case is kept; nothing else is made.
for name in sub/readme.txt ДОК.txt "q\"$(printf '\001').txt" MiXed.txt old.txt; do
    test -f "OUT/$name" || { echo "missing: $name"; exit 1; }
done
test "$(find OUT -type f | wc -l)" -eq 5 || exit 1
test "$(cat OUT/sub/readme.txt)" = "read me"
