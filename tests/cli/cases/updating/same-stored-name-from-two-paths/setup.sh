mkdir ONE TWO; printf 1 > ONE/X.C; printf 2 > TWO/X.C
