python3 "$(dirname "$0")/../../../reading/zrvfix.py" NESTED.ZRV nested
echo old > A.TXT
touch -t 198001010000 A.TXT
