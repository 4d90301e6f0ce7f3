# Sourced: the sanitizers' settings for runs of the checked build.
# Any report fails the run: an error ends the program with a non-zero status
# (a test that runs into one fails), and so does a leak at exit. Known
# third-party noise only is suppressed, in scripts/sanitize-suppressions/.
_qb_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export ASAN_OPTIONS="abort_on_error=0:halt_on_error=1:detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$_qb_root/scripts/sanitize-suppressions/ubsan.supp"
export LSAN_OPTIONS="suppressions=$_qb_root/scripts/sanitize-suppressions/lsan.supp:print_suppressions=0"
export ASAN_SYMBOLIZER_PATH=${ASAN_SYMBOLIZER_PATH:-$(command -v llvm-symbolizer-14 || command -v llvm-symbolizer || true)}
unset _qb_root
