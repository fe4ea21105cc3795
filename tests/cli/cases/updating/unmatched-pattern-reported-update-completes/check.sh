"$ZRV" l ARC 2>/dev/null | grep -aq "A.TXT"
