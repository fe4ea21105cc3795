i=1; while [ $i -le 100 ]; do printf 'file %s\n' $i > F$i.TXT; i=$((i + 1)); done
