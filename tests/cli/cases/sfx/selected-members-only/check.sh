set -e
"$ZRV" l ARC.COM | grep -q "   1 files"
