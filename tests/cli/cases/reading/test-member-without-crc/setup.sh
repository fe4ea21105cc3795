python3 "$(dirname "$0")/../../../reading/zrvfix.py" N.ZRV no-crc
