set -e
"$ZRV" l ARC.COM 2>/dev/null | grep -q "   1 files"
