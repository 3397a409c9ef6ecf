# A private PulseAudio server (or PipeWire with its PulseAudio service) with one null sink,
# for the scripts that play through a real sound server. Source it after setting $work (a
# scratch folder) and an array pids=() of the processes stopped on exit, as cleanup.sh makes
# them, and a function fail MESSAGE.
#
# The server and every client started after start_pulse share a runtime folder and a home of
# their own, so nothing reaches the machine's own sound server, and clients never spawn one.

# Points the environment at the private runtime folder; call once before anything else.
setup_pulse() {
    mkdir -p "$work/xdg" "$work/home/.config/pulse"
    chmod 700 "$work/xdg"
    echo "autospawn = no" >"$work/home/.config/pulse/client.conf"
    export XDG_RUNTIME_DIR="$work/xdg" HOME="$work/home"
    unset PULSE_SERVER PULSE_SINK
}

# Starts the server and waits until clients can reach it; sets $pulse.
start_pulse() {
    pulseaudio --daemonize=no -n --exit-idle-time=-1 --log-target=stderr --log-level=error \
        -L "module-null-sink sink_name=out rate=44100 channels=2" \
        -L module-native-protocol-unix 2>>"$work/pulse.log" &
    pulse=$!
    pids+=("$pulse")
    wait_for_pulse
}

# The same, for timing what is heard: a new null sink renders its first two seconds ahead in
# one block, and an idle one keeps doing so, so a stream joining it would be heard only
# after them; a sound card does neither. Here clients can reach the server only after those
# first two seconds, and a silent loopback keeps the sink rendering in small blocks from
# then on.
start_pulse_in_time() {
    launch_pulse_unreachable
    pacmd load-module module-native-protocol-unix >/dev/null 2>&1 || fail "PulseAudio did not start"
    wait_for_pulse
}

# The first part of start_pulse_in_time: the server runs and its sink renders in small blocks,
# but only its command socket is open (pacmd); sets $pulse.
launch_pulse_unreachable() {
    pulseaudio --daemonize=no -n --exit-idle-time=-1 --log-target=stderr --log-level=error \
        -L "module-null-sink sink_name=out rate=44100 channels=2" \
        -L "module-null-source source_name=silence rate=44100 channels=2" \
        -L "module-loopback source=silence sink=out latency_msec=20" \
        -L module-cli-protocol-unix 2>>"$work/pulse.log" &
    pulse=$!
    pids+=("$pulse")
    for _ in $(seq 200); do [ -S "$work/xdg/pulse/cli" ] && break; sleep 0.05; done
    sleep 2.1
}

wait_for_pulse() {
    for _ in $(seq 200); do pactl info >/dev/null 2>&1 && return 0; sleep 0.05; done
    fail "PulseAudio did not start"
}

# Ends the server that start_pulse started, as a restart after an update would.
kill_pulse() {
    kill -TERM "$pulse" 2>/dev/null || true
    wait "$pulse" 2>/dev/null || true
    rm -f "$work/xdg/pulse/native" "$work/xdg/pulse/cli"
}

# PipeWire as most desktops now run it: the PipeWire daemon, WirePlumber as its session
# manager (which links streams to the default sink; it needs a session bus) and PipeWire's
# PulseAudio service, on which the player and the recorder are clients. The null sink is
# made through that service, as on PulseAudio. Sets $pulse to the PulseAudio service and
# $pipewire_pids to all three.
start_pipewire() {
    pipewire 2>>"$work/pipewire.log" &
    pipewire_pids=($!)
    pids+=($!)
    for _ in $(seq 200); do [ -S "$work/xdg/pipewire-0" ] && break; sleep 0.05; done
    [ -S "$work/xdg/pipewire-0" ] || fail "PipeWire did not start"
    wireplumber 2>>"$work/wireplumber.log" &
    pipewire_pids+=($!)
    pids+=($!)
    pipewire-pulse 2>>"$work/pipewire.log" &
    pulse=$!
    pipewire_pids+=($!)
    pids+=($!)
    wait_for_pulse
    pactl load-module module-null-sink sink_name=out rate=44100 channels=2 >/dev/null ||
        fail "PipeWire made no null sink"
    # WirePlumber makes the only sink the default one; streams are linked to it from then on.
    for _ in $(seq 200); do
        [ "$(pactl get-default-sink 2>/dev/null)" = out ] && return 0
        sleep 0.05
    done
    fail "WirePlumber did not make the null sink the default"
}

kill_pipewire() {
    local pid
    for pid in "${pipewire_pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    for pid in "${pipewire_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -f "$work/xdg/pulse/native" "$work/xdg/pipewire-0" "$work/xdg/pipewire-0.lock"
}

# Records the sink's monitor into FILE (16-bit stereo, 44.1 kHz) until the server goes or the
# recorder is killed; sets $recorder.
record_sink() {
    parec -d out.monitor --format=s16le --rate=44100 --channels=2 --latency-msec=20 \
        --raw >"$1" 2>/dev/null &
    recorder=$!
    pids+=("$recorder")
}

# Stops the recorder that record_sink started on FILE and sets $began to the moment (as
# `date +%s.%N` gives it) its first sample was taken: the recorder takes a while to connect,
# so that is counted back from the end of what it wrote.
stop_recording() {
    local stopped
    stopped=$(date +%s.%N)
    kill "$recorder" 2>/dev/null || true
    wait "$recorder" 2>/dev/null || true
    began=$(awk -v s="$stopped" -v n="$(stat -c %s "$1")" 'BEGIN { printf "%.6f", s - n / 4 / 44100 }')
}

# Starts the recorder that stamps every chunk the sink delivers (sink_clock.py) on FILE, sets
# $recorder, and gives it half a second to connect before anything is timed.
start_clock_recording() {
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/sink_clock.py" record "$1" &
    recorder=$!
    pids+=("$recorder")
    sleep 0.5
}

# Stops the recorder that start_clock_recording started.
end_clock_recording() {
    kill "$recorder" 2>/dev/null || true
    wait "$recorder" 2>/dev/null || true
}
