#!/usr/bin/env python3
"""The documents stay true to the tree: fails, naming the page and the line,
when README.md or a page of docs/ names in backquotes a file that does not
exist or a name that no source of the project defines or mentions.

    scripts/check-docs.py ROOT
    scripts/check-docs.py --self-test

What a backquoted span is taken for:
- a path: a word holding "/" or ending in a known extension (".h", ".cpp",
  ".py", ...). It is looked for under ROOT and under ROOT/src (the pages write
  `archive/ArchiveReads.h` for src/archive/ArchiveReads.h); a word without "/"
  may be any file of the tree with that name. `<folder>` and the like stand
  for any name. A path under build/ is a product of the build: its last part
  must be named by the sources. Paths outside the tree (absolute, or through
  "..") are not checked.
- names: every C++-like name of the span (`LoadedRecordSave::run`,
  `VmxMode::Insert`, a CMake option, an environment variable, a test name)
  must appear as a whole word in a file under src/, tests/, bench/, scripts/,
  cmake/ or fuzz/, or in the top CMakeLists.txt, run.sh or test.sh. Placeholders
  (`<folder>`), numbers and texts in double quotes are not checked.
- a span of several words (a command line): its first word is a path or a
  name as above; the names of its options (`-DZUNDO_ONLY_FOLDERS=...`,
  `ZUNDO_TEST_TMP_ON_DISK=1`) are checked; other words holding a path are
  arguments (an output file) and not checked.
- a link between the pages, `[text](page.md#heading)`: the file must exist,
  and the heading on its page.
Fenced code blocks are commands to type, not checked.
"""
import fnmatch
import os
import re
import sys
import tempfile

SOURCE_PLACES = ('src', 'tests', 'bench', 'scripts', 'cmake', 'fuzz')
SOURCE_FILES_AT_ROOT = ('CMakeLists.txt', 'run.sh', 'test.sh')
PATH_EXTENSIONS = ('.h', '.hpp', '.cpp', '.cc', '.c', '.py', '.sh', '.txt', '.md', '.cmake', '.xsd',
                   '.xml', '.json', '.ui', '.qrc', '.in', '.cfg', '.conf')
SKIPPED_FOLDERS = {'.git', 'build', '__pycache__'}
MAX_SOURCE_BYTES = 4 * 1024 * 1024

SPAN_RE = re.compile(r'`([^`\n]+)`')
LINK_RE = re.compile(r'\]\(([^()\s]+)\)')
NAME_RE = re.compile(r'[A-Za-z_][A-Za-z0-9_]*')
PLACEHOLDER_RE = re.compile(r'<[^<>\s]*>')
QUOTED_RE = re.compile(r'"[^"]*"|\u00ab[^\u00bb]*\u00bb')
COMMAND_RE = re.compile(r'[a-z][a-z0-9_.+-]*')
OPTION_RE = re.compile(r'^-D([A-Za-z_][A-Za-z0-9_]*)(?:=|$)|^([A-Z_][A-Z0-9_]*)=')


def is_skipped_folder(name):
    return name in SKIPPED_FOLDERS or name.startswith('build-')


def tree_files(root):
    """Every file of the tree, relative to ROOT, build folders left out."""
    found = []
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = [s for s in subfolders if not is_skipped_folder(s)]
        for f in files:
            found.append(os.path.relpath(os.path.join(folder, f), root))
    return found


def source_words(root, leave_out):
    """The words the sources hold (code, comments and strings alike), and
    their whole text for the names that are not plain words."""
    paths = []
    for place in SOURCE_PLACES:
        top = os.path.join(root, place)
        for folder, subfolders, files in os.walk(top):
            subfolders[:] = [s for s in subfolders if not is_skipped_folder(s)]
            paths.extend(os.path.join(folder, f) for f in files)
    paths.extend(os.path.join(root, f) for f in SOURCE_FILES_AT_ROOT)
    words = set()
    texts = []
    for path in paths:
        if os.path.realpath(path) in leave_out or not os.path.isfile(path) or os.path.islink(path):
            continue
        if os.path.getsize(path) > MAX_SOURCE_BYTES:
            continue
        with open(path, 'rb') as f:
            data = f.read()
        if b'\0' in data:
            continue
        text = data.decode('utf-8', errors='replace')
        words.update(NAME_RE.findall(text))
        texts.append(text)
    return words, '\n'.join(texts)


def pages(root):
    found = []
    if os.path.isfile(os.path.join(root, 'README.md')):
        found.append('README.md')
    docs = os.path.join(root, 'docs')
    if os.path.isdir(docs):
        for folder, subfolders, files in os.walk(docs):
            subfolders.sort()
            for f in sorted(files):
                if f.endswith('.md'):
                    found.append(os.path.relpath(os.path.join(folder, f), root))
    return found


def spans(text):
    """(line number, span) for every backquoted span outside fenced blocks."""
    fenced = False
    for number, line in enumerate(text.split('\n'), 1):
        if line.lstrip().startswith('```'):
            fenced = not fenced
            continue
        if fenced:
            continue
        for m in SPAN_RE.finditer(line):
            yield number, m.group(1)


