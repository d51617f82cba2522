#!/usr/bin/env bash
# Drives the krxsql shell: creating a file, texts cut at GO lines, engine
# errors printed and the run going on, exit status, missing and existing
# files, passwords and ciphers, repair, the text forms of values and the date
# format, a shell holding its file until its input ends, multi-user shells.
# $1 is the build directory.
set -u
KRXSQL="$1/bin/krxsql"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export ASAN_OPTIONS=detect_leaks=0
failures=0

expect() {  # name, expected status, expected output file, actual output file, actual status
  if ! diff -u "$3" "$4"; then
    echo "FAIL $1: output differs"; failures=$((failures + 1))
  fi
  if [ "$2" != "$5" ]; then
    echo "FAIL $1: exit status $5, expected $2"; failures=$((failures + 1))
  fi
}

cd "$WORK"

# A new file; an empty input runs nothing and succeeds.
"$KRXSQL" --create --page-size 8192 --extent 4 --max-connections 20 cpbill </dev/null >out.txt; status=$?
: >want.txt
expect create 0 want.txt out.txt $status
[ -s cpbill ] || { echo "FAIL create: no file"; failures=$((failures + 1)); }
# The main header holds the page size (offset 26) and the extent (28).
header_geometry() { echo "$(od -An -tu2 -j26 -N2 "$1" | tr -d ' ') $(od -An -tu2 -j28 -N2 "$1" | tr -d ' ')"; }
[ "$(header_geometry cpbill)" = "8192 4" ] || { echo "FAIL create: geometry $(header_geometry cpbill)"; failures=$((failures + 1)); }

# Creating over an existing file is an error and leaves it alone.
size_before=$(stat -c %s cpbill)
"$KRXSQL" --create cpbill </dev/null >out.txt; status=$?
echo "ERROR: Cannot create database. File 'cpbill' already exists - Native error: 22005" >want.txt
expect create-existing 1 want.txt out.txt $status
[ "$(stat -c %s cpbill)" = "$size_before" ] || { echo "FAIL create-existing: file changed"; failures=$((failures + 1)); }

# Texts cut at GO lines (any case, blanks around), each error reported with
# the engine's message and the shell going on to the next text.
printf "select '型号 from cqproduct\n  go  \n\nGO\nselect fname\nfrom t where\nGo\nselect (1 from t" \
  | "$KRXSQL" cpbill >out.txt; status=$?
cat >want.txt <<'WANT'
ERROR: Unterminated string at line 1, column 8 - Native error: 30061
ERROR: Unexpected end of SQL command found at line 2, column 8 - Native error: 30066
ERROR: Missing symbol ')' at line 1, column 8 - Native error: 30059
WANT
expect go-texts 1 want.txt out.txt $status

# SQL on the command line is one run; one character is no statement.
"$KRXSQL" cpbill "x" >out.txt; status=$?
echo "ERROR: No SQL statement available - Native error: 30142" >want.txt
expect one-character 1 want.txt out.txt $status

# A missing file names its path.
"$KRXSQL" nothing-here "select 1 from t" >out.txt; status=$?
echo "ERROR: Database file 'nothing-here' does not exist - Native error: 22002" >want.txt
expect missing-file 1 want.txt out.txt $status

# An enciphered file opens only with its password.
"$KRXSQL" --create --cipher 1 --password 开单 secret </dev/null >out.txt; status=$?
: >want.txt
expect create-secret 0 want.txt out.txt $status
"$KRXSQL" --password wrong secret </dev/null >out.txt; status=$?
echo "ERROR: Cannot open database because incorrect password - Native error: 30445" >want.txt
expect wrong-password 1 want.txt out.txt $status
"$KRXSQL" --password 开单 secret </dev/null >out.txt; status=$?
: >want.txt
expect right-password 0 want.txt out.txt $status

# An enciphered round trip for every cipher: rows in and out through the
# shell, the stored text nowhere in the file (ASCII or GB18030), and a wrong
# password refused with the file left as it was.
marker=QZXSHELLSECRETQZX
chinese=绝密屏蔽电缆
chinese_gb=$(printf '%s' "$chinese" | iconv -f UTF-8 -t GB18030)
for cipher in 0 1 2 3 4 5 6 7; do
  file=enc$cipher
  "$KRXSQL" --create --cipher $cipher --password "密码$cipher" $file </dev/null >out.txt; status=$?
  : >want.txt
  expect create-cipher-$cipher 0 want.txt out.txt $status
  [ "$(od -An -tu1 -j78 -N1 $file | tr -d ' ')" = "$cipher" ] || { echo "FAIL create-cipher-$cipher: cipher id"; failures=$((failures + 1)); }
  cat >in.txt <<SQL
create table cqsecret(fitemid integer, fname varchar(60), fnote varchar(60))
GO
insert into cqsecret values (1, '$marker-$chinese', '$marker');
insert into cqsecret values (2, '${chinese}O''Brien', '$chinese')
GO
select fitemid, fname, fnote from cqsecret order by fitemid
SQL
  "$KRXSQL" --password "密码$cipher" $file <in.txt >out.txt; status=$?
  cat >want.txt <<WANT
