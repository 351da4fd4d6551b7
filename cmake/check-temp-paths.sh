#!/bin/sh
# check-temp-paths.sh <folders...>
# Refuses, in the C++ sources below the folders (the tests and the benchmarks), a fixed path in
# the shared temporary folder: the folder itself (QDir::temp(), QDir::tempPath(), the temporary
# location of QStandardPaths or std::filesystem, TMPDIR read by hand) or a literal under /tmp,
# /var/tmp or /dev/shm. A run of another user owns what such a path names once it exists, and a
# second run at once writes the same files: every run writes under a folder of its own
# (QTemporaryDir, or TestSupport::shotFolder() for pictures). Refuses as well a write in the build
# folder (a picture saved or a folder made by a line that names it):
# what a run as root leaves there, a later run as a user may not replace. Prints each such line
# as file:line:text and fails.
pattern='QDir::temp(Path)?[[:space:]]*\(|TempLocation|temp_directory_path|getenv[[:space:]]*\([[:space:]]*"TMPDIR"|qEnvironmentVariable[[:space:]]*\([[:space:]]*"TMPDIR"|"/(var/)?tmp(/|")|"/dev/shm(/|")'
build='(binaryDir[[:space:]]*\(\)|"SD_BINARY_DIR"[[:space:]]*\)).*(save[[:space:]]*\(|mkpath|mkdir|"/screenshots)|save[[:space:]]*\(.*(binaryDir[[:space:]]*\(\)|"SD_BINARY_DIR")'
status=0
if grep -rnE --include='*.cpp' --include='*.h' "$pattern" "$@" >&2; then
    echo "  ^ a fixed path in the shared temporary folder: write under a QTemporaryDir of the test (or TestSupport::shotFolder())" >&2
    status=1
fi
if grep -rnE --include='*.cpp' --include='*.h' "$build" "$@" >&2; then
    echo "  ^ a write in the build folder: write under a QTemporaryDir of the test (or TestSupport::shotFolder() for pictures)" >&2
    status=1
fi
exit $status
