#!/usr/bin/env python3
"""Files touched by name: every call in src/ that opens, makes, renames,
copies or removes a file or a folder by its path (QFile, QSaveFile, QDir's
removes and makes, std::ofstream/ifstream/fstream, std::filesystem, fopen,
open, rename, unlink, mkdir, zip_open, zip_source_file*, QImage and QPixmap
from a path, QImageReader, a picture's load) stands in
scripts/file-call-sites.txt with the reason it may go around the door
(isam/file_door.h): a file outside the data folder the operator chose, a
file the program makes new in a folder of its own, a reading the door's own
checks already made safe... Fails naming file:line for a call the list does
not hold, and the line of the list for an entry whose calls are gone.

    scripts/check-file-calls.py SRC_DIR LIST_FILE
    scripts/check-file-calls.py --self-test

A site is known by its file and the call's name; "xN" after the name when
the file makes N such calls. The door itself (src/isam/file_door.cpp) is
the one file exempt.

List lines:   <file> <call> [xN] -- <reason>
"""
import os
import re
import sys
from collections import defaultdict

import source_checks

EXEMPT = {'src/isam/file_door.cpp', 'src/isam/file_door.h'}

# (call name, pattern) over the text with comments, texts and preprocessor
# lines blanked. Each pattern's match start gives the line.
CALLS = [
    ('QFile', re.compile(r'\bQFile\b\s*(?:\w+\s*)?[({]|\bQFile\s+\w+\s*;|\bnew\s+QFile\b|'
                         r'\bQFile::(?:remove|rename|copy|link|resize|setPermissions|moveToTrash)\b')),
    ('QSaveFile', re.compile(r'\bQSaveFile\b')),
    ('QDir::remove', re.compile(r'\.\s*(?:removeRecursively|rmdir|rmpath)\s*\(|\bQDir\b[^;]*?\.\s*(?:remove|rename)\s*\(')),
    ('QDir::mkpath', re.compile(r'\.\s*(?:mkpath|mkdir)\s*\(')),
    ('std::fstream', re.compile(r'\b(?:std::)?(?:o|i)?fstream\b')),
    ('std::filesystem', re.compile(r'\b(?:std::filesystem|fs)::(?:copy_file|copy|remove_all|remove|rename|'
                                   r'create_directories|create_directory|create_symlink|create_hard_link|'
                                   r'resize_file|permissions)\b')),
    ('fopen', re.compile(r'\b(?:std::)?fopen\s*\(')),
    # A member open() without arguments is no file's.
    ('open', re.compile(r'(?<![\w.>])(?:::)?open\s*\(\s*(?!\))')),
    ('openat', re.compile(r'\b(?:::)?openat\s*\(')),
    ('rename', re.compile(r'(?<![\w.>])(?:std::|::)?rename(?:at)?\s*\(\s*(?!\))')),
    ('unlink', re.compile(r'(?<![\w.>])(?:::)?unlink(?:at)?\s*\(')),
    ('mkdir', re.compile(r'(?<![\w.>])(?:::)?(?:mkdir|mkdirat|rmdir)\s*\(')),
    ('zip_open', re.compile(r'\bzip_open\s*\(')),
    ('zip_source_file', re.compile(r'\bzip_source_file\w*\s*\(')),
    ('QImageReader', re.compile(r'\bQImageReader\b')),
    # One argument that is no size: a path, or another picture (listed).
    ('QImage', re.compile(r'\bQImage\s*(?:\w+\s*)?\(\s*(?!\d|size\b|\)|[\w.>-]+\s*,|const\b|[\w:<>]+\s*[&*]*\s+\w+\s*[,)=])')),
    ('QPixmap', re.compile(r'\bQPixmap\s*(?:\w+\s*)?\(\s*(?!\d|size\b|\)|[\w.>-]+\s*,|const\b|[\w:<>]+\s*[&*]*\s+\w+\s*[,)=])')),
    # A picture's load from a path (an atomic's load() takes none).
    ('load', re.compile(r'\.\s*load\s*\(\s*(?!\)|std::memory_order)')),
]

STRIP_RE = re.compile(r'''
    (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^()\\\s]{0,16})\((?:.|\n)*?\)(?P=delim)")
  | (?P<str>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<chr>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*')
''', re.S | re.X)


def blank(text):
    """The text with comments, texts and preprocessor lines turned into
    blanks, its line ends kept."""
    def keep_lines(m):
        s = m.group(0)
        if m.group('str') or m.group('chr') or m.group('raw'):
            return '""' + '\n' * s.count('\n')
        return ' ' + '\n' * s.count('\n')
    text = STRIP_RE.sub(keep_lines, text)
    lines = text.split('\n')
    return '\n'.join('' if directive else line
                     for line, directive in zip(lines, source_checks.directive_lines(text)))


def calls_in(text):
    """(line, call) of every call by path in the text."""
    plain = blank(text)
    found = []
    for name, pattern in CALLS:
        for m in pattern.finditer(plain):
            found.append((plain.count('\n', 0, m.start()) + 1, name))
    return sorted(found)


def scan(src_dir):
    """{(file, call): [lines]} for every source under src_dir, files named
    from the tree's top ("src/...")."""
    top = os.path.dirname(os.path.abspath(src_dir))
    sites = defaultdict(list)
    for rel, text in source_checks.sources(src_dir, top):
        if rel in EXEMPT:
            continue
        for line, call in calls_in(text):
            sites[(rel, call)].append(line)
    return sites


