#!/usr/bin/env bash
# Runs the benchmarks of bench/ and prints one table of their figures: benchmark, ours, bare,
# their ratio (wall clock), the ratio of their processor time where the benchmark measures it,
# and the goal. Each benchmark's own output goes to BUILD_DIR/bench-data/NAME.log; their
# databases are made there once and used again.
#
#   scripts/bench.sh BUILD_DIR [NAME...]    NAME: fetch list sync_apply matching start terrorist xlsx import sync_engines photo publish match_window
#
# A benchmark gives its lines of the table as "table|name|ours|bare|cpu ratio|goal"; the fetch
# and download ones are read from their own report.
set -u
build=${1:?build folder}
shift
names=("$@")
[ ${#names[@]} -eq 0 ] && names=(fetch list sync_apply matching start terrorist xlsx import sync_engines photo publish match_window)
data=$build/bench-data
mkdir -p "$data"

rows=()
failed=0
# The numbers of the first line matching the pattern, one a line.
numbers() { grep -m1 -E "$2" "$1" | grep -oE '[0-9]+(\.[0-9]+)?'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a != "" && b > 0) printf "%.2f", a / b; else print "?" }'; }

for name in "${names[@]}"; do
    log=$data/$name.log
    case $name in
    fetch) args=() ;;
    start | xlsx) args=() ;;
    list | sync_apply | matching | terrorist | import | sync_engines | photo | publish | match_window) args=("$data/$name.fdb") ;;
    *)
        echo "unknown benchmark: $name" >&2
        failed=1
        continue
        ;;
    esac
    echo "running bench_$name ..." >&2
    if ! "$build/bench/bench_$name" "${args[@]}" >"$log" 2>&1; then
        echo "bench_$name failed; see $log" >&2
        rows+=("$name: failed|?|?|?|?")
        failed=1
        continue
    fi
    case $name in
    fetch)
        ours=$(numbers "$log" '^dataset' | head -1)
        bare=$(numbers "$log" '^bare' | head -1)
        rows+=("fetch: dataset, 200 000 rows|$ours|$bare|-|1.5")
        ;;
    sync_apply)
        client=($(numbers "$log" '^client[[:space:]]'))
        bare=($(numbers "$log" '^bare[[:space:]]'))
        rows+=("sync apply: 50 000 rows|${client[0]:-}|${bare[0]:-}|$(ratio "${client[1]:-}" "${bare[1]:-}")|1.15")
        ;;
    *)
        while IFS= read -r line; do
            rows+=("${line#table|}")
        done < <(grep '^table|' "$log")
        ;;
    esac
done

printf '\n%-36s %12s %12s %7s %9s %6s\n' benchmark ours bare ratio "cpu ratio" goal
for r in "${rows[@]}"; do
    IFS='|' read -r b o w c g <<<"$r"
    printf '%-36s %12s %12s %7s %9s %6s\n' "$b" "${o:-?}" "${w:-?}" "$(ratio "$o" "$w")" "${c:--}" "$g"
done
echo "(ms, the file growth in MB; ratio of wall clock, cpu ratio of processor time; logs in $data)"
exit $failed
