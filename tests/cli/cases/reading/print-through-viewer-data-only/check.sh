test ! -e ZORVA.TMP && printf "stored data\nlz4 data\nabcabcabc" | cmp - SEEN.TXT
