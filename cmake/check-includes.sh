#!/bin/sh
# check-includes.sh <stamp> <files...>
# Refuses "#include" lines that climb out of a folder with "..": headers are included by path
# from the project root, and a relative climb would reach past a layer's include view. Prints
# each such line as file:line:text and fails; touches <stamp> when there is none.
stamp=$1
shift
if grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^>"]*\.\.' "$@" >"$stamp.found"; then
    sed 's/$/  <- include by path from the project root, without ".."/' "$stamp.found" >&2
    rm -f "$stamp.found" "$stamp"
    exit 1
fi
rm -f "$stamp.found"
touch "$stamp"
