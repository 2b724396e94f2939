#!/usr/bin/env bash
# Builds the benchmarks in the Release tree build-bench/ and runs them.
# Prints one line per benchmark: its CPU time per iteration, the CPU time of
# its reference (the benchmark named <name>_reference, measured in the same
# run) and the ratio of the two.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# Release flags as CMake has them (-O3); -U drops an override an older
# configuration of the tree may still hold.
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -UCMAKE_CXX_FLAGS_RELEASE \
  -DORV_BENCH=ON -DORV_TESTS=OFF >/dev/null
if ! cmake --build build-bench -j "${ORV_BENCH_JOBS:-6}" >build-bench/build.log 2>&1; then
  tail -n 40 build-bench/build.log >&2
  exit 1
fi
# Reads one run's CSV output; prints its lines.
summarise() {
  awk -F, '
    # A benchmark <name> is compared with <name>_reference by CPU time, or
    # by throughput when it reports bytes per second; one that carries its
    # own reference as the counters GBps and memcpy_GBps is shown with them.
    $1 ~ /^"?name"?$/ {
      for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }
      next
    }
    col["name"] && $1 != "" {
      name = $1; gsub(/"/, "", name); sub(/\/(real|manual)_time$/, "", name)
      sub(/\/iterations:[0-9]+$/, "", name)
      cpu[name] = $(col["cpu_time"]); unit[name] = $(col["time_unit"])
      bps[name] = ("bytes_per_second" in col) ? $(col["bytes_per_second"]) : ""
      gbps[name] = ("GBps" in col) ? $(col["GBps"]) : ""
      mgbps[name] = ("memcpy_GBps" in col) ? $(col["memcpy_GBps"]) : ""
      timers[name] = ("timers_per_s" in col) ? $(col["timers_per_s"]) : ""
      queue[name] = ("queue_per_s" in col) ? $(col["queue_per_s"]) : ""
      best[name] = ("best_MBps" in col) ? $(col["best_MBps"]) : ""
      med[name] = ("median_MBps" in col) ? $(col["median_MBps"]) : ""
      rmed[name] = ("reference_median_MBps" in col) ? $(col["reference_median_MBps"]) : ""
      rbest[name] = ("reference_best_MBps" in col) ? $(col["reference_best_MBps"]) : ""
      order[++n] = name
      # A benchmark that skipped with an error fails: its message instead.
      if ("error_occurred" in col && $(col["error_occurred"]) ~ /true/) {
        failed[name] = $(col["error_message"]); gsub(/"/, "", failed[name])
      }
      # The print pipeline also reports the driver beside its rasteriser.
      if ("driver_cpu_s_per_page" in col && $(col["driver_cpu_s_per_page"]) != "")
        extra[name] = sprintf("%s: driver CPU %.3f s/page (least of the runs; most %.3f; " \
                              "target %.1f), peak RSS %.1f MiB (target 64); its rasteriser " \
                              "CPU %.3f s/page, peak RSS %.1f MiB",
                              name, $(col["driver_cpu_s_per_page"]),
                              $(col["driver_cpu_most_s_per_page"]),
                              ("driver_cpu_target_s_per_page" in col) ? \
                                $(col["driver_cpu_target_s_per_page"]) : 0.1,
                              $(col["driver_rss_MiB"]),
                              $(col["rasterizer_cpu_s_per_page"]), $(col["rasterizer_rss_MiB"]))
      # Gutenprint (rastertogutenprint) on the same raster, and the ratio.
      if (name in extra && "gutenprint_cpu_s_per_page" in col) {
        g = $(col["gutenprint_cpu_s_per_page"])
        extra[name] = extra[name] ((g > 0) ? \
          sprintf("; Gutenprint (rastertogutenprint) on the same raster %.3f s/page, ratio " \
                  "%.2f", g, $(col["driver_cpu_s_per_page"]) / g) : \
          "; Gutenprint is not installed")
      }
      # The driver behind a slow printer beside the same job into a fast sink.
      if ("slow_driver_cpu_s" in col && $(col["slow_driver_cpu_s"]) != "")
        extra[name] = sprintf("%s: behind a 4 MB/s printer the driver takes %.2f s CPU and %.1f " \
                              "MiB peak RSS, into a fast sink %.2f s and %.1f MiB; ratios CPU " \
                              "%.2f (target 1.10 or less), RSS %.2f (peak target 64 MiB)", name,
                              $(col["slow_driver_cpu_s"]), $(col["slow_driver_rss_MiB"]),
                              $(col["fast_driver_cpu_s"]), $(col["fast_driver_rss_MiB"]),
                              $(col["slow_driver_cpu_s"]) / $(col["fast_driver_cpu_s"]),
                              $(col["slow_driver_rss_MiB"]) / $(col["fast_driver_rss_MiB"]))
      # The own line of a benchmark under its figure (its goal or target) is its
      # label; a label of one with an input rate shows the rate too.
      label = ("label" in col) ? $(col["label"]) : ""; gsub(/"/, "", label)
      if (label != "") {
        extra[name] = name ": " label
        if ("input_MPx_per_s" in col && $(col["input_MPx_per_s"]) != "")
          extra[name] = extra[name] sprintf(" (input %.1f MPx/s)", $(col["input_MPx_per_s"]))
      }
      real[name] = ("real_time" in col) ? $(col["real_time"]) : ""
      # One compared with its reference in real time as well, and the goal.
      realGoal[name] = ("real_time_goal_ratio" in col) ? $(col["real_time_goal_ratio"]) : ""
      # The mosaic engine estimator and its reference report their errors.
      err[name] = ("error_px" in col) ? $(col["error_px"]) : ""
      # Whole processes beside each other (orv-scan and scanimage): their
      # own line alone.
      if ("orv_scan_wall_s" in col && $(col["orv_scan_wall_s"]) != "") {
        alone[name] = 1
        extra[name] = sprintf("%s: wall %.2f s, peak RSS %.1f MiB; scanimage --format=tiff wall " \
                              "%.2f s, peak RSS %.1f MiB; ratio %.2f (goal 3 or less)", name,
                              $(col["orv_scan_wall_s"]), $(col["orv_scan_rss_MiB"]),
                              $(col["scanimage_wall_s"]), $(col["scanimage_rss_MiB"]),
                              $(col["orv_scan_wall_s"]) / $(col["scanimage_wall_s"]))
      }
      # A photo workflow beside the plain stitch, each in a child: its own
      # line alone.
      if ("workflow_cpu_s" in col && $(col["workflow_cpu_s"]) != "") {
        alone[name] = 1
        extra[name] = sprintf("%s: orv-stitch --workflow CPU %.2f s, peak RSS %.0f MiB; " \
                              "orv-stitch --out CPU %.2f s, peak RSS %.0f MiB; CPU ratio %.2f " \
                              "(goal 1.3 or less)", name, $(col["workflow_cpu_s"]),
                              $(col["workflow_rss_MiB"]), $(col["out_cpu_s"]),
                              $(col["out_rss_MiB"]), $(col["cpu_ratio"]))
      }
      # Scanwise beside orv-scan, both whole processes: their own line alone,
      # the label (the resolution and the goal) in it.
      if ("scanwise_wall_s" in col && $(col["scanwise_wall_s"]) != "") {
        alone[name] = 1
        extra[name] = sprintf("%s: Scanwise wall %.2f s, peak RSS %.1f MiB, Scan to the file " \
                              "%.2f s; orv-scan wall %.2f s, peak RSS %.1f MiB; ratio %.2f, " \
                              "Scan to the file over orv-scan %.2f (%s)", name,
                              $(col["scanwise_wall_s"]), $(col["scanwise_rss_MiB"]),
                              $(col["scanwise_scan_s"]), $(col["orvscan_wall_s"]),
                              $(col["orvscan_rss_MiB"]),
                              $(col["scanwise_wall_s"]) / $(col["orvscan_wall_s"]),
                              $(col["scanwise_scan_s"]) / $(col["orvscan_wall_s"]), label)
      }
      # Panoramas from files: orv-stitch beside the OpenCV stitcher, each in a
      # child: their own line alone.
      if ("ours_cpu_s" in col && $(col["ours_cpu_s"]) != "") {
        alone[name] = 1
        extra[name] = sprintf("%s: orv-stitch CPU %.2f s (wall %.2f s), peak RSS %.0f MiB (limit " \
                              "2.5 x the uncropped mosaic of %.0f MiB: %.0f MiB), PSNR %.2f dB; " \
                              "OpenCV (imread, Stitcher SCANS, imwrite 90) CPU %.2f s (wall " \
                              "%.2f s), peak RSS %.0f MiB, PSNR %.2f dB of its filled part " \
                              "(uncropped %.2f dB); CPU ratio %.2f (goal 1 or less)", name,
                              $(col["ours_cpu_s"]), $(col["ours_wall_s"]),
                              $(col["ours_rss_MiB"]), $(col["mosaic_MiB"]),
                              2.5 * $(col["mosaic_MiB"]), $(col["ours_psnr_db"]),
                              $(col["opencv_cpu_s"]), $(col["opencv_wall_s"]),
                              $(col["opencv_rss_MiB"]), $(col["opencv_psnr_db"]),
                              $(col["opencv_uncropped_psnr_db"]),
                              $(col["ours_cpu_s"]) / $(col["opencv_cpu_s"]))
      }
      if ("rasterizer_into_pipe_s" in col && $(col["rasterizer_into_pipe_s"]) != "")
        extra[name] = extra[name] sprintf("\n%s: job wall %.2f s (best run), the rasteriser " \
                                          "into a pipe that is only read %.2f s, ratio %.2f", name,
                                          $(col["job_s"]), $(col["rasterizer_into_pipe_s"]),
                                          $(col["job_s"]) / $(col["rasterizer_into_pipe_s"]))
      if ("rasterizer_coded_into_pipe_s" in col && $(col["rasterizer_coded_into_pipe_s"]) != "")
        extra[name] = extra[name] sprintf("\n%s: job wall %.2f s, the rasteriser writing the " \
                                          "coded stream the driver asks for into a pipe %.2f s, " \
                                          "ratio %.2f", name, $(col["job_s"]),
                                          $(col["rasterizer_coded_into_pipe_s"]),
                                          $(col["job_s"]) / $(col["rasterizer_coded_into_pipe_s"]))
    }
    END {
      for (i = 1; i <= n; i++) {
        name = order[i]
        if (name in failed) { print name ": FAILED: " failed[name]; bad = 1; continue }
        if (name ~ /_reference$/) continue
        if (name in alone) { print extra[name]; continue }
        ref = name "_reference"
        if (timers[name] != "" && queue[name] != "") {
          printf "%s: %.0f timers/s, reference condition-variable queue %.0f items/s, ratio %.2f " \
                 "(goal 0.3)\n", name, timers[name], queue[name], timers[name] / queue[name]
        } else if (gbps[name] != "" && mgbps[name] != "") {
          printf "%s: %.2f GB/s, reference memcpy %.2f GB/s, ratio %.3f\n", name, gbps[name],
                 mgbps[name], gbps[name] / mgbps[name]
        } else if (med[name] != "" && rmed[name] != "") {
          # Both measured in turns within each round: medians, then bests.
          printf "%s: median %.1f MB/s, reference median %.1f MB/s, ratio %.2f (rounds in " \
                 "turns; best %.1f and %.1f MB/s, ratio %.2f)\n", name, med[name], rmed[name],
                 med[name] / rmed[name], best[name], rbest[name], best[name] / rbest[name]
        } else if (best[name] != "" && (ref in best) && best[ref] != "") {
          # Best runs (a reader thread per scan: the scheduler moves the mean).
          printf "%s: best %.1f MB/s, reference best %.1f MB/s, ratio %.2f (of the means %.2f)\n",
                 name, best[name], best[ref], best[name] / best[ref], bps[name] / bps[ref]
        } else if (!(ref in cpu)) {
          printf "%s: %.3f %s CPU\n", name, cpu[name], unit[name]
        } else if (bps[name] != "" && bps[ref] != "") {
          printf "%s: %.1f MB/s, reference %.1f MB/s, ratio %.2f\n", name, bps[name] / 1e6,
                 bps[ref] / 1e6, bps[name] / bps[ref]
        } else {
          printf "%s: %.3f %s CPU, reference %.3f %s, ratio %.4g\n", name, cpu[name], unit[name],
                 cpu[ref], unit[ref], cpu[name] / cpu[ref]
        }
        if (name in extra) print extra[name]
        if (err[name] != "" && (ref in err) && err[ref] != "")
          printf "%s: translation error %.2f px, reference %.2f px (goal ratio 1 or less)\n",
                 name, err[name], err[ref]
        if (realGoal[name] != "" && real[name] != "" && real[ref] != "")
          printf "%s: %.1f %s real time, reference %.1f %s, ratio %.2f (goal %g or less)\n", name,
                 real[name], unit[name], real[ref], unit[ref], real[name] / real[ref], realGoal[name]
      }
      exit bad
    }'
}
# Each benchmark runs with its reference alone: the CSV output requires
# every counter in the first result it prints, and a benchmark that fails
# stops only its own line.
status=0
while read -r bench; do
  [ -n "$bench" ] || continue
  exe=$(find build-bench -type f -name "$bench" -perm -u+x | head -n 1)
  names=$("$exe" --benchmark_list_tests 2>/dev/null | sed 's#/.*##' | grep -v '_reference$' |
          awk '!seen[$0]++') || true
  for name in $names; do
    out=$("$exe" --benchmark_format=csv --benchmark_filter="^${name}(_reference)?(/|\$)" \
          2>/dev/null) && rc=0 || rc=$?
    if [ "$rc" -ne 0 ]; then
      echo "$name: FAILED (exit status $rc)"
      status=1
    fi
    printf '%s\n' "$out" | summarise || status=1
  done
done < build-bench/bench/benchmarks.txt
exit $status
