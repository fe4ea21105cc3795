python3 "$(dirname "$0")/../../../reading/zrvfix.py" CUT.ZRV cut-stored
printf 'the old file\n' > CUT.TXT
printf 'an earlier one\n' > CUT.TXT.BAD
touch -t 198001010000 CUT.TXT CUT.TXT.BAD
