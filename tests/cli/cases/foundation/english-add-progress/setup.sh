printf x > ONE.TXT
python3 -c "import sys; sys.stdout.write('the quick brown fox jumps over the lazy dog\n' * 200)" > T.TXT
touch -t 198907151234.56 ONE.TXT T.TXT
