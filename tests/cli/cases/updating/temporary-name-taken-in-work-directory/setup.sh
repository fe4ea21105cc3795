printf 'a\n' > A.TXT; mkdir WORK; ln -s ../A.TXT 'WORK/ZORVA.)2('
