#!/usr/bin/env bash
# Regenerates tests/data/listread_golden.txt: gfortran's own list-directed
# reading of every case below, for the C++ reader's test to compare against.
#
# A case is LAYOUT|INPUT. LAYOUT names one of the read lists of
# listread_golden.f90; INPUT is the file text with the escapes \n (line end),
# \t (tab), \r (carriage return) and \s (a blank, used where a blank would
# otherwise be invisible at the end of a line). Every variable starts at a
# sentinel (integers -7, reals -7.25, texts filled with z), so the output
# shows which items a record left unchanged.
#
# Output, per case: "case LAYOUT|INPUT", then either "status error" or
# "status eof", or one line per variable ("i VALUE", "r BITS" with the
# 64-bit pattern in hex, "a 'TEXT'") and "next 'LINE'" or "next <eof>" for
# the line after the record; then "end".
#
# No case leaves a quoted text open at the end of the file: gfortran closes
# the text there, the model's reader reports it as an error (its own test).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../data/listread_golden.txt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$here/ensure_gfortran"
gfortran -O0 -o "$work/golden" "$here/listread_golden.f90"

cases=$(cat <<'CASES'
none|a b c\nx\n
none|\nx\n
none|/\nx\n
none|
none|abc
i4v|1 2 3 4 5\nx\n
iii|1 2 3\nx\n
iii|1,2,3\nx\n
iii|1\t2\t3\nx\n
iii|\t1\t\t2\s\t\s3\nx\n
iii|1\r2 3\nx\n
iii|1\r,\r,3\nx\n
iii|1 2 3\r\nx\n
iii|1;2;3\nx\n
iii|1 ; 2 3\nx\n
iii|1;;3\nx\n
iii|;2 3 4\nx\n
iii|1,,3\nx\n
iii|,2,3\nx\n
iii|\s,\s,\s3\nx\n
iii|1 , , 3\nx\n
iii|1 ,\t, 3\nx\n
iii|,,\nx\n
iii|1,\n2,3\nx\n
iii|1,2,\n3\nx\n
iii|1,2,\n,3\nx\n
iii|1 2\n,3\nx\n
iii|1\n,\n3\nx\n
iii|1\n,,\n3\nx\n
iii|,\n,\n3\nx\n
iii|1,\n\n,3\nx\n
iii|,\s\n\n2 3\nx\n
iii|1\n\n\s\s\n2 3 4\nafter\n
iii|1\n2\n3\nx\n
iii|1 2 3,\nx\n
iii|1 2 3 ,\nx\n
iii|1 2 3,,\nx\n
iii|1 2 3 4,5\nx\n
iii|1 2/\nx\n
iii|5/\nx\n
iii|1 2/3\nx\n
iii|1 2 /3\nx\n
iii|1 2,/\nx\n
iii|1 2,,/\nx\n
iii|1/2 3\n4 5 6\n
iii|1 2\n/\nx\n
iii|1 2\n\s/\nx\n
iii|/\nx\n
iii|1 2 3/\nx\n
iii|2*4 5\nx\n
iii|2* 5\nx\n
iii|2*,5\nx\n
iii|2*,,5\nx\n
iii|3*\nx\n
iii|4*1\nx\n
iii|2*1/\nx\n
iii|2*/\nx\n
iii|2*+1 2 3\nx\n
iii|2*-1 2 3\nx\n
iii|02*1 2 3\nx\n
iii|2*1\n2\nx\n
iii|2*\n\n1\nx\n
iii|1 2*3\nx\n
iii|200000000*1\nx\n
iii|0*5 1 2\nx\n
iii|00*5 1 2\nx\n
iii|200000001*1 2\nx\n
iii|*5 1 2\nx\n
iii|2 *5 1\nx\n
iii|2 * 1 2 3\nx\n
iii|1*2*3 4 5\nx\n
iii|-2*1 2 3\nx\n
iii|1 2\n
iii|1 2
iii|\n\n
iii|
iii|1 2 3
i|5
i|2147483647\nx\n
i|-2147483648\nx\n
i|2147483648\nx\n
i|-2147483649\nx\n
i|99999999999999999999\nx\n
i|+5\nx\n
i|-5\nx\n
i|007\nx\n
i|5.0\nx\n
i|5e0\nx\n
i|5.\nx\n
i|--5\nx\n
i|5x\nx\n
i|0x10\nx\n
i|+\nx\n
i|-\nx\n
i|abc\nx\n
i|'5'\nx\n
i|"5"\nx\n
i|2*'5'\nx\n
i|nan\nx\n
i|5!\nx\n
i|5;\nx\n
i|5\t6\nx\n
i|/\n
i|1.5*2\nx\n
r|1.5D3\nx\n
r|1.5d-3\nx\n
r|1e3\nx\n
r|1.5+3\nx\n
r|1.5-3\nx\n
r|1+3\nx\n
r|-1-3\nx\n
r|1.5e+3\nx\n
r|1.5E-3\nx\n
r|1.5q3\nx\n
r|1.5Q3\nx\n
r|1d+03\nx\n
r|1.d2\nx\n
r|1.e+3\nx\n
r|+1.e-3\nx\n
r|1e+0003\nx\n
r|+1.5\nx\n
r|-1.5\nx\n
r|.5\nx\n
r|5.\nx\n
r|-.5e1\nx\n
r|00000.1\nx\n
r|0001e1\nx\n
r|-0\nx\n
r|-0.0\nx\n
r|7\nx\n
r|0.1\nx\n
r|0.3\nx\n
r|2.675\nx\n
r|1.0000000000000002\nx\n
r|9007199254740993\nx\n
r|12345678901234567890123\nx\n
r|0.1000000000000000055511151231257827021181583404541015625\nx\n
r|0.1000000000000000055511151231257827021181583404541015625000001\nx\n
r|0.00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001\nx\n
r|2.2250738585072011e-308\nx\n
r|2.2250738585072014d-308\nx\n
r|4.9e-324\nx\n
r|2.4e-324\nx\n
r|1e-320\nx\n
r|1.7976931348623158e308\nx\n
r|1.7976931348623159e308\nx\n
r|1e400\nx\n
r|-1e400\nx\n
r|1e-400\nx\n
r|1e99999999999\nx\n
r|1e-99999999999\nx\n
r|NaN\nx\n
r|nan\nx\n
r|NAN\nx\n
r|-NaN\nx\n
r|+nan\nx\n
r|NaN()\nx\n
r|NaN(0x1)\nx\n
r|nan(-1)\nx\n
r|Inf\nx\n
r|-inf\nx\n
r|+inf\nx\n
r|+Infinity\nx\n
r|INFINITY\nx\n
r|inf/\nx\n
r|nan,\nx\n
r|infinity,\nx\n
r|2*nan\nx\n
r|2*-inf\nx\n
r|1.5/\nx\n
r|1.5e3/\nx\n
r|1,5\nx\n
r|1.5 D3\nx\n
r|1 e5\nx\n
r|1.0d0,\nx\n
r|1.5d0;x\n
r|2*\nx\n
r|1*5.5\nx\n
r|\n\n\t\s\n2.5\nx\n
r|1.5D\nx\n
r|1.5e\nx\n
r|1.5e+\nx\n
r|1E+\nx\n
r|5e\nx\n
r|.\nx\n
r|+.e3\nx\n
r|.e3\nx\n
r|1.5d3x\nx\n
r|1.5e3.0\nx\n
r|1.5.3\nx\n
r|1..5\nx\n
r|+\nx\n
r|-\nx\n
r|-\tx\n
r|1e3e3\nx\n
r|1+\nx\n
r|1.5d+3+\nx\n
r|1+-3\nx\n
r|1e+-3\nx\n
r|d2\nx\n
r|e5\nx\n
r|x1\nx\n
r|0x1p3\nx\n
r|1_8\nx\n
r|1.5'\nx\n
r|1.5(\nx\n
r|infin\nx\n
r|Infx\nx\n
r|infinityx\nx\n
r|in\nx\n
r|in f\nx\n
r|inf*\nx\n
r|naNx\nx\n
r|na\nx\n
r|nan(\nx\n
r|nan)\nx\n
r|nan(abc\nx\n
r|nan(a,b)\nx\n
r|nan(a b)\nx\n
r|nan())\nx\n
r|nan()x\nx\n
r|'1.5'\nx\n
rrr|1.5;2 3\nx\n
rrr|1.5d0\n\n-2.5E-1,\n3\nx\n
rrr|1 2.5 3e0 4\nx\n
r4v|2*1 2*1.5\nx\n
r4v|4*\nx\n
r4v|2*1 3*\nx\n
r4v|1,,3/\nx\n
i4v|1 2\n3 4 rest\nx\n
i4v|4*7\nx\n
i4vr|2*1 2*2.5 1\nx\n
i4vr|3*1 2*2.5 1\nx\n
i4vr|5*1\nx\n
i4vr|1 2 3 2*7\nx\n
i4vr|1 2 3 4 2*7.5\nx\n
ira8|5 2.5 name\nx\n
ira8|5,2.5,'a b c'\nx\n
ira8|2*5 ab\nx\n
ira8|2*\nx\n
ira8|3*,\nx\n
ira8|5 2.5\n'ab\ncd' tail\nx\n
ir4va8|6*2\nx\n
ir4va8|1 5*2\nx\n
ir4va8|1 4*2 5*\nx\n
ir4va8|1 4*2.0 1*ab\nx\n
ir4va8|1 4*2.0 ab\nx\n
a8|abc\nx\n
a8|abcdefgh\nx\n
a8|abcdefghijk\nx\n
a8|'abcdefghijkl'\nx\n
a8|'ab cd'\nx\n
a8|"ab cd"\nx\n
a8|'it''s'\nx\n
a8|"it's"\nx\n
a8|"say ""hi"""\nx\n
a8|'a"b'\nx\n
a8|'ab' cd\nx\n
a8|'ab',cd\nx\n
a8|'ab'/\nx\n
a8|'ab';x\nx\n
a8|ab/cd\nx\n
a8|ab,cd\nx\n
a8|ab;cd ef\nx\n
a8|ab\tcd\nx\n
a8|abc*def\nx\n
a8|3*abc\nx\n
a8|3*\nx\n
a8|abc*\nx\n
a8|*abc\nx\n
a8|2**3\nx\n
a8|5x.dat\nx\n
a8|12\nx\n
a8|1.5\nx\n
a8|'ab\ncd'\nx\n
a8|'ab\n\s\scd'\nx\n
a8|'ab\s\ncd'\nx\n
a8|'ab\ncd' rest\nx\n
a8|'ab''\n\ncd'\nx\n
a8|'a''\n''b'\nx\n
a8|'a'\n'b'\nx\n
a8|'ab'''\nx\n
a8|'''ab'\nx\n
a8|''''\nx\n
a8|''\nx\n
a8|''\sx\nx\n
a8|,x\nx\n
a8|/x\nx\n
a8|ab"cd\nx\n
a8|ab'cd\nx\n
a8|\s\s'q'\s\s\nx\n
a8|1*'q z'\nx\n
a8|2*'q z'\nx\n
a8|2*'5'\nx\n
a8|'a/b,c;d'\nx\n
a8|'a\tb'\nx\n
a8|\n\n\s\s\n\tword\nx\n
a8|ab
a8|'ab'cd\nx\n
a8|2*'a'cd\nx\n
a8|0*abc\nx\n
a8|99999999999*5\nx\n
a5a5|'ab''cd'\nx\n
a5a5|'ab' ,,\s\nx\n
a5a5|ab ,,\nx\n
a5a5|ab,\n,\nx\n
a5a5|ab\r\ncd\nx\n
a5a5|ab\rcd ef\nx\n
a5a5|'ab''\ncd' e\nx\n
a5a5|'ab'\n'cd'\nx\n
a5a5|2*abcdefgh\nx\n
a5a5|ab\n\s\s\ncd\nx\n
a5a5i|ab cd 7\nx\n
a5a5i|ab cd 7.0\nx\n
a5a5i|12*ab*c\nx\n
a5a5i|1.5*abc x 3\nx\n
a5a5i|+3*x y 3\nx\n
a5a5i|1*,y 3\nx\n
a5a5i|abcdefg hijklm 4 tail\nx\n
a5a5i|/\nx\n
a5a5i|ab /\nx\n
a5a5i|ab/cd 5\nx\n
a5a5i|'ab'/ cd\nx\n
a5a5i|' ' 'a' 2\nx\n
a5a5i|'' '' 2\nx\n
a5a5i|2*5 3\nx\n
a5a5i|3*5\nx\n
a5a5i|2*'ab' 3\nx\n
a1a3|2*abc\nx\n
a1a3|x yz\nx\n
a99|5x.dat\nx\n
a99|"my file.dat" rest\nx\n
a99|my file.dat\nx\n
a99|/home/run/topo.dat\nx\n
a99|'/home/run/topo.dat'\nx\n
a99|aaaaaaaaaabbbbbbbbbbccccccccccddddddddddeeeeeeeeeeffffffffffgggggggggghhhhhhhhhhiiiiiiiiiijjjjjjjjjjkkkkk\nx\n
CASES
)

{
    while IFS= read -r spec; do
        layout=${spec%%|*}
        input=${spec#*|}
        text=${input//\\s/ }
        printf '%b' "$text" > "$work/in.txt"
        echo "case $spec"
        "$work/golden" "$layout" "$work/in.txt" 2>/dev/null
        echo "end"
    done <<< "$cases"
} > "$out"
echo "wrote $out"
