# Only the member before the damaged header is in the self-extracting file.
set -e
"$ZRV" l BAD.COM 2>/dev/null | grep -q "   1 files"
