#!/bin/sh
# Runs a program for help2man under the program's own name: installed as
# FOLDER/NAME, it runs GULPO_MAN_PROGRAM with the same arguments. Our --help
# puts a second usage line under the first, indented; help2man takes one
# only as "  or:  NAME ...", so that is how it is handed on. The game's
# keys are left out: its page has a KEYS section of its own, which would
# otherwise stand beside a second list of them in the description.
name=$(basename "$0")
"${GULPO_MAN_PROGRAM:?the program}" "$@" | sed -e "2,4s/^ \{2,\}\($name \)/  or:  \1/" -e '/^Keys:$/,/^$/d'
