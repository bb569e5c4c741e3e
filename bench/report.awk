# The table scripts/bench prints, and its JSON, from the KEY<TAB>VALUE lines
# it gathered. Variables: json (output path), logs and histories (labels,
# smallest first), rsync (the label of rsync's own log). In-process figures
# are thread CPU time, medians of the repetitions; a pipeline's figures are
# its wall-clock median and the mean CPU time of all its processes, and
# ratios are taken against that CPU time.

function has(k) { return (k in r) && r[k] != "" }
function v(k) { return has(k) ? r[k] + 0 : -1 }
function us(x) {
    if (x < 0) return "n/a"
    if (x >= 1e6) return sprintf("%.2f s", x / 1e6)
    if (x >= 1e3) return sprintf("%.2f ms", x / 1e3)
    return sprintf("%.2f us", x)
}
function times(x) { return x < 0 ? "n/a" : (x >= 100 ? sprintf("%.0fx", x) : sprintf("%.2fx", x)) }
function ratio(a, b) { return (a < 0 || b <= 0) ? -1 : a / b }
function esc(s) { gsub(/\\/, "\\\\", s); gsub(/"/, "\\\"", s); return s }

# One row: what, measured, compared with, ratio, goal ("" for none), pass (1, 0, -1 unknown).
function row(what, measured, against, rat, goal, pass) {
    n++
    W[n] = what; M[n] = measured; A[n] = against; R[n] = rat; G[n] = goal; P[n] = pass
}
function verdict(p) { return p == "" ? "" : (p == 1 ? "pass" : (p == 0 ? "FAIL" : "n/a")) }

{ r[$1] = $2 }

