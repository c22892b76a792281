# SPDX-License-Identifier: Apache-2.0
# The Gate and the automatic-reset Event from one thread to four times as
# many threads as processors, beside the standard peers: lock contention on
# the left, ping-pong hand-offs on the right. bench/report passes `data` and
# `output`; the columns are those of report.py's SCALING_SERIES.
set terminal pngcairo noenhanced size 1200,500 font "sans,10"
set output output
set multiplot layout 1,2 title "Scaling with threads (lower is better)"
set xlabel "threads"
set logscale x 2
set logscale y 10
set grid
set key top left
set datafile missing "?"

set title "Lock + Unlock on one shared lock"
set ylabel "ns per Lock + Unlock (wall time / all threads' pairs)"
plot data using 1:2 with linespoints lw 2 lc rgb "#d62728" title "Gate", \
     data using 1:3 with linespoints lw 2 lc rgb "#1f77b4" title "std::recursive_mutex", \
     data using 1:4 with linespoints lw 2 dt 2 lc rgb "#1f77b4" title "std::mutex"

set title "Ping-pong between pairs of threads"
set ylabel "ns per hand-off (wall time / all threads' waits)"
plot data using 1:5 with linespoints lw 2 lc rgb "#d62728" title "Event, automatic reset", \
     data using 1:6 with linespoints lw 2 lc rgb "#1f77b4" title "std::binary_semaphore", \
     data using 1:7 with linespoints lw 2 dt 2 lc rgb "#2ca02c" title "mutex + condition variable"
unset multiplot