def looks_like_path(word):
    if '://' in word or '::' in word:
        return False
    bare = PLACEHOLDER_RE.sub('x', word).rstrip('.,;:)')
    return '/' in bare or bare.lower().endswith(PATH_EXTENSIONS)


class Tree:
    def __init__(self, root, leave_out=()):
        self.root = root
        self.files = tree_files(root)
        self.folders = set()
        for f in self.files:
            parts = f.split(os.sep)
            for k in range(1, len(parts)):
                self.folders.add('/'.join(parts[:k]))
        self.paths = set(f.replace(os.sep, '/') for f in self.files) | self.folders
        self.basenames = set(os.path.basename(f) for f in self.files)
        self.stems = set(os.path.splitext(b)[0] for b in self.basenames)
        self.words, self.text = source_words(root, set(os.path.realpath(p) for p in leave_out))

    def path_fault(self, word):
        path = word[2:] if word.startswith('./') else word
        path = path.rstrip('.,;:')
        if path.startswith('/') or path.startswith('~') or path.startswith('../') or '/../' in path:
            return None
        if path.startswith('build/'):
            last = PLACEHOLDER_RE.sub('', path.rstrip('/').split('/')[-1])
            if last and last not in self.text and last not in self.stems:
                return 'no source builds or names "%s"' % last
            return None
        pattern = PLACEHOLDER_RE.sub('*', path)
        if '/' not in pattern:
            if any(fnmatch.fnmatchcase(b, pattern) for b in self.basenames):
                return None
            return 'no such file in the tree'
        pattern = pattern.rstrip('/')
        for candidate in (pattern, 'src/' + pattern):
            if '*' in candidate:
                if any(fnmatch.fnmatchcase(p, candidate) for p in self.paths):
                    return None
            elif candidate in self.paths:
                return None
        return 'no such file or folder'

    def name_faults(self, text):
        faults = []
        for word in NAME_RE.findall(text):
            if word not in self.words:
                faults.append('no source under src/, tests/, bench/, scripts/ names "%s"' % word)
        return faults

    def span_faults(self, span):
        span = QUOTED_RE.sub(' ', span)
        words = span.split()
        faults = []
        command = len(words) > 1 and (looks_like_path(words[0]) or COMMAND_RE.fullmatch(words[0]))
        for k, word in enumerate(words):
            if looks_like_path(word):
                if k == 0:
                    fault = self.path_fault(word)
                    if fault:
                        faults.append(fault)
                continue
            option = OPTION_RE.match(word)
            if option:
                faults.extend(self.name_faults(option.group(1) or option.group(2)))
                continue
            if word.startswith('-') or (command and (k > 0 or COMMAND_RE.fullmatch(word) and '_' not in word)):
                # The arguments of a command line, and a command of the
                # system (`taskset`, `cmake`), are not the project's names.
                continue
            # A placeholder joined to a name (`<folder>_italian`) leaves its
            # literal parts to be named by the sources.
            pieces = PLACEHOLDER_RE.split(word)
            if len(pieces) > 1:
                for piece in pieces:
                    if NAME_RE.fullmatch(piece.strip('_')) and piece not in self.text:
                        faults.append('no source under src/, tests/, bench/, scripts/ names "%s"' % piece)
                continue
            faults.extend(self.name_faults(word))
        return faults


def heading_anchor(heading):
    """The anchor a Markdown renderer gives a heading: lower case, words
    joined by "-", punctuation dropped."""
    return re.sub(r'[^\w\- ]', '', heading.strip().lower()).replace(' ', '-')


def page_anchors(text):
    anchors = set()
    fenced = False
    for line in text.split('\n'):
        if line.lstrip().startswith('```'):
            fenced = not fenced
        elif not fenced and line.startswith('#'):
            anchors.add(heading_anchor(line.lstrip('#')))
    return anchors


def link_faults(root, page, texts):
    """Links between the pages: (line, target, fault) for a link to a file
    that does not exist or to a heading its page does not have."""
    faults = []
    for number, line in enumerate(texts[page].split('\n'), 1):
        for m in LINK_RE.finditer(line):
            target = m.group(1)
            if '://' in target or target.startswith('mailto:'):
                continue
            name, _, anchor = target.partition('#')
            linked = os.path.normpath(os.path.join(os.path.dirname(page), name)) if name else page
            if name and not os.path.exists(os.path.join(root, linked)):
                faults.append((number, target, 'no such file'))
            elif anchor and linked in texts and anchor not in page_anchors(texts[linked]):
                faults.append((number, target, 'no heading "%s" on %s' % (anchor, linked)))
    return faults


def check(root, leave_out=()):
    tree = Tree(root, leave_out)
    faults = []
    texts = {}
    for page in pages(root):
        with open(os.path.join(root, page), encoding='utf-8', errors='replace') as f:
            texts[page] = f.read()
    for page, text in texts.items():
        for number, span in spans(text):
            for fault in tree.span_faults(span):
                faults.append('%s:%d: `%s`: %s' % (page, number, span, fault))
        for number, target, fault in link_faults(root, page, texts):
            faults.append('%s:%d: (%s): %s' % (page, number, target, fault))
    return sorted(faults, key=fault_place)


