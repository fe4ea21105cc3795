python3 "$(dirname "$0")/../../../reading/zrvfix.py" BAD.ZRV bad-checksum
touch -t 200102030405.06 BAD.ZRV
