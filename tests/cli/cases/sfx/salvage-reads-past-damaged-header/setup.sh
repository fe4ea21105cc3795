python3 "$(dirname "$0")/../../../reading/zrvfix.py" BAD.ZRV bad-checksum
