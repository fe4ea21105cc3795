# The viewer ran on the members and failed: its file is gone all the same.
test ! -e ZORVA.TMP && grep -q 'stored data' SEEN.TXT