def fault_place(fault):
    page, number = fault.split(':', 2)[:2]
    return page, int(number)


def write(root, relative, text):
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def self_test():
    """A small tree whose pages are true, then each wrong name planted in a
    page: the check must pass on the first and name the page and the line of
    each planted fault."""
    sources = {
        'src/archive/LoadedRecordRewrite.h': 'class LoadedRecordSave { void run(); };\n',
        'src/common/Dates.h': 'bool IsStorableDate(int day); // kept by VmxMode::Insert\n',
        'tests/print_server.h': 'struct PrintServer {};\n',
        'tests/CMakeLists.txt': 'add_test(NAME walls COMMAND x)\nadd_test(NAME ${folder}_italian COMMAND y)\n',
        'bench/CMakeLists.txt': 'add_executable(isam_bench isam_bench.cpp)\n',
        'CMakeLists.txt': 'option(ZUNDO_ONLY_FOLDERS "x")\n',
        'scripts/screenshot.sh': 'echo\n',
    }
    true_page = '\n'.join([
        '# Page',
        '',
        '## The save of a record',
        'Links: [the save](#the-save-of-a-record), [readme](../README.md), [same](page.md#page).',
        'The save: `LoadedRecordSave::run` in `archive/LoadedRecordRewrite.h`, `IsStorableDate(day)`.',
        'The test `walls`, the tests `<folder>_italian`, `VmxMode::Insert`, `src/<folder>/`.',
        'The server of the tests: `tests/print_server.h`; the benchmark `build/bench/isam_bench`.',
        'Build some folders: `cmake -S . -B build-x -DZUNDO_ONLY_FOLDERS="isam;common"`.',
        'A picture: `scripts/screenshot.sh out.png`; a scratch folder in `/dev/shm`; `taskset -c 0,1`.',
        'A benchmark run: `isam_bench walk`; a tool beside the project: `../shared/tools/busy.sh`.',
        'Italian texts are not checked: "Il codice IVA «W1» NonEsiste".',
        '```',
        '`NotChecked` ./nowhere.sh',
        '```',
        '',
    ])
    planted = [
        ('`tests/print/print_server.h`', 'no such file or folder'),
        ('`LoadedRecordSave::runAgain`', 'names "runAgain"'),
        ('`FirstGhostDeleted`', 'names "FirstGhostDeleted"'),
        ('`cmake -DZUNDO_NO_SUCH_OPTION=ON`', 'names "ZUNDO_NO_SUCH_OPTION"'),
        ('`build/bench/ghost_bench`', 'no source builds or names "ghost_bench"'),
        ('`missing_fixture.h`', 'no such file in the tree'),
        ('`scripts/gone.sh --flag`', 'no such file or folder'),
        ('`ghost_bench walk`', 'names "ghost_bench"'),
        ('`data/`', 'no such file or folder'),
        ('[the page](gone.md)', 'no such file'),
        ('[the page](page.md#no-such-heading)', 'no heading "no-such-heading" on docs/page.md'),
    ]
    failures = []
    with tempfile.TemporaryDirectory() as root:
        for relative, text in sources.items():
            write(root, relative, text)
        write(root, 'README.md', '# Readme\n\nSee `docs/page.md`.\n')
        write(root, 'docs/page.md', true_page)
        faults = check(root)
        if faults:
            failures.append('true pages refused:\n  ' + '\n  '.join(faults))
        for span, expected in planted:
            write(root, 'docs/page.md', true_page + 'Line with ' + span + ' planted.\n')
            faults = check(root)
            line = true_page.count('\n') + 1
            shown = span if span.startswith('`') else '(%s)' % span[span.index('](') + 2:-1]
            wanted = 'docs/page.md:%d: %s: ' % (line, shown)
            if len(faults) != 1 or not faults[0].startswith(wanted) or expected not in faults[0]:
                failures.append('%s: expected one fault "%s...%s", got %s' % (span, wanted, expected, faults))
        write(root, 'docs/page.md', true_page)
        write(root, 'README.md', '# Readme\n\nFirst line.\nThe header `common/Gone.h`.\n')
        faults = check(root)
        if faults != ['README.md:4: `common/Gone.h`: no such file or folder']:
            failures.append('README fault not named by its line: %s' % faults)
    for failure in failures:
        print('FAIL', failure)
    print('self-test: %s' % ('failed' if failures else 'passed'))
    return 1 if failures else 0


def main(argv):
    if argv[1:] == ['--self-test']:
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    root = os.path.abspath(argv[1])
    faults = check(root, leave_out=[os.path.abspath(__file__)])
    for fault in faults:
        print(fault)
    if faults:
        print('%d names in the documents do not match the tree' % len(faults))
        return 1
    print('every file and name the documents name is in the tree')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
