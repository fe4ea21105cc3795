python3 "$(dirname "$0")/../../../reading/zrvfix.py" LONG.ZRV long-names
touch -t 202612241000.00 LONG.ZRV
