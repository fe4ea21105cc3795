printf 'a\n' > A.TXT
