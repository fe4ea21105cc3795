cmp ARC.ZRV keep/before && test ! -e "ZORVA.)1(" && test ! -e "ZORVA.)2("
