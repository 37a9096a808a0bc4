# The checks of a test script, sourced by it: ok, bad, check and check_eq
# count them and print "ok - ..." / "FAIL - ..."; fatal stops at a failed
# precondition through the script's own finish, which ends with report.
failures=0
checks=0

ok() { checks=$((checks + 1)); echo "ok   - $1"; }
bad() {
    checks=$((checks + 1))
    failures=$((failures + 1))
    echo "FAIL - $1"
    shift
    [ $# -gt 0 ] && printf '       %s\n' "$@"
    return 0
}
# check DESCRIPTION COMMAND...: passes when COMMAND succeeds.
check() {
    local what=$1
    shift
    if "$@"; then ok "$what"; else bad "$what" "not true: $*"; fi
}
# check_eq DESCRIPTION EXPECTED ACTUAL
check_eq() {
    if [ "$2" = "$3" ]; then ok "$1"; else bad "$1" "expected: $2" "actual:   $3"; fi
}
# check_none DESCRIPTION COMMAND...: passes when COMMAND, an observer,
# succeeds and prints nothing. An observer that fails (a probe that did not
# start, say) fails the check: empty output is no proof of absence then.
check_none() {
    local what=$1 out rc
    shift
    out=$("$@")
    rc=$?
    if [ "$rc" -ne 0 ]; then
        bad "$what" "the observer failed (exit $rc): $*"
    elif [ -n "$out" ]; then
        bad "$what" "found:" "$out"
    else
        ok "$what"
    fi
}
# A failed precondition: the remaining checks would mean nothing.
fatal() {
    bad "$@"
    finish
}
# report [TEXT]: prints the count (and TEXT) and exits with 0 only when
# every check passed.
report() {
    echo "$((checks - failures)) of $checks checks passed${1:-}"
    [ "$failures" -eq 0 ] && [ "$checks" -gt 0 ]
    exit $?
}
