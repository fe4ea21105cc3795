python3 "$(dirname "$0")/../../../reading/zrvfix.py" NESTED.ZRV nested
echo old > A.TXT
chmod 444 A.TXT
