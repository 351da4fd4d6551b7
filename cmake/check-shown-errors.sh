#!/bin/sh
# check-shown-errors.sh <source folder>
# Words a user reads are the program's own: the text a library gives of a failure (errorString(),
# getErrorString(), lastError(), strerror, the loader's, SDL's or the codecs' messages) is
# English, with numbers and names only a developer reads, and goes to the log. This finds, in
# the C++ sources of both programs (every folder of the source folder but the tests, the
# benchmarks, the developer's tools and build trees), each use of such a text outside a logging statement
# (qCWarning, qCCritical, qCDebug, qCInfo, qWarning, qCritical, qDebug), where it could travel on
# to a message box, a label or a status line. A use that stays a detail kept for the log (a
# result's text that pages log and never show) says so at its end with the comment
# "// for the log"; anything else is printed as file:line:text and fails the check.
pattern='errorString[[:space:]]*\(|getErrorString[[:space:]]*\(|lastError[[:space:]]*\(|strerror[[:space:]]*\(|SDL_GetError[[:space:]]*\(|dlerror[[:space:]]*\(|databaseText[[:space:]]*\(|driverText[[:space:]]*\(|lastSystemError[[:space:]]*\(|av_strerror[[:space:]]*\('
root=$1
found=$(find "$root" \( -path "$root/tests" -o -path "$root/bench" -o -path "$root/tools" -o -path "$root/.git" \
                      -o -path "$root/build*" \) -prune -o \( -name '*.cpp' -o -name '*.h' \) -print | sort | while read -r file; do
    awk -v pattern="$pattern" '
        # The statement a line belongs to: what came since the last ";", "{" or "}" outside a
        # comment, so that a logging statement over several lines counts as one.
        {
            code = $0
            sub(/\/\/.*/, "", code)
            # What says whether, or which, failure came carries no words.
            gsub(/lastError[[:space:]]*[(][)][.](isValid|nativeErrorCode|type)[[:space:]]*[(][)]/, "", code)
            # The functions of our own that hand such a text on are declared, not used, here.
            gsub(/(QString|char[[:space:]]*[*])[[:space:]]+([A-Za-z_]+::)?(getErrorString|errorString|lastSystemError)[[:space:]]*[(]/, "", code)
            statement = statement " " code
            if (code ~ pattern && $0 !~ /\/\/ for the log[[:space:]]*$/ \
                && statement !~ /(qC(Warning|Critical|Debug|Info)|qWarning|qCritical|qDebug|qInfo|av_log)[[:space:]]*[(]/)
                printf "%s:%d:%s\n", FILENAME, FNR, $0
            if (code ~ /[;{}][[:space:]]*$/)
                statement = ""
        }' "$file"
done)
if [ -n "$found" ]; then
    echo "$found" >&2
    echo "  ^ a library's error text outside the log: log it, and tell the user in the program's words" >&2
    echo "    (widgets/FailureWords.h); a detail only ever logged ends its line with \"// for the log\"" >&2
    exit 1
fi
exit 0
