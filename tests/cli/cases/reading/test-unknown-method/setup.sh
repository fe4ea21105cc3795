python3 "$(dirname "$0")/../../../reading/zrvfix.py" ODD.ZRV unknown
