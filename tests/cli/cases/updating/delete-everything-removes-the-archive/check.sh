test -z "$(ls)"