OK 0
OK 2
fitemid	fname	fnote
1	$marker-$chinese	$marker
2	${chinese}O'Brien	$chinese
(2 rows)
WANT
  expect fill-cipher-$cipher 0 want.txt out.txt $status
  if LC_ALL=C grep -qa "$marker" $file || LC_ALL=C grep -qaF "$chinese_gb" $file || LC_ALL=C grep -qaF "$chinese" $file; then
    echo "FAIL plain-cipher-$cipher: stored text readable in the file"; failures=$((failures + 1))
  fi
  cp $file before.bin
  "$KRXSQL" --password "密码" $file "select fname from cqsecret" >out.txt; status=$?
  echo "ERROR: Cannot open database because incorrect password - Native error: 30445" >want.txt
  expect wrong-cipher-$cipher 1 want.txt out.txt $status
  cmp -s $file before.bin || { echo "FAIL wrong-cipher-$cipher: file changed"; failures=$((failures + 1)); }
  "$KRXSQL" $file "select fname from cqsecret" >out.txt; status=$?
  expect no-password-cipher-$cipher 1 want.txt out.txt $status
  "$KRXSQL" --password "密码$cipher" $file "select fitemid from cqsecret where fnote = '$chinese'" >out.txt; status=$?
  printf 'fitemid\n2\n(1 rows)\n' >want.txt
  expect reopen-cipher-$cipher 0 want.txt out.txt $status
done
# The scan would see the text in a file without a password.
"$KRXSQL" --create plainfile </dev/null >/dev/null
[ "$(header_geometry plainfile)" = "4096 8" ] || { echo "FAIL create defaults: geometry $(header_geometry plainfile)"; failures=$((failures + 1)); }
[ "$(od -An -tu1 -j43 -N1 plainfile | tr -d ' ')" = "0" ] || { echo "FAIL create defaults: enciphered"; failures=$((failures + 1)); }
"$KRXSQL" plainfile "create table t(fname varchar(60)); insert into t values ('$marker-$chinese')" >/dev/null
LC_ALL=C grep -qa "$marker" plainfile && LC_ALL=C grep -qaF "$chinese_gb" plainfile \
  || { echo "FAIL plain-file: the scan does not see stored text"; failures=$((failures + 1)); }

# Bad arguments are a usage error; so is a cipher the engine does not have.
"$KRXSQL" --page-size lots cpbill >/dev/null 2>&1; status=$?
[ $status = 2 ] || { echo "FAIL usage: status $status"; failures=$((failures + 1)); }
"$KRXSQL" --create --cipher 8 --password pw nocipher </dev/null >/dev/null 2>err.txt; status=$?
[ $status = 2 ] || { echo "FAIL cipher-8: status $status"; failures=$((failures + 1)); }
[ ! -e nocipher ] || { echo "FAIL cipher-8: a file was made"; failures=$((failures + 1)); }
grep -q "invalid value for --cipher" err.txt || { echo "FAIL cipher-8: no reason given"; failures=$((failures + 1)); }
grep -q "7 Square" err.txt || { echo "FAIL cipher-8: the usage names no ciphers"; failures=$((failures + 1)); }

# A session of changes and queries: rows affected, result rows with their
# field names, NULL as empty text, a quote doubled in the text and stored as
# typed, tabs and line breaks escaped, an error that does not stop the rest.
"$KRXSQL" --create session </dev/null >/dev/null
cat >in.txt <<'SQL'
create table 产品(fitemid integer, 型号 varchar(40), fprice float)
GO
insert into 产品 values (1, 'YJV-3*95', 37.5);
insert into 产品 values (2, 'O''Brien 控制线', 12);
insert into 产品(fitemid) values (3)
go
select fitemid, 型号, fprice from 产品 order by fitemid
GO
update 产品 set 型号 = 'a	b', fprice = fprice + 0.1 where fitemid = 1
GO
select * from 没有的表
GO
delete from 产品 where fitemid = 2
GO
select 型号, fprice from 产品 where fitemid < 3
SQL
"$KRXSQL" session <in.txt >out.txt; status=$?
cat >want.txt <<'WANT'
OK 0
OK 3
fitemid	型号	fprice
1	YJV-3*95	37.5
2	O'Brien 控制线	12
3		
(3 rows)
OK 1
ERROR: Table '没有的表' not exists. - Native error: 21143
OK 1
型号	fprice
a\tb	37.6
(1 rows)
WANT
expect session 1 want.txt out.txt $status

