python3 "$(dirname "$0")/../../../reading/inflated_sizes.py" make BIG.ZRV
