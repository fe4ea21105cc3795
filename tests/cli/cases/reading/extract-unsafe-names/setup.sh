python3 "$(dirname "$0")/../../../reading/zrvfix.py" UNSAFE.ZRV unsafe
mkdir OUT
