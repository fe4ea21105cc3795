python3 -c "import sys; sys.stdout.write(''.join('line %06d of a long text\n' % i for i in range(12000)))" > BIG.TXT
touch -t 198907151234.56 BIG.TXT
