test ! -e ZORVA.TMP && printf "Извлекаем из 'M.ZRV'\n<<< STORED.TXT >>>\nstored data\n\n<<< OLD.TXT >>>\nlz4 data\n\n<<< LZ5.TXT >>>\nabcabcabc\n" | iconv -f utf-8 -t cp866 | cmp - SEEN.TXT
