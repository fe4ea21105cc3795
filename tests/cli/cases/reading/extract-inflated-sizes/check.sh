python3 "$(dirname "$0")/../../../reading/inflated_sizes.py" check BIG.ZRV