# A file left with a commit half-written (FileState byte 42 set to 1): an
# error without --repair and the file untouched; with it, rebuilt with its
# rows and consistent again.
"$KRXSQL" --create broken "create table t(fid integer, fname varchar(20))" >/dev/null
"$KRXSQL" broken "insert into t values (1, '铜芯'); insert into t values (2, 'x')" >/dev/null
printf '\x01' | dd of=broken bs=1 seek=42 conv=notrunc status=none
sum_before=$(md5sum <broken)
"$KRXSQL" broken "select * from t" >out.txt; status=$?
echo "ERROR: Database file was not correctly closed last time. Do you want to repair it? - Native error: 22006" >want.txt
expect needs-repair 1 want.txt out.txt $status
[ "$(md5sum <broken)" = "$sum_before" ] || { echo "FAIL needs-repair: file changed"; failures=$((failures + 1)); }
"$KRXSQL" --repair broken "select fid, fname from t order by fid" >out.txt; status=$?
printf 'fid\tfname\n1\t铜芯\n2\tx\n(2 rows)\n' >want.txt
expect repair 0 want.txt out.txt $status
[ "$(od -An -tu1 -j42 -N1 broken | tr -d ' ')" = "2" ] || { echo "FAIL repair: FileState not 2"; failures=$((failures + 1)); }
[ ! -e broken.tmp ] || { echo "FAIL repair: copy left behind"; failures=$((failures + 1)); }
"$KRXSQL" broken "select count(*) from t" >out.txt; status=$?
printf 'EXPR1\n2\n(1 rows)\n' >want.txt
expect after-repair 0 want.txt out.txt $status

# The text forms of values, with the process's short date format and with
# --date-format, which reads dates in SQL text as well: floats in their
# shortest form, times as hh:mm:ss, a date-time at midnight without its time,
# booleans True and False, NULL as empty text.
"$KRXSQL" --create forms "create table f(fid integer, fnum float, fday date, ftime time, fstamp timestamp, fflag boolean, fcash money)" >/dev/null
cat >in.txt <<'SQL'
insert into f values (1, 37.5, '2024/3/5', '07:05:09', '2024/3/5 00:00:00', true, 12);
insert into f values (2, 0.1, '2024/12/31', '23:59:59', '2024/12/31 13:14:15', false, 1234.56);
insert into f values (3, 0.333333333333333333, null, null, null, null, null)
GO
select * from f order by fid
SQL
"$KRXSQL" forms <in.txt >out.txt; status=$?
cat >want.txt <<'WANT'
OK 3
fid	fnum	fday	ftime	fstamp	fflag	fcash
1	37.5	2024/3/5	07:05:09	2024/3/5	True	12
2	0.1	2024/12/31	23:59:59	2024/12/31 13:14:15	False	1234.56
3	0.333333333333333					
(3 rows)
WANT
expect text-forms 0 want.txt out.txt $status
"$KRXSQL" --date-format dd.MM.yyyy forms "insert into f(fid, fday) values (4, '09.01.2025'); select fid, fday, fstamp from f where fid in (1, 4) order by fid" >out.txt; status=$?
printf 'fid\tfday\tfstamp\n1\t05.03.2024\t05.03.2024\n4\t09.01.2025\t\n(2 rows)\n' >want.txt
expect date-format 0 want.txt out.txt $status

# A shell stays connected until its input ends and holds the file as the
# program does: beside it a second single-user process reads the file but
# cannot change it; once the first has ended, it can. Every wait is bounded.
"$KRXSQL" --create held "create table t(fid integer); insert into t values (1)" >/dev/null
mkfifo held.in
(timeout 60 "$KRXSQL" held <held.in >held.out; echo "status $?" >>held.out) &
holder=$!
exec 7>held.in
printf 'select count(*) from t\nGO\n' >&7
for _ in $(seq 1 100); do grep -q "rows)" held.out 2>/dev/null && break; sleep 0.1; done
"$KRXSQL" held "insert into t values (2)" >out.txt; status=$?
echo "ERROR: Cannot modify database file held: it is open read-only - Native error: 10638" >want.txt
expect held-read-only 1 want.txt out.txt $status
"$KRXSQL" held "select count(*) from t" >out.txt; status=$?
printf 'EXPR1\n1\n(1 rows)\n' >want.txt
expect held-reads 0 want.txt out.txt $status
printf 'select count(*) from t\n' >&7
exec 7>&-
wait $holder
printf 'EXPR1\n1\n(1 rows)\nEXPR1\n1\n(1 rows)\nstatus 0\n' >want.txt
expect holder 0 want.txt held.out 0
"$KRXSQL" held "insert into t values (2)" >out.txt; status=$?
echo "OK 1" >want.txt
expect after-holder 0 want.txt out.txt $status

# Multi-user shells share the file: a change made by one while the other
# stays connected is seen by the other's next text.
"$KRXSQL" --create --multi-user shared "create table t(fid integer)" >/dev/null
mkfifo shared.in
(timeout 60 "$KRXSQL" --multi-user shared <shared.in >shared.out; echo "status $?" >>shared.out) &
holder=$!
exec 7>shared.in
printf 'select count(*) from t\nGO\n' >&7
for _ in $(seq 1 100); do grep -q "rows)" shared.out 2>/dev/null && break; sleep 0.1; done
"$KRXSQL" --multi-user shared "insert into t values (7)" >out.txt; status=$?
echo "OK 1" >want.txt
expect multi-user-change 0 want.txt out.txt $status
printf 'select fid from t\n' >&7
exec 7>&-
wait $holder
printf 'EXPR1\n0\n(1 rows)\nfid\n7\n(1 rows)\nstatus 0\n' >want.txt
expect multi-user-holder 0 want.txt shared.out 0

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "krxsql shell: all cases pass"
