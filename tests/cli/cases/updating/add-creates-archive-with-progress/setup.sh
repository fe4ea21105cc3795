: > E.TXT
printf x > ONE.TXT
python3 -c "import sys; sys.stdout.write('the quick brown fox jumps over the lazy dog\n' * 200)" > T.TXT
python3 -c "import random, sys; random.seed(7); sys.stdout.buffer.write(bytes(random.getrandbits(8) for _ in range(5000)))" > R.BIN
touch -t 198907151234.56 E.TXT ONE.TXT T.TXT R.BIN
