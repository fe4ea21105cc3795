# Two archives whose members' data are holes: the sums of one end at 2^32 - 1, those of the
# other pass it.
fix="$(dirname "$0")/../../../reading/zrvfix.py"
python3 "$fix" FIT.ZRV sizes-to-4-gib
python3 "$fix" PAST.ZRV sizes-past-4-gib
touch -t 202612241000.00 FIT.ZRV PAST.ZRV
