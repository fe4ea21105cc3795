"$ZRV" l ARC 2>/dev/null | grep -a "A.TXT" | grep -aq -- "-zv0-"
