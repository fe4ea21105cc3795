python3 "$(dirname "$0")/../../../reading/zrvfix.py" NESTED.ZRV nested
echo new > A.TXT
