#!/bin/sh
# Runs trimoraw on a mesh too large for a small address space: it must end with
# the memory message in its log, no mesh file and a non-zero exit code.
# Usage: out_of_memory.sh <trimoraw> <contour file>
set -u
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
cp "$2" "$dir/Grid_In.\$\$\$" || exit 1
cd "$dir" || exit 1
(ulimit -v 60000 && exec "$1" 'Grid_In.$$$' 'Grid_Out.$$$')
rc=$?
log=$(cat trimoraw_error.log 2>/dev/null)
status=0
[ "$rc" -ne 0 ] || { echo "exit code 0 after running out of memory"; status=1; }
[ ! -e 'Grid_Out.$$$' ] || { echo "a mesh file was written"; status=1; }
case "$log" in
    *"not enough memory for a mesh of about "*" nodes") ;;
    *) echo "log: $log"; status=1 ;;
esac
exit $status
