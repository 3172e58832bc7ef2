#!/usr/bin/env python3
"""Record locks through one set: outside the engine (src/isam/) the engine's
lock calls (VmxLock, VmxLockWait, VmxLockArchive, VmxLockArchiveWait,
VmxUnlock, VmxUnlockArchive) are named only by src/archive/LockSet.cpp, and
by the few files ALLOWED lists with the calls they may make and why. Fails
naming file:line and the call of any other use: a call, its address taken, a
name given to it, a macro that makes one.

    scripts/check-locks.py SRC_DIR
    scripts/check-locks.py --self-test

Every lock an operation takes goes into its one LockSet (archive/LockSet.h),
so that the locks are taken in the one order and a back-off lets go of all of
them; a lock taken by hand would stay held through the back-off.
"""
import importlib.util
import os
import re
import sys

import source_checks

LOCKERS = ('VmxLock', 'VmxLockWait', 'VmxLockArchive', 'VmxLockArchiveWait', 'VmxUnlock', 'VmxUnlockArchive')
ENGINE = 'src/isam/'
ALLOWED = {
    'src/archive/LockSet.cpp': (set(LOCKERS), 'the set itself'),
    'src/documents/DocumentRevisionLock.cpp': (
        {'VmxLock', 'VmxUnlock'},
        'a revision\'s hold: tried once, never waited for, held while the operator works'),
}


def _tokens():
    """The tokenizer of the whole-record write check, written once there."""
    here = os.path.dirname(os.path.abspath(__file__))
    spec = importlib.util.spec_from_file_location('check_rewrites', os.path.join(here, 'check-rewrites.py'))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.tokens


def check(root, src):
    tokens = _tokens()
    faults = []
    for rel, text in source_checks.sources(src, root):
        if rel.startswith(ENGINE):
            continue
        allowed = ALLOWED.get(rel, (set(), ''))[0]
        found = [(line, value) for kind, value, line in tokens(text)
                 if kind == 'id' and value in LOCKERS and value not in allowed]
        found += [(line, value) for line, value in in_directives(text) if value not in allowed]
        faults += [f'{rel}:{line}: {value} outside LockSet' for line, value in sorted(found)]
    return faults


LOCKER_RE = re.compile(r'\b(' + '|'.join(LOCKERS) + r')\b')


def in_directives(text):
    """(line, name) of the lock calls a preprocessor line names (a macro that
    would hide a call), the tokenizer leaving those lines out."""
    out = []
    lines = text.split('\n')
    for number, (line, directive) in enumerate(zip(lines, source_checks.directive_lines(text)), 1):
        if directive:
            out += [(number, m.group(1)) for m in LOCKER_RE.finditer(line.split('//')[0])]
    return out


def self_test():
    import tempfile
    failures = 0
    with tempfile.TemporaryDirectory() as root:
        files = {
            'src/bank/A.cpp': '// VmxLockWait(h, "k") in a comment\n'
                              'void A() { const char* t = "VmxLock(h)"; LockSet s; s.take(); }\n'
                              'void B() { VmxLockWait(h, "k");\n'
                              '  auto f = &VmxUnlock; }\n',
            'src/bank/B.h': '#define TAKE(h) VmxLockArchiveWait(h)\nusing Taker = decltype(VmxLockArchive);\n',
            'src/archive/LockSet.cpp': 'void T() { VmxLockWait(h, k); VmxUnlockArchive(h); }\n',
            'src/documents/DocumentRevisionLock.cpp': 'void R() { VmxLock(h, k); VmxUnlock(h, k);\n'
                                                      '  VmxLockWait(h, k); }\n',
            'src/isam/vmx.cpp': 'VmxStatus VmxLockWait(VmxHandle h, const std::string& k) { return VmxLock(h, k); }\n',
        }
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'w') as f:
                f.write(text)
        got = check(root, os.path.join(root, 'src'))
        wanted = ['src/bank/A.cpp:3: VmxLockWait outside LockSet',
                  'src/bank/A.cpp:4: VmxUnlock outside LockSet',
                  'src/bank/B.h:1: VmxLockArchiveWait outside LockSet',
                  'src/bank/B.h:2: VmxLockArchive outside LockSet',
                  'src/documents/DocumentRevisionLock.cpp:2: VmxLockWait outside LockSet']
        if got != wanted:
            failures += 1
            print('the check against a tree:\n  got\n    ' + '\n    '.join(got) + '\n  wanted\n    ' +
                  '\n    '.join(wanted))
    if failures:
        print('The lock check misses a planted case')
        return 1
    print('The lock check finds every case')
    return 0


def tell(faults):
    print('Engine lock calls outside LockSet (archive/LockSet.h):')
    for fault in faults:
        print('  ' + fault)
    print('Add the lock to the operation\'s LockSet; a lock that cannot be in one goes in ALLOWED of '
          'scripts/check-locks.py with its reason.')


def check_tree(src):
    src = os.path.abspath(src)
    return check(os.path.dirname(src), src)


def main(argv):
    return source_checks.main(argv, __doc__, 1, check_tree, self_test, tell,
                              'Every lock outside the engine is taken through LockSet')


if __name__ == '__main__':
    sys.exit(main(sys.argv))