END {
    nl = split(logs, L, " ")
    nh = split(histories, H, " ")
    big = r["meta.log"]
    bigh = r["meta.history"]

    for (i = 1; i <= nl; i++) {
        near = "near-" L[i]
        grown = v("gb.progress_tick_grown/" near)
        floor64 = v("gb.read_64KiB_at_end/" near)
        pipe_cpu = v("pipe.progress." near ".cpu_ms") * 1000
        pipe_wall = v("pipe.progress." near ".wall_ms") * 1000
        row("progress pipeline, " L[i] " log, latest report near the end", us(pipe_wall) " wall, " us(pipe_cpu) " CPU", "", "", "", "")
        vs_pipe = ratio(pipe_cpu, grown)
        vs_floor = ratio(grown, floor64)
        goal1 = L[i] == big ? ">= 300x faster" : ""
        row("progress tick after one more file, " L[i] " log", us(grown), "pipeline CPU", times(vs_pipe) " faster",
            goal1, goal1 == "" ? "" : (vs_pipe < 0 ? -1 : vs_pipe >= 300))
        goal2 = L[i] == big ? "<= 2x" : ""
        row("  against open + fstat + 64 KiB pread + close", us(floor64), "that read", times(vs_floor),
            goal2, goal2 == "" ? "" : (vs_floor < 0 ? -1 : vs_floor <= 2))
        row("progress tick, log unchanged, " L[i], us(v("gb.progress_tick_unchanged/" near)), "", "", "", "")
        row("progress read afresh (first tick), " L[i], us(v("gb.progress_read_afresh/" near)), "", "", "", "")
    }
    # A hostile log: the report, then 1 GiB of zeros without a line end (sparse).
    normal = v("gb.progress_tick_grown/near-" big)
    sparse_grown = v("gb.progress_tick_grown/sparse-1GiB")
    row("progress read afresh (first tick), 1 GiB sparse log, one endless line", us(v("gb.progress_read_afresh/sparse-1GiB")), "", "", "", "")
    row("progress tick, that line 64 bytes longer", us(sparse_grown), "tick, " big " log",
        times(ratio(sparse_grown, normal)), "", "")
    for (i = 1; i <= nl; i++) {
        far = "far-" L[i]
        tick = v("gb.progress_tick_after_1MiB/" far)
        pipe_cpu = v("pipe.progress." far ".cpu_ms") * 1000
        pipe_wall = v("pipe.progress." far ".wall_ms") * 1000
        row("progress pipeline, " L[i] " log, no report since its item header", us(pipe_wall) " wall, " us(pipe_cpu) " CPU", "", "", "", "")
        goal = L[i] == big ? "<= 2 ms" : ""
        row("progress tick after 1 MiB more, " L[i] " log, no report since the header", us(tick),
            "pipeline CPU", times(ratio(pipe_cpu, tick)) " faster", goal,
            goal == "" ? "" : (tick < 0 ? -1 : tick <= 2000))
        row("progress read afresh, " L[i] " log, back to the header", us(v("gb.progress_read_afresh/" far)), "", "", "", "")
    }
    if (rsync != "") {
        rl = "rsync-" rsync
        grown = v("gb.progress_tick_grown/" rl)
        pipe_cpu = v("pipe.progress." rl ".cpu_ms") * 1000
        row("progress pipeline, rsync's own log of " rsync " files copied",
            us(v("pipe.progress." rl ".wall_ms") * 1000) " wall, " us(pipe_cpu) " CPU", "", "", "", "")
        row("progress tick after one more file, rsync's log", us(grown), "pipeline CPU",
            times(ratio(pipe_cpu, grown)) " faster", "", "")
        row("progress tick, log unchanged, rsync's log", us(v("gb.progress_tick_unchanged/" rl)), "", "", "", "")
        row("progress read afresh (first tick), rsync's log", us(v("gb.progress_read_afresh/" rl)), "", "", "", "")
    }
    for (i = 1; i <= nh; i++) {
        h = "history-" H[i]
        grep_cpu = v("pipe.grep." h ".cpu_ms") * 1000
        wc_cpu = v("pipe.wc." h ".cpu_ms") * 1000
        both = (grep_cpu < 0 || wc_cpu < 0) ? -1 : grep_cpu + wc_cpu
        row("grep -c SUCCESS and wc -l piped to awk, " H[i] "-line history",
            us(v("pipe.grep." h ".wall_ms") * 1000) " + " us(v("pipe.wc." h ".wall_ms") * 1000) " wall, " us(both) " CPU", "", "", "", "")
        unchanged = v("gb.success_rate_unchanged/" h)
        goal = H[i] == bigh ? "one stat, <= 5 us" : ""
        pass = ""
        if (goal != "") {
            calls = r["census.history.calls"]
            one_stat = v("census.history.syscalls") == 1 && calls ~ /^(newfstatat|stat|statx|fstatat64|stat64) x1$/
            pass = unchanged < 0 ? -1 : (one_stat && unchanged <= 5)
            extra = " (" calls ")"
        } else extra = ""
        row("success-rate refresh, history unchanged, " H[i] " lines", us(unchanged) extra, "pipelines CPU",
            times(ratio(both, unchanged)) " faster", goal, pass)
        row("success-rate refresh, one line more, " H[i] " lines", us(v("gb.success_rate_grown/" h)), "", "", "", "")
        row("success-rate count afresh, " H[i] " lines", us(v("gb.success_rate_afresh/" h)), "", "", "", "")
    }
    idle = v("gb.idle_tick")
    procs = v("gb.idle_tick.processes") + (has("census.idle.processes") ? v("census.idle.processes") : 0)
    row("idle tick (" r["census.idle.syscalls_per_tick"] " system calls)", us(idle) ", " procs " processes started", "", "",
        "< 20 us, no process", idle < 0 ? -1 : (idle < 20 && procs == 0))
    drawn = v("menu.click_to_drawn_ms")
    row("VXMonitor: right click on its icon until the menu is drawn (slowest; lister 2 s, " bigh "-line history)",
        drawn < 0 ? "n/a" : sprintf("%.1f ms", drawn), "median",
        has("menu.click_to_drawn_median_ms") ? sprintf("%.1f ms", v("menu.click_to_drawn_median_ms")) : "",
        "< 50 ms", drawn < 0 ? -1 : drawn < 50)
    stall = v("menu.longest_stall_ms")
    row("VXMonitor: longest stall of its event loop while the menu is open and refreshed",
        stall < 0 ? "n/a" : sprintf("%.2f ms", stall), "most own CPU in a turn",
        has("menu.most_turn_cpu_ms") ? sprintf("%.2f ms", v("menu.most_turn_cpu_ms")) : "", "< 5 ms", stall < 0 ? -1 : stall < 5)
    cpu = v("idle.cpu_percent")
    row("VXMonitor idle under Xvfb, " r["idle.seconds"] " s (utime + stime)", (cpu < 0 ? "n/a" : sprintf("%.4f %% of one core", cpu)),
        "run time", (has("idle.run_percent") ? sprintf("%.4f %%", v("idle.run_percent")) : ""), "< 0.05 %", cpu < 0 ? -1 : cpu < 0.05)
    fpss = v("footprint.floor.pss_kib")
    mpss = v("footprint.VXMonitor.pss_kib")
    fratio = ratio(mpss, fpss)
    row("VXMonitor's memory after " r["footprint.seconds"] " s, beside a bare Qt tray program on one desktop",
        sprintf("PSS %.1f MB, RSS %.1f MB, %d threads", mpss / 1024, v("footprint.VXMonitor.rss_kib") / 1024, v("footprint.VXMonitor.threads")),
        sprintf("bare: PSS %.1f MB, RSS %.1f MB, %d threads", fpss / 1024, v("footprint.floor.rss_kib") / 1024, v("footprint.floor.threads")),
        times(fratio) " (PSS)", "PSS <= 1.2x", fratio < 0 ? -1 : fratio <= 1.2)
    rss = v("memory.rss_growth_kib")
    heap = v("memory.heap_growth_kib")
    row("memory across " r["memory.days"] " simulated days, after day 1", "+" rss " KiB resident, +" heap " KiB heap", "", "",
        "flat within 1 MiB", rss < 0 ? -1 : (rss <= 1024 && heap <= 1024))
    own = v("vxutil.own_ms") * 1000
    row("vxutil's own CPU per run, from the scheduler (" r["vxutil.calls"] " stand-in calls; linked " r["meta.vxutil_link"] ")",
        us(own), "run in all", us(v("vxutil.total_ms") * 1000), "", "")
    row("  the same as the run's rusage less what the stand-ins report",
        us(v("vxutil.total_less_standins_ms") * 1000), "stand-ins", us(v("vxutil.standins_ms") * 1000), "", "")
    row("  for scale: own CPU of vxutil -v, and of /bin/true (start and exit only)",
        us(v("vxutil.version_ms") * 1000) ", " us(v("vxutil.true_ms") * 1000), "", "", "", "")
    floor = v("vxutil.floor_ms") * 1000
    row("  for scale: own CPU of a program that only starts " r["vxutil.calls"] " children the same way",
        us(floor), "vxutil's run", floor > 0 && own > 0 ? times(own / floor) : "", "", "")
    flush = v("vxutil.flush_ms") * 1000
    row("  the boot file's flushes to the disk per run (wall time in " r["vxutil.flush_calls"] " fsync calls)",
        us(flush), "spawn floor", floor > 0 && flush >= 0 ? times(flush / floor) : "", "<= 5 ms",
        flush < 0 ? -1 : flush <= 5000)
    cfr = v("vxutil.copy_file_range")
    row("boot file copied in the kernel", cfr > 0 ? "yes (" cfr " copy_file_range calls)" : "no", "", "", "in the kernel", cfr < 0 ? -1 : cfr > 0)

    kind = r["meta.tiny"] == 1 ? "--tiny (goals shown, not held)" : "full"
    printf "\nVorlix benchmarks, %s: %s x %s, load %s, %s run\n", r["meta.date"], r["meta.nproc"], r["meta.cpu"], r["meta.load"], kind
    printf "(in process: thread CPU time of the call alone, less %s us for reading the clock)\n\n", r["gb.clock_overhead_us"]
    fmt = "| %-78s | %-38s | %-13s | %-14s | %-19s | %-6s |\n"
    printf fmt, "what", "measured (median)", "compared with", "ratio", "goal", "result"
    printf "|%s|%s|%s|%s|%s|%s|\n", "--------------------------------------------------------------------------------", "----------------------------------------", "---------------", "----------------", "---------------------", "--------"
    for (i = 1; i <= n; i++) printf fmt, W[i], M[i], A[i], R[i], G[i], verdict(P[i])

    printf "{\n  \"date\": \"%s\",\n  \"machine\": {\"cpu\": \"%s\", \"nproc\": %s, \"load\": \"%s\"},\n  \"tiny\": %s,\n  \"rows\": [\n", \
        esc(r["meta.date"]), esc(r["meta.cpu"]), r["meta.nproc"], esc(r["meta.load"]), (r["meta.tiny"] == 1 ? "true" : "false") > json
    for (i = 1; i <= n; i++) {
        printf "    {\"what\": \"%s\", \"measured\": \"%s\", \"compared_with\": \"%s\", \"ratio\": \"%s\", \"goal\": \"%s\", \"pass\": %s}%s\n", \
            esc(W[i]), esc(M[i]), esc(A[i]), esc(R[i]), esc(G[i]), (P[i] == "" || P[i] == -1 ? "null" : (P[i] ? "true" : "false")), (i < n ? "," : "") > json
    }
    printf "  ],\n  \"raw\": {\n" > json
    k = 0
    for (key in r) keys[++k] = key
    for (i = 1; i <= k; i++)
        printf "    \"%s\": \"%s\"%s\n", esc(keys[i]), esc(r[keys[i]]), (i < k ? "," : "") > json
    printf "  }\n}\n" > json
}
