#!/usr/bin/env bash
# Runs the benchmarks and prints their figures as one table (Markdown), each figure the
# median of several runs with its anchor measured in the same run.
#   bench/figures.sh [BUILD_DIR]     (default: build)
set -euo pipefail
build=${1:-build}
startup=$("$build/bench/bench_startup" 2>/dev/null)
engine=$("$build/bench/bench_engine" 2>/dev/null)
export_=$("$build/bench/bench_export" 2>/dev/null)
# Needs PulseAudio and openmpt123 (scripts/install-deps.sh), and mpv (installed by the
# script if missing); about five minutes.
audio=$("$(dirname "$0")/audio_cost.sh" "$build" 2>/dev/null || true)
# Needs PulseAudio and python3-dbus; about half a minute.
seek=$("$(dirname "$0")/seek_heard.sh" "$build" 2>/dev/null || true)

row() { printf '| %s | %s | %s |\n' "$1" "$2" "$3"; }
echo "| figure | measured | target |"
echo "| --- | --- | --- |"
while read -r tracks kib sample window rss; do
    row "start-up to first audible sample, $tracks tracks" "$sample ms" \
        "$([ "$tracks" = 28 ] && echo '< 100 ms' || echo 'linear in tracks')"
    row "start-up to window shown, $tracks tracks" "$window ms" \
        "$([ "$tracks" = 28 ] && echo '< 200 ms' || echo 'linear in tracks')"
    row "resident memory at window shown, $tracks tracks" "$rss MiB for $kib KiB of modules" "—"
done < <(awk '$1 ~ /^[0-9]+$/ { print $1, $2, $3, $4, $5 }' <<<"$startup")
shared=$(grep -m1 '^shared module:' <<<"$startup")
records=$(grep -o '[0-9]* records' <<<"$shared")
module=$(grep -o 'module of [0-9.]* MiB' <<<"$shared")
peak=$(grep -o 'peak resident [0-9.]* MiB' <<<"$shared")
window=$(grep -o 'window [0-9.]* ms' <<<"$shared")
row "peak resident memory, $records naming one ${module#module of } module" "${peak#peak resident }" "< 150 MB"
row "start-up to window shown, $records naming one ${module#module of } module" "${window#window }" "< 3 s"
while read -r gb window peak; do
    if [ "$gb" = 0 ]; then
        row "start-up to the \"Can't open\" box, no archive (anchor)" "$window ms, peak $peak MiB" "—"
    else
        row "start-up to the \"Can't open\" box, $gb GB sparse archive claiming 0x7fffffff entries" \
            "$window ms, peak $peak MiB" "< 1 s, < 100 MB"
    fi
done < <(awk '$1 == "sparse-box" { print $2, $3, $4 }' <<<"$startup")
growth=$(grep -o 'growth [0-9.]* MB' <<<"$engine" | head -1)
modules=$(grep -o '[0-9.]* MB of modules' <<<"$engine" | head -1)
row "engine memory growth, 99 loaded tracks" "${growth#growth } for $modules" "≤ 2 × modules + 8 MB"
worst=$(grep -o 'worst [0-9.]*' <<<"$engine" | head -1)
row "engine render speed / plain libopenmpt (worst module)" "${worst#worst }" "≥ 0.95"
dd=$(awk '/^dd: / { print $2, $3; gsub(/[()]/, ""); print }' <<<"$export_" | head -1)
ratio=$(grep -m1 '^dd: ' <<<"$export_" | grep -o 'ratio [0-9.]*')
row "export of a 5 MB member / dd of the same bytes" "${ratio#ratio } (dd ${dd})" "≤ 1.5"
read -r sparse_ms sparse_growth < <(awk '/^sparse member:/ { on = 1 }
    on && /^ExportMember:/ { gsub(/[()+]/, ""); print $2, $NF; exit }' <<<"$export_")
sparse_ratio=$(grep -m1 '^dd sparse,fsync:' <<<"$export_" | grep -o 'ratio [0-9.]*')
row "export of a 1 GiB sparse member / dd conv=sparse,fsync" "${sparse_ratio#ratio } ($sparse_ms ms)" "≤ 1.5"
row "peak resident memory growth over a 1 GiB export" "$sparse_growth MiB" "a few MB"
if [ -n "$audio" ]; then
    # Columns: player, openmpt123, mpv.
    pick() { grep "^$1 " <<<"$audio" | cut -d' ' -f2-; }
    read -r cpu ref_cpu mpv_cpu < <(pick playing-client-cpu%)
    read -r scpu ref_scpu mpv_scpu < <(pick playing-server-cpu%)
    read -r wake ref_wake mpv_wake < <(pick playing-client-wakeups/s)
    read -r swake ref_swake mpv_swake < <(pick playing-server-wakeups/s)
    row "CPU while playing on PulseAudio, player + server / openmpt123 + server (mpv + server)" \
        "$cpu + $scpu % / $ref_cpu + $ref_scpu % ($mpv_cpu + $mpv_scpu %)" "≤ 1.0 ×"
    row "wake-ups while playing, player + server / openmpt123 + server (mpv + server)" \
        "$wake + $swake/s / $ref_wake + $ref_swake/s ($mpv_wake + $mpv_swake/s)" "≤ 1.0 ×"
    row "sink period while playing, player / openmpt123 / mpv" "$(pick period-ms | tr '|' '/') ms" "long"
    read -r paused_cpu paused_wake < <(pick paused-client-cpu%/wakeups)
    row "CPU / wake-ups while paused" "$paused_cpu % / $paused_wake/s" "< 0.1 % / < 5/s"
    for change in pause resume change; do
        read -r ours _ theirs < <(pick "$change-heard-ms")
        row "$change heard after the command at the sink, player (mpv)" "$ours ms ($theirs ms)" "≤ 50 ms"
    done
    read -r ours _ theirs < <(pick change-silence-ms)
    row "silence between the tracks at a track change, player (mpv)" "$ours ms ($theirs ms)" "≤ 10 ms"
    read -r ours ref _ < <(pick first-sound-ms)
    row "first sound at the sink after start, player / openmpt123" "$ours ms / $ref ms" "median < 60 ms"
else
    row "playing and paused on PulseAudio" "not measured: PulseAudio, openmpt123 or mpv missing" "—"
fi
if [ -n "$seek" ]; then
    read -r _ seek_ms anchor_ms < <(grep '^seek-heard ' <<<"$seek")
    row "seek over MPRIS heard after the call on PulseAudio, less a corked stream's resume (recorder)" \
        "$(awk -v s="$seek_ms" -v r="$anchor_ms" 'BEGIN { printf "%.1f", s - r }') ms ($seek_ms − $anchor_ms)" "≤ 50 ms"
else
    row "seek heard after the call on PulseAudio" "not measured: PulseAudio or python3-dbus missing" "—"
fi
