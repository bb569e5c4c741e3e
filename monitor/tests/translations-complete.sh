#!/usr/bin/env bash
# Every text of the monitor has a finished translation in every language.
# lupdate runs over the program's sources as the build's update target runs
# it, but on copies of the translation sources; no entry it leaves may be
# unfinished (a text added to the program and not yet translated, or one
# whose translation was never done).
#
#   translations-complete.sh LUPDATE PROJECT_CMAKE PROJECT_GENERATOR OUT TS...
set -euo pipefail
lupdate=$1 project=$2 generator=$3 out=$4
shift 4

rm -rf "$out"
mkdir -p "$out"
cmake -DIN_FILE="$project" -DOUT_FILE="$out/project.json" -P "$generator"
copies=()
for ts in "$@"; do
    cp "$ts" "$out/"
    copies+=("$out/$(basename "$ts")")
done
"$lupdate" -project "$out/project.json" -no-obsolete -ts "${copies[@]}" >"$out/lupdate.log" 2>&1 ||
    { cat "$out/lupdate.log"; exit 1; }

failures=0
for ts in "${copies[@]}"; do
    # The source of each unfinished entry: the line before its translation.
    unfinished=$(grep -B1 'type="unfinished"' "$ts" | grep -o '<source>.*</source>' || true)
    if [[ -n "$unfinished" ]]; then
        echo "FAIL: $(basename "$ts") has unfinished entries:"
        sed 's/^/    /' <<<"$unfinished"
        failures=$((failures + 1))
    fi
    entries=$(grep -c '<source>' "$ts" || true)
    echo "$(basename "$ts"): $entries entries"
done
cat "$out/lupdate.log"
((failures == 0)) && echo "every entry finished"
exit "$failures"
