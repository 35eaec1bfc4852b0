#!/bin/bash
# Several workstations on one server database: IMPORTERS processes import PER_PROCESS
# documents each from one XML file while two others check and export the first document
# in a loop. Reports the documents stored, the codes given out twice (key collisions),
# the imports lost (failed or missing) and every raw engine message seen.
#
#   server_concurrency.sh KESP_CLI CONNECTION XML_FILE [IMPORTERS] [PER_PROCESS]
#
# CONNECTION names a database built with "kesp-cli db build" and holding no documents.
set -uo pipefail

cli="$1"
db="$2"
xml="$3"
importers="${4:-5}"
per="${5:-200}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One document to check and export while the imports run.
first="$("$cli" xml import "$db" "$xml" 2>"$work/first.err")" || {
    cat "$work/first.err" >&2
    exit 1
}

import_loop() {
    local i
    for ((i = 0; i < per; i++)); do
        if ! "$cli" xml import "$db" "$xml" >>"$work/codes.$1" 2>>"$work/err.$1"; then
            echo "failed" >>"$work/failed.$1"
        fi
    done
}

reader_loop() {
    local n=0
    while [ ! -f "$work/stop" ]; do
        "$cli" check "$db" "$first" >/dev/null 2>>"$work/reader-err.$1"
        [ $? -le 1 ] || echo "failed" >>"$work/reader-failed.$1"
        "$cli" xml export "$db" "$first" "$work/out.$1.xml" >/dev/null 2>>"$work/reader-err.$1"
        [ $? -le 1 ] || echo "failed" >>"$work/reader-failed.$1"
        n=$((n + 1))
    done
    echo "$n" >"$work/reads.$1"
}

start=$(date +%s.%N)
reader_loop 1 &
r1=$!
reader_loop 2 &
r2=$!
pids=()
for ((p = 1; p <= importers; p++)); do
    import_loop "$p" &
    pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done
touch "$work/stop"
wait "$r1" "$r2"
end=$(date +%s.%N)

expected=$((importers * per))
given=$(cat "$work"/codes.* 2>/dev/null | wc -l)
distinct=$(cat "$work"/codes.* 2>/dev/null | sort -u | wc -l)
failed=$(cat "$work"/failed.* 2>/dev/null | wc -l)
# Besides the one imported first.
stored=$(psql -Atq "$db" -c "select count(*) - 1 from DEKLARACIA" 2>/dev/null || echo "?")
raw=$(cat "$work"/err.* "$work"/reader-err.* 2>/dev/null | grep -c -E 'ERROR:|FATAL:|SQLSTATE|server closed|could not' || true)
readerFailed=$(cat "$work"/reader-failed.* 2>/dev/null | wc -l)
reads=$(($(cat "$work/reads.1") + $(cat "$work/reads.2")))

echo "imports asked:        $expected"
echo "documents stored:     $stored"
echo "codes given out:      $given ($distinct distinct, $((given - distinct)) given twice)"
echo "imports failed:       $failed"
echo "check+export rounds:  $reads ($readerFailed failed)"
echo "raw engine messages:  $raw"
echo "wall time:            $(echo "$end - $start" | bc) s"
if [ "$raw" -gt 0 ] || [ "$failed" -gt 0 ]; then
    echo "--- messages:"
    cat "$work"/err.* "$work"/reader-err.* 2>/dev/null | sort | uniq -c | head -20
fi
