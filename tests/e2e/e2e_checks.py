"""The checks of the end-to-end scripts' Python parts (lib.sh puts this folder on PYTHONPATH).

    from e2e_checks import check, finish, runner
    run = runner(tool)              # run("validate", "a.toml") -> (exit code, stdout + stderr)
    check(code == 0, "what was wanted")
    finish()                        # prints every failed check; exit status 1 if there was one
"""
import os
import subprocess
import sys

failures = []


def check(cond, what):
    """Records WHAT as failed unless COND holds; the run goes on to the next check."""
    if not cond:
        failures.append(what)
    return cond


def runner(program, split=False):
    """A function running PROGRAM with the arguments it is given: it returns the exit code and
    the output (stdout + stderr, or stdout and stderr apart when SPLIT). PROGRAM may be a folder:
    then the first argument names the program in it."""
    def run(*args):
        argv = [os.path.join(program, args[0]), *args[1:]] if os.path.isdir(program) else [program, *args]
        p = subprocess.run(argv, capture_output=True, text=True)
        return (p.returncode, p.stdout, p.stderr) if split else (p.returncode, p.stdout + p.stderr)
    return run


def finish():
    """Prints the failed checks and ends the script: exit status 0 when every check held."""
    for f in failures:
        print("FAIL:", f)
    sys.exit(1 if failures else 0)
