"""What the checks over the sources' text use (scripts/check-locks.py): the
sources of a tree in a fixed order, which lines of a text belong to a
preprocessor directive, and the run of a check from the command line."""
import os

SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.cxx')


def sources(src_dir, top):
    """(rel, text) of every source under src_dir, folders and files in name
    order, `rel` named from `top` with "/" ("src/admin/Backup.cpp")."""
    for root, dirs, files in os.walk(src_dir):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(root, name)
            with open(path, encoding='utf-8', errors='replace') as fh:
                yield os.path.relpath(path, top).replace(os.sep, '/'), fh.read()


def directive_lines(text):
    """One flag per line of `text`: whether the line belongs to a
    preprocessor directive (a line after one ending with "\\" too)."""
    flags, continued = [], False
    for line in text.split('\n'):
        directive = continued or line.lstrip().startswith('#')
        continued = directive and line.endswith('\\')
        flags.append(directive)
    return flags


def main(argv, usage, arguments, check, self_test, tell_faults, all_clear):
    """The command line of a check: "--self-test" runs `self_test`; else
    `arguments` arguments go to `check`, whose faults `tell_faults` prints
    (exit 1), or `all_clear` is printed (exit 0). Any other line prints
    `usage` (exit 2)."""
    if argv[1:] == ['--self-test']:
        return self_test()
    if len(argv) != arguments + 1:
        print(usage)
        return 2
    faults = check(*argv[1:])
    if faults:
        tell_faults(faults)
        return 1
    print(all_clear)
    return 0
