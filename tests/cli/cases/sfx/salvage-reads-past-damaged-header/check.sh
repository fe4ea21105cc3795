# The members on both sides of the damaged header are in the self-extracting file.
set -e
"$ZRV" l BAD.COM 2>/dev/null | grep -q "   2 files"
