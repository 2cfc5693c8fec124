# Time against reply size, log-log: gnuplot -e "datafile='...'; outfile='...'" plot.gp
set terminal pngcairo size 900,600 font "DejaVu Sans,10"
set output outfile
set datafile missing "?"
set logscale xy
set format x "10^{%L}"
set xlabel "reply size (lines of 70 bytes)"
set ylabel "Enter to the whole reply (s)"
set title "Whois reply time: Morvane (Wine) against the peers, loopback server"
set key top left
set grid
plot datafile using 1:2 with linespoints lw 2 pt 7 title "Morvane: shown", \
     datafile using 1:3 with linespoints lw 1 pt 6 dt 2 title "Morvane: idle", \
     datafile using 1:5 with linespoints lw 2 pt 5 title "gnome-nettool: shown", \
     datafile using 1:6 with linespoints lw 1 pt 4 dt 2 title "gnome-nettool: laid out (idle)", \
     datafile using 1:4 with linespoints lw 2 pt 9 lc rgb "#8b6914" title "whois (Debian client)"
