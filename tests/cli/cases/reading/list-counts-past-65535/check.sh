# The total counts every member, beyond what 16 bits hold.
"$ZRV" l MANY 2>/dev/null | tail -1 | grep -q '^   65537 files  '
