# f left the member whose file became a FIFO as it was, without waiting on it; a FIFO archive
# and a link to a device are refused at once, never opened for data.
cmp F.ZRV BEFORE || exit 1
timeout 10 "$ZRV" l PIPE >out 2>&1; test $? = 2 || { cat out; exit 1; }
grep -q "PIPE.ZRV" out || exit 1
timeout 10 "$ZRV" a -n NEW ZERO.TXT >out 2>&1; test $? = 2 || { cat out; exit 1; }
test ! -e NEW.ZRV
