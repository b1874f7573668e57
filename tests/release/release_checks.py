"""The way both release checks run and report: check_pe.py and check_package.py."""


def RunChecks(checks, run, fatal=None):
    """Runs the (title, check) pairs in order; run(check) gives the check's list of problems.
    Prints "ok  : title" or "FAIL: title" for each, and each problem below it. A failed check
    that fatal names (check: note) ends the run with that note, since the checks after it need
    what it found missing. Returns the exit status: 1 when any check failed, else 0."""
    fatal = fatal or {}
    failed = False
    for title, check in checks:
        problems = run(check)
        print(f"{'ok  ' if not problems else 'FAIL'}: {title}")
        for problem in problems:
            print(f"      {problem}")
        failed = failed or bool(problems)
        if problems and check in fatal:
            print(f"      {fatal[check]}")
            break
    return 1 if failed else 0
