#!/bin/sh
# check-header-statics.sh <library>
# Refuses a layer library that exports a static variable of an inline function or a template (one
# a header defines): linked with -Bsymbolic, every library that calls such a function binds its
# own copy, so what was meant as one object in the process (a singleton, a cache, a count) would
# be one per library. Such a function is defined out of line in a .cpp file. Let through are the
# copies Qt's and the C++ library's headers make, constants or caches that every copy fills alike:
# QStringLiteral's text, the cached meta-type ids and converters, the standard library's tags.
# Prints each variable refused and fails.
found=$(nm -D --defined-only "$1" | awk '$2 ~ /^[BbDdGgRrSsVvu]$/ && $3 ~ /^_ZZ/ { print $3 }' | c++filt \
    | grep -vE '::qstring_literal$|::metatype_id$|^std::|^QtPrivate::')
if [ -n "$found" ]; then
    echo "$found" | sed "s|^|$1: |; s|\$|  <- a static variable of an inline function, one per library that calls it: define the function out of line in a .cpp file|" >&2
    exit 1
fi
