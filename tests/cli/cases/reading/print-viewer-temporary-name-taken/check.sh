# A leftover ZORVA.TMP stays as it was: the viewer gets a file of its own, gone afterwards.
set -e
test "$(cat ZORVA.TMP)" = mine
test "$(cat NAME.TXT)" = ZORVA1.TMP && test ! -e ZORVA1.TMP
grep -q 'stored data' SEEN.TXT
