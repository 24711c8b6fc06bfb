# Shell helper for the browser tests: the results their pages show. Sourced after
# server_process.sh, with the server started; sets FIRST, SECOND and THIRD.

# seed_results UPLOAD_BINARY: results at 1.00, 0.93 and 0.40 of the first's scores (the third
# with another processor, its name full of markup), and five more of the first's processor, so
# that its page has a distribution to show.
seed_results() {
    read -r FIRST _ < <("$1" "$SERVER_HOST" 0 1234 "Test Processor 3000")
    read -r SECOND _ < <("$1" "$SERVER_HOST" 0 1148 "Test Processor 3000")
    read -r THIRD _ < <("$1" "$SERVER_HOST" 0 494 "<b>Other</b> CPU & Co")
    local score
    for score in 900 1010 1050 1400 1620; do
        "$1" "$SERVER_HOST" 0 "$score" "Test Processor 3000" >/dev/null
    done
}
