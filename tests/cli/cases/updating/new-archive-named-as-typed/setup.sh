mkdir sub; printf 'a\n' > A.TXT; touch -t 198907151234.56 A.TXT
