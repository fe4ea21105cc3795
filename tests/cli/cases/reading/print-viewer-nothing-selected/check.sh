test ! -e SEEN.TXT && test ! -e ZORVA.TMP
