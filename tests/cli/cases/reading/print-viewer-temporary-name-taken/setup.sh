python3 "$(dirname "$0")/../../../reading/zrvfix.py" M.ZRV methods
echo mine > ZORVA.TMP
printf 'cp "$1" SEEN.TXT && printf %%s "$1" > NAME.TXT\n' > view.sh