LINE_RE = re.compile(r'^(?P<file>\S+)\s+(?P<call>\S+)(?:\s+x(?P<n>\d+))?\s+--\s+(?P<reason>\S.*)$')


def read_list(path):
    """({(file, call): (count, list line)}, [faults])."""
    entries, faults = {}, []
    with open(path, encoding='utf-8') as fh:
        for number, line in enumerate(fh, 1):
            line = line.rstrip('\n')
            if not line.strip() or line.lstrip().startswith('#'):
                continue
            m = LINE_RE.match(line)
            if not m:
                faults.append(f'{path}:{number}: not "<file> <call> [xN] -- <reason>"')
                continue
            key = (m.group('file'), m.group('call'))
            if key in entries:
                faults.append(f'{path}:{number}: {key[0]} {key[1]} listed twice')
                continue
            entries[key] = (int(m.group('n') or 1), number)
    return entries, faults


def check(src_dir, list_path):
    sites = scan(src_dir)
    entries, faults = read_list(list_path)
    for (file, call), lines in sorted(sites.items()):
        entry = entries.get((file, call))
        if entry is None:
            for line in lines:
                faults.append(f'{file}:{line}: {call} by path, not in {os.path.basename(list_path)} '
                              f'(go through the door, isam/file_door.h, or list it with its reason)')
        elif entry[0] != len(lines):
            faults.append(f'{list_path}:{entry[1]}: {file} {call} lists {entry[0]} call(s), the file makes '
                          f'{len(lines)} (lines {", ".join(map(str, lines))})')
    for (file, call), (count, number) in sorted(entries.items(), key=lambda e: e[1][1]):
        if (file, call) not in sites:
            faults.append(f'{list_path}:{number}: {file} {call}: no such call any more')
    return faults


def self_test():
    import tempfile
    with tempfile.TemporaryDirectory() as top:
        src = os.path.join(top, 'src')
        os.makedirs(os.path.join(src, 'admin'))
        os.makedirs(os.path.join(src, 'isam'))

        def write(rel, text):
            with open(os.path.join(top, rel), 'w', encoding='utf-8') as fh:
                fh.write(text)
        write('src/admin/Listed.cpp', '''
#include <fstream>  // std::ofstream in a directive does not count
void Save(const QString& path) {
    QFile f(path);                        // listed
    const bool there = QFileInfo(path).isFile();  // a look, no opening
    std::ofstream o(name);                // listed twice
    std::ofstream p(other);
    // QSaveFile s(path); in a comment does not count
    const char* t = "QDir().mkpath(x)";   // nor in a text
}
''')
        write('src/admin/Planted.cpp', '''
void Plant(const QString& p) {
    QDir().mkpath(p);
    ::rename(a, b);
    zip_source_file_create(z, n, 0, -1);
    QPixmap picture(fileName);
    image.load(path);
    list.remove(3);
    fs::remove_all(p);
    const int fd = ::open(p, O_RDONLY);
    file.open(QIODevice::ReadOnly);
    open();
    if (done.load()) return;
}
''')
        write('src/isam/file_door.cpp', 'int f() { return ::openat(1, "x", 0); }\n')
        listing = os.path.join(top, 'list.txt')
        write('list.txt', '''# comment
src/admin/Listed.cpp QFile -- a file the operator chose
src/admin/Listed.cpp std::fstream x2 -- written new in a folder of its own
src/admin/Gone.cpp fopen -- a call that is gone
src/admin/Listed.cpp QSaveFile
''')
        faults = check(src, listing)
        wanted = [
            'src/admin/Planted.cpp:3: QDir::mkpath',
            'src/admin/Planted.cpp:4: rename',
            'src/admin/Planted.cpp:5: zip_source_file',
            'src/admin/Planted.cpp:6: QPixmap',
            'src/admin/Planted.cpp:7: load',
            'src/admin/Planted.cpp:9: std::filesystem',
            'src/admin/Planted.cpp:10: open',
            'list.txt:4: src/admin/Gone.cpp fopen: no such call any more',
            'list.txt:5: not "<file> <call> [xN] -- <reason>"',
        ]
        ok = True
        for w in wanted:
            if not any(w in f for f in faults):
                print(f'self-test: wanted a fault "{w}", got:\n  ' + '\n  '.join(faults))
                ok = False
        unwanted = ['Listed.cpp:', 'src/isam/file_door.cpp:', 'Planted.cpp:8', 'Planted.cpp:11']
        for u in unwanted:
            if any(u in f for f in faults):
                print(f'self-test: no fault wanted for "{u}", got:\n  ' + '\n  '.join(faults))
                ok = False
        # A count that no longer matches is named.
        write('list.txt', 'src/admin/Listed.cpp QFile -- x\nsrc/admin/Listed.cpp std::fstream -- y\n')
        os.remove(os.path.join(src, 'admin', 'Planted.cpp'))
        faults = check(src, listing)
        if faults != [f'{listing}:2: src/admin/Listed.cpp std::fstream lists 1 call(s), the file makes 2 (lines 6, 7)']:
            print('self-test: the count of a file\'s calls, got:\n  ' + '\n  '.join(faults))
            ok = False
    print('self-test passed' if ok else 'self-test FAILED')
    return 0 if ok else 1


def tell(faults):
    for f in faults:
        print(f)
    print(f'{len(faults)} fault(s)')


def main(argv):
    return source_checks.main(argv, __doc__, 2, check, self_test, tell,
                              'every call by path is listed with its reason')


if __name__ == '__main__':
    sys.exit(main(sys.argv))
