# SPDX-License-Identifier: Apache-2.0
# Copy throughput by size: memcpy, the streaming copy and Memory::Copy, warm
# (solid) and cold (dashed). bench/report passes `data` and `output`.
set terminal pngcairo size 900,540 font "sans,10"
set output output
set title "Copy throughput by size"
set xlabel "bytes per copy"
set ylabel "GB/s (10^9 bytes per second)"
set logscale x 2
set xtics ("64" 64, "1K" 1024, "8128" 8128, "64K" 65536, "1M" 1048576, "8M" 8388608, \
           "32M" 33554432, "128M" 134217728)
set yrange [0:*]
set grid
set key top right
set datafile missing "?"
plot data using 1:2 with linespoints lw 2 lc rgb "#1f77b4" title "memcpy, warm", \
     data using 1:3 with linespoints lw 2 lc rgb "#d62728" title "MemorySSE::Copy0, warm", \
     data using 1:4 with linespoints lw 2 lc rgb "#2ca02c" title "Memory::Copy, warm", \
     data using 1:5 with linespoints lw 2 dt 2 lc rgb "#1f77b4" title "memcpy, cold", \
     data using 1:6 with linespoints lw 2 dt 2 lc rgb "#d62728" title "MemorySSE::Copy0, cold", \
     data using 1:7 with linespoints lw 2 dt 2 lc rgb "#2ca02c" title "Memory::Copy, cold"
