python3 "$(dirname "$0")/../../../reading/zrvfix.py" CTL.ZRV control-names
