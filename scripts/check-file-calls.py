#!/usr/bin/env python3
"""Files named by a call: every call in src/ that names a file or a folder
stands in scripts/file-call-sites.txt with the reason it may go around the
door (isam/file_door.h): a file outside the data folder the operator chose,
a file the program makes new in a folder of its own, a reading the door's
own checks already made safe...

    scripts/check-file-calls.py SRC_DIR LIST_FILE
    scripts/check-file-calls.py --print-sites SRC_DIR [LIST_FILE]
    scripts/check-file-calls.py --self-test

The calls read, wherever they stand (a macro's body included):
- the C and POSIX calls that take a path (open, openat, fopen, creat,
  remove, std::remove with one argument, unlink, rename, mkdir, rmdir,
  truncate, link, symlink, chmod, chown, stat, lstat, access, opendir,
  realpath, mkstemp, mkdtemp, dlopen, readlink, mkfifo... and their *at
  forms), std::filesystem's calls (under another namespace name too, and
  unqualified where the file uses its namespace), std::ifstream / ofstream
  / fstream;
- Qt's file classes: QFile, QSaveFile, QTemporaryFile, QTemporaryDir,
  QLockFile, QFileInfo, QDir, QSettings, QLibrary, QPluginLoader,
  QImageReader, QImageWriter, QStorageInfo, QDirIterator,
  QFileSystemWatcher, QPdfWriter, QTextDocumentWriter, QMovie: each made
  (a variable, a temporary, new, std::make_unique / make_shared,
  QSharedPointer::create), each of
  their static calls, and each member called on a variable of theirs
  (declared in the function, as its parameter, or as a class member in the
  file or a header it includes; the class under another name given by
  "using", "typedef" or a macro too), except the members that only read
  or write an open file or work on the path's text (TYPES); a QImage,
  QPixmap or QIcon made from a path (not from a picture); a member called
  on the folder QDir::home(), temp(), root() or current() or a QFileInfo's
  dir() gives; the members only the file classes have (mkpath, mkdir, rmdir, rmpath, removeRecursively,
  entryList, entryInfoList, setPermissions, moveToTrash, symLinkTarget,
  canonicalPath, canonicalFilePath) on any object; any save(...) and
  load(...) with arguments (QImage::save, QPixmap::load,
  QTranslator::load...), setFileName, setOutputFileName, addFile,
  QUrl::fromLocalFile, QFontDatabase::addApplicationFont;
- SQLite's opens (sqlite3_open, sqlite3_open16, sqlite3_open_v2,
  sqlite3_load_extension, an ATTACH or VACUUM INTO in a text), libxml2's
  file calls (xml...File..., xml...Filename..., the schema parsers),
  libxlsxwriter's (workbook_new, workbook_new_opt, the image inserts),
  libzip's (zip_open, zip_source_file), CUPS' file calls;
- such a call's name taken without a call: a C call's address ("&unlink",
  "::unlink"), its bare name given or called in brackets ("= unlink;",
  "(unlink)(path)"), a library call's name anywhere (a macro's argument, a
  table of calls).
A declaration or definition of such a name (its arguments a parameter
list) is no call.

A site is known by its file, the function it stands in (the enclosing
function's name, "Class::name" inside a class, "#define NAME" inside a
macro, the variable's name for a lambda outside any function, "-" outside
any function; a lambda inside a function is that function's) and its own
text (the call's text with comments dropped and spaces evened out): a
call whose text changed, a new call, a call moved to another function,
fail naming file:line; a listed site that is gone fails naming its line
in the list, and the unlisted call that stands in its function now.

The list: site lines, then the reason that holds for the sites since the
previous reason, on lines that start with spaces and "--":

    src/admin/Backup.cpp Run `QFile::remove(part)` x2
    src/admin/Backup.cpp Run `zip_open(...)`
        -- the zip's work file, outside the data folder

"xN" when the function makes the same call N times. Lines starting with
"#" are comments. --print-sites prints the sites of SRC_DIR in this form,
keeping the reasons LIST_FILE gives for the sites that stand unchanged and
putting the others at the end without a reason (which the check refuses
until one is written), each after what the list held in its function and
why, and the lines of the list it could not read as comments. The door
itself (src/isam/file_door.cpp and .h) is the one place exempt.
"""
import os
import re
import sys
from collections import defaultdict

import source_checks

EXEMPT = {'src/isam/file_door.cpp', 'src/isam/file_door.h'}

# The C and POSIX calls that take a path (or a name beside a folder's
# descriptor).
POSIX = '''open open64 openat openat2 creat creat64 fopen fopen64 freopen remove unlink unlinkat
rename renameat renameat2 mkdir mkdirat rmdir truncate truncate64 link linkat symlink symlinkat
chmod fchmodat lchmod chown lchown fchownat stat stat64 lstat lstat64 fstatat fstatat64 statx
access faccessat euidaccess eaccess opendir scandir realpath canonicalize_file_name mkstemp
mkostemp mkstemps mkostemps mkdtemp mktemp tmpnam tempnam dlopen readlink readlinkat mkfifo
mkfifoat mknod mknodat utime utimes lutimes utimensat chdir chroot statvfs statfs nftw ftw glob
pathconf setxattr lsetxattr getxattr lgetxattr listxattr llistxattr removexattr lremovexattr
mount umount umount2 inotify_add_watch name_to_handle_at execv execve execvp execl execlp
posix_spawn posix_spawnp'''.split()

# The libraries' calls that take a file's name.
LIBRARY = '''sqlite3_open sqlite3_open16 sqlite3_open_v2 sqlite3_load_extension zip_open
zip_source_file zip_source_file_create workbook_new workbook_new_opt worksheet_insert_image
worksheet_insert_image_opt worksheet_set_background workbook_add_vba_project
workbook_add_signed_vba_project xmlSchemaNewParserCtxt xmlRelaxNGNewParserCtxt
xmlSchematronNewParserCtxt xmlLoadCatalog xmlLoadACatalog xmlLoadSGMLSuperCatalog
cupsPrintFile cupsPrintFiles ppdOpenFile'''.split()
# libxml2's, libxslt's and CUPS' other calls by file name (not the ...To
# forms, which take an output buffer).
LIBRARY_RE = r'(?:xml|html|xslt|exslt)\w*?(?:File|Filename)(?!To\b)\w*|cups\w*File\w*'

IO_PURE = set('''fileName errorString error unsetError isOpen close write read readAll readLine flush
pos seek atEnd handle bytesAvailable bytesToWrite getChar putChar peek canReadLine openMode
setTextModeEnabled isTextModeEnabled isSequential waitForReadyRead waitForBytesWritten skip
startTransaction commitTransaction rollbackTransaction isTransactionStarted readLineInto map unmap
size setObjectName objectName deleteLater setParent parent isReadable isWritable
setDirectWriteFallback directWriteFallback cancelWriting setAutoRemove autoRemove
fileTemplate'''.split())
PATH_PURE = set('''path filePath absolutePath absoluteFilePath relativeFilePath dirName fileName suffix
completeSuffix baseName completeBaseName isRelative isAbsolute isRoot setNameFilters nameFilters
setFilter filter setSorting sorting setPath makeAbsolute isValid errorString setAutoRemove
autoRemove'''.split())
STREAM_PURE = set('''is_open close good fail bad eof write read getline rdbuf seekg seekp tellg tellp
flush clear exceptions imbue gcount put get peek unget ignore rdstate setstate sync swap'''.split())
NAMING = {'setFileName', 'setFileNameAndVersion', 'setFileTemplate', 'addPath', 'addPaths',
          'removePath', 'removePaths', 'setRootPath', 'setPath', 'setFile'}

# For each class: ('pure', members that name no file: every other member
# called on a variable of the class is a site) or ('naming', the only
# members that are sites: the class named its file when it was made);
# whether a variable made with no arguments names a file; the static
# members that name none.
TYPES = {
    'QFile': (('pure', IO_PURE), False, {'encodeName', 'decodeName'}),
    'QSaveFile': (('pure', IO_PURE), False, set()),
    'QTemporaryFile': (('pure', IO_PURE), True, set()),
    'QTemporaryDir': (('pure', PATH_PURE), True, set()),
    'QLockFile': (('pure', {'setStaleLockTime', 'staleLockTime', 'isLocked', 'error'}), False, set()),
    'QFileInfo': (('pure', PATH_PURE), False, set()),
    'QDir': (('pure', PATH_PURE), False,
             set('''cleanPath toNativeSeparators fromNativeSeparators separator listSeparator
                 isRelativePath isAbsolutePath match homePath tempPath rootPath currentPath home temp
                 root current nameFiltersFromString searchPaths'''.split())),
    'QSettings': (('pure', set('''value setValue contains beginGroup endGroup beginReadArray
                   beginWriteArray endArray setArrayIndex childKeys childGroups allKeys group status
                   remove clear isWritable fileName format scope organizationName applicationName
                   setFallbacksEnabled fallbacksEnabled setAtomicSyncRequired
                   isAtomicSyncRequired'''.split())), False, {'setDefaultFormat', 'defaultFormat'}),
    'QLibrary': (('pure', {'errorString', 'isLoaded', 'fileName', 'setLoadHints', 'loadHints'}),
                 False, {'isLibrary'}),
    'QPluginLoader': (('pure', {'errorString', 'isLoaded', 'fileName', 'setLoadHints', 'loadHints'}),
                      False, {'staticInstances', 'staticPlugins'}),
    'QImageReader': (('naming', NAMING), False,
                     {'supportedImageFormats', 'supportedMimeTypes', 'allocationLimit',
                      'setAllocationLimit', 'imageFormatsForMimeType'}),
    'QImageWriter': (('naming', NAMING), False,
                     {'supportedImageFormats', 'supportedMimeTypes', 'imageFormatsForMimeType'}),
    'QStorageInfo': (('naming', NAMING), False, {'mountedVolumes', 'root'}),
    'QDirIterator': (('naming', NAMING), False, set()),
    'QFileSystemWatcher': (('naming', NAMING), False, set()),
    'QPdfWriter': (('naming', NAMING), False, set()),
    'QTextDocumentWriter': (('naming', NAMING), False, {'supportedDocumentFormats'}),
    'QMovie': (('naming', NAMING), False, {'supportedFormats'}),
}
STREAMS = ['std::ifstream', 'std::ofstream', 'std::fstream', 'std::basic_ifstream', 'std::basic_ofstream',
           'std::basic_fstream', 'std::filebuf', 'std::basic_filebuf']
for _stream in STREAMS:
    TYPES[_stream] = (('pure', STREAM_PURE), False, set())

# std::filesystem's names that touch no file.
FS_PURE = set('''path u8path perms perm_options file_type copy_options directory_options file_time_type
filesystem_error directory_entry file_status space_info temp_directory_path absolute relative proximate
lexically_normal hash_value swap begin end'''.split())

CONTROL = set('''if for while switch catch return sizeof decltype alignof alignas defined noexcept
static_assert __attribute__ __declspec requires throw new delete case do else constexpr consteval'''.split())

STRIP_RE = re.compile(r'''
    (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^()\\\s]{0,16})\((?:.|\n)*?\)(?P=delim)")
  | (?P<str>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<chr>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*')
''', re.S | re.X)

OPEN = {'(': ')', '[': ']', '{': '}'}
CLOSE = {')': '(', ']': '[', '}': '{'}


def _spaces(s):
    return re.sub(r'[^\n]', ' ', s)


class Source:
    """One file's text in three forms of the same length (a position means
    the same place in each): `code` with comments blanked, `masked` with the
    texts' contents blanked too and the preprocessor's own lines blanked
    (a macro's body kept), `plain` with every preprocessor line blanked (for
    the braces)."""

    def __init__(self, text):
        self.text = text
        code, masked, self.strings = [], [], []
        last = 0
        for m in STRIP_RE.finditer(text):
            code.append(text[last:m.start()])
            masked.append(text[last:m.start()])
            s = m.group(0)
            if m.group('comment'):
                code.append(_spaces(s))
                masked.append(_spaces(s))
            else:
                start = sum(map(len, code))
                code.append(s)
                q = s.index('"') if m.group('str') or m.group('raw') else s.index("'")
                masked.append(s[:q + 1] + _spaces(s[q + 1:-1]) + s[-1])
                self.strings.append((start, start + len(s)))
            last = m.end()
        code.append(text[last:])
        masked.append(text[last:])
        self.code = ''.join(code)
        masked = ''.join(masked)
        plain = list(masked)
        masked = list(masked)
        self.macros = []  # (start, end, name)
        lines = self.code.split('\n')
        flags = source_checks.directive_lines(self.code)
        offset, i = 0, 0
        starts = []
        for line in lines:
            starts.append(offset)
            offset += len(line) + 1
        while i < len(lines):
            if not flags[i]:
                i += 1
                continue
            j = i
            while j + 1 < len(lines) and flags[j + 1] and lines[j].endswith('\\'):
                j += 1
            start, end = starts[i], starts[j] + len(lines[j])
            for k in range(start, end):
                if plain[k] != '\n':
                    plain[k] = ' '
            head = re.match(r'\s*#\s*define\s+(\w+)(\([^)]*\))?', self.code[start:end])
            keep_from = start + head.end() if head else end
            for k in range(start, end):
                if k < keep_from and masked[k] != '\n':
                    masked[k] = ' '
                elif masked[k] == '\\' and (k + 1 == end or masked[k + 1] == '\n'):
                    masked[k] = ' '
            if head:
                self.macros.append((start, end, '#define ' + head.group(1)))
            i = j + 1
        self.masked = ''.join(masked)
        self.plain = ''.join(plain)
        self.line_starts = starts
        self._functions = None

    @property
    def functions(self):
        """(head start, body end, name) of each function's definition,
        found when first asked for (most files name no file)."""
        if self._functions is None:
            self._scopes()
        return self._functions

    @property
    def classes(self):
        if self._functions is None:
            self._scopes()
        return self._classes

    def line_of(self, pos):
        lo, hi = 0, len(self.line_starts) - 1
        while lo < hi:
            mid = (lo + hi + 1) // 2
            if self.line_starts[mid] <= pos:
                lo = mid
            else:
                hi = mid - 1
        return lo + 1

    # The functions and classes, from the braces.
    def _scopes(self):
        t = self.plain
        self._functions, self._classes, self._lambdas = [], [], []
        stack = []
        for i, c in enumerate(t):
            if c == '{':
                kind, name, head = self._head(i)
                if kind == 'function':
                    # No function is defined inside another but in a class
                    # of its own: "FOREACH(x) {" in a body is a block.
                    inner = [k for k, _, _, _ in stack if k in ('function', 'class')]
                    if inner and inner[-1] == 'function':
                        kind = 'block'
                stack.append((kind, name, head, i))
            elif c == '}' and stack:
                kind, name, head, at = stack.pop()
                if kind == 'function':
                    outer = [n for k, n, _, _ in stack if k == 'class']
                    if '::' not in name and outer:
                        name = outer[-1] + '::' + name
                    self._functions.append((head, i + 1, name))
                elif kind == 'class':
                    self._classes.append((at, i + 1, name))
                elif kind == 'lambda':
                    self._lambdas.append((head, i + 1, name))

    def _head(self, brace):
        """('function', name, head start) | ('class', name, _) | ('block',...)
        for the brace at `brace`."""
        t = self.plain
        before = t[max(0, brace - 600):brace]
        base = brace - len(before)
        tail = re.search(r'\)\s*(?:(?:const|override|final|noexcept|mutable|volatile|&&|&|'
                         r'noexcept\s*\([^()]*\)|throw\s*\(\s*\))\s*)*'
                         r'(?:->\s*[\w:<>,\s*&]+?)?\s*$', before)
        if tail:
            close = base + tail.start()
        else:
            m = re.search(r'\}\s*$', before)
            close = base + m.start() if m else None
            if close is None:
                return self._type_head(brace)
        found = self._call_head(close)
        if found is None:
            opening = _match_back(t, close)
            k = _back(t, opening) if opening is not None else 0
            if k > 0 and t[k - 1] == ']':
                return self._lambda(k - 1, brace)
            return ('block', '', brace)
        name, name_start = found
        k = _back(t, name_start)
        prev = t[k - 1] if k > 0 else ''
        if name in CONTROL or name.split('::')[-1] in CONTROL:
            return ('block', '', brace)
        if prev == ']':
            return self._lambda(k - 1, brace)
        if prev == ',' or (prev == ':' and t[k - 2:k] != '::'):
            ctor = self._ctor_of_init(k - 1)
            return ('function', ctor[0], ctor[1]) if ctor else ('block', '', brace)
        if t[close] == '}':
            return ('block', '', brace)
        return ('function', name, name_start)

    def _call_head(self, close):
        """(name, start) of the name before the group closing at `close`."""
        t = self.plain
        opening = _match_back(t, close)
        if opening is None:
            return None
        m = re.search(r'((?:~?\w+\s*(?:<[^<>()]*>)?\s*::\s*)*(?:operator\s*(?:\(\s*\)|\[\s*\]|[^\w\s(]+|\w+)|~?\w+))\s*$',
                      t[max(0, opening - 300):opening])
        if not m:
            return None
        return re.sub(r'\s+', '', re.sub(r'<[^<>()]*>', '', m.group(1))), opening - len(m.group(0)) + \
            (len(m.group(0)) - len(m.group(0).lstrip()))

    def _ctor_of_init(self, sep):
        """The constructor whose member initialisers end before `sep` (a ","
        or the ":" that opens them)."""
        t = self.plain
        for _ in range(200):
            if t[sep] == ':':
                tail = re.search(r'\)\s*(?:noexcept\s*(?:\([^()]*\))?\s*)?$', t[max(0, sep - 200):sep])
                if not tail:
                    return None
                return self._call_head(sep - len(tail.group(0)))
            k = _back(t, sep)
            if k == 0 or t[k - 1] not in ')}':
                return None
            found = self._call_head(k - 1)
            if not found:
                return None
            sep = _back(t, found[1]) - 1
            if sep < 0 or t[sep] not in ',:':
                return None
        return None

    def _lambda(self, bracket_close, brace):
        """A lambda whose capture ends at `bracket_close`: named after the
        variable it is given to (for one outside any function)."""
        t = self.plain
        opening = _match_back(t, bracket_close)
        if opening is None:
            return ('block', '', brace)
        m = re.search(r'(\w+)\s*(?:=|\{|\()\s*$', t[max(0, opening - 200):opening])
        return ('lambda', m.group(1) if m else '(lambda)', opening)

    def _type_head(self, brace):
        k = _back(self.plain, brace)
        if k > 0 and self.plain[k - 1] == ']':
            return self._lambda(k - 1, brace)
        t = self.plain
        k = brace
        depth = 0
        while k > 0:
            c = t[k - 1]
            if c in ';{}' and depth == 0:
                break
            if c == ')':
                depth += 1
            elif c == '(':
                depth -= 1
            k -= 1
        head = t[k:brace]
        m = re.search(r'\b(?:class|struct|union)\s+(?:\w+\s+)*?((?:\w+\s*::\s*)*\w+)\s*(?:final\s*)?'
                      r'(?::(?!:)[^{;]*)?$', head)
        if m and not re.search(r'\benum\b', head):
            return ('class', re.sub(r'\s+', '', m.group(1)), brace)
        return ('block', '', brace)

    def function_at(self, pos):
        for start, end, name in self.macros:
            if start <= pos < end:
                return name
        best = None
        for start, end, name in self.functions:
            if start <= pos < end and (best is None or start >= best[0]):
                best = (start, end, name)
        if best:
            return best[2]
        for start, end, name in self._lambdas:
            if start <= pos < end and (best is None or start >= best[0]):
                best = (start, end, name)
        if best:
            return best[2]
        inner = None
        for start, end, name in self.classes:
            if start <= pos < end and (inner is None or start >= inner[0]):
                inner = (start, end, name)
        return inner[2] if inner else '-'


def _back(t, pos):
    """The position after the last non-space before `pos`."""
    while pos > 0 and t[pos - 1] in ' \t\n\r':
        pos -= 1
    return pos


def _match_back(t, close):
    want, depth = [], 0
    k = close
    while k >= 0:
        c = t[k]
        if c in CLOSE:
            want.append(c)
        elif c in OPEN:
            if not want or CLOSE[want[-1]] != c:
                return None
            want.pop()
            if not want:
                return k
        k -= 1
    return None


def _open_before(t, pos):
    """The "(" of the group `pos` stands in, within its statement; None
    when it stands in none."""
    depth = 0
    k = pos - 1
    while k >= 0:
        c = t[k]
        if c in ')]}':
            depth += 1
        elif c in '[{':
            if depth == 0:
                return None
            depth -= 1
        elif c == '(':
            if depth == 0:
                return k
            depth -= 1
        elif c == ';' and depth == 0:
            return None
        k -= 1
    return None


def _match(t, opening):
    """The position after the group opening at `opening`."""
    want = []
    k = opening
    while k < len(t):
        c = t[k]
        if c in OPEN:
            want.append(OPEN[c])
        elif c in CLOSE:
            if not want or want[-1] != c:
                return None
            want.pop()
            if not want:
                return k + 1
        elif c == ';' and len(want) <= 1 and t[opening] == '(':
            return None
        k += 1
    return None


def _skip(t, pos):
    while pos < len(t) and t[pos] in ' \t\n\r':
        pos += 1
    return pos


def _arguments(text):
    """The top-level arguments of a group's inside."""
    out, depth, cur = [], 0, ''
    for c in text:
        if c in '([{<' and not (c == '<' and cur.endswith('<')):
            depth += c != '<' or 0
        if c in ')]}':
            depth -= 1
        if c == ',' and depth == 0:
            out.append(cur.strip())
            cur = ''
        else:
            cur += c
    if cur.strip():
        out.append(cur.strip())
    return out


PARAM_RE = re.compile(r'^(?:(?:const|volatile|struct|class|enum|unsigned|signed|long|short)\s+)*'
                      r'[A-Za-z_][\w:]*(?:\s*<.*>)?(?:\s*const)?(?:\s+|\s*[&*]+\s*)(?:const\s*)?[&*]*\s*'
                      r'(?:[A-Za-z_]\w*)?(?:\s*\[[^\]]*\])?(?:\s*=.*)?$', re.S)
TYPE_ONLY_RE = re.compile(r'^(?:const\s+)?[A-Za-z_][\w:]*(?:\s*<.*>)?\s*[&*]+$|^void$|^\.\.\.$')


def parameter_list(inside):
    """Whether a group's inside reads as parameters (a declaration or a
    definition, no call): "const QString& path", "int a1", "void"."""
    args = _arguments(inside)
    if not args:
        return False
    for a in args:
        a = re.sub(r'\s+', ' ', a)
        if TYPE_ONLY_RE.match(a):
            continue
        m = PARAM_RE.match(a)
        if not m:
            return False
        words = re.findall(r'[A-Za-z_]\w*', a.split('=')[0])
        if len(words) < 2 and not re.search(r'[&*]', a):
            return False
        if re.search(r'\b(?:const_cast|static_cast|reinterpret_cast)\b|[-+/%|^!?.]|"', a.split('=')[0]):
            return False
    return True


def normalize(text):
    """A call's own text, the same however it is laid out: its lines
    joined, one space where any run of them stood, none around "::", "->"
    and "." or inside brackets, one after each comma."""
    text = re.sub(r'\\\n', ' ', text)
    text = re.sub(r'\s+', ' ', text).strip()
    text = re.sub(r'\s*(::|->|\.)\s*', r'\1', text)
    text = re.sub(r'([(\[])\s+', r'\1', text)
    text = re.sub(r'\s+([)\],;])', r'\1', text)
    text = re.sub(r',(?=\S)', ', ', text)
    return text.replace('`', "'")


def _name_re(names):
    return '|'.join(sorted(map(re.escape, names), key=len, reverse=True))


FREE_RE = re.compile(r'(?<![\w.:>$])(?:std\s*::\s*|::\s*)?\b(' + _name_re(POSIX) + r')\s*\(')
LIB_RE = re.compile(r'(?<![\w.>$])(?:::\s*)?\b(' + _name_re(LIBRARY) + '|' + LIBRARY_RE + r')\s*\(')
NAMED_RE = re.compile(r'(?<![\w.$])(?:&\s*(?:(?:std\s*)?::\s*)?|(?<![\w>])::\s*)\b(' + _name_re(POSIX) + r')\b'
                      r'|(?<![\w.$])\b(?:::\s*)?(' + _name_re(LIBRARY) + '|' + LIBRARY_RE + r')\b')
# A C call's bare name given to a variable or called in brackets
# ("= unlink;", "(unlink)(path)").
BARE_RE = re.compile(r'(?:(?<![=!<>])=\s*|\(\s*)(?:(?:::|&)\s*)?\b(' + _name_re(POSIX) + r')\b\s*(?:;|\)\s*\()')
TYPE_RE = re.compile(r'(?<![\w$])(?<!::)(?<!:: )(' + _name_re(TYPES) + r')\b(?!\s*::\s*\w+\s*[^\w\s(])')
STD_TYPE_RE = re.compile(r'(?<![\w:$])(?:std\s*::\s*)?\b(' + '|'.join(t.split('::')[1] for t in STREAMS) + r')\b')
MAKE_RE = re.compile(r'(?:std\s*::\s*)?\bmake_(?:unique|shared)\s*<\s*((?:std\s*::\s*)?\w+)\s*>\s*\(')
PICTURE_RE = re.compile(r'\b(QImage|QPixmap)\s*(\w+\s*)?\(\s*(?!\d|size\b|\)|[\w.>-]+\s*,|const\b|'
                        r'[\w:<>]+\s*[&*]*\s+\w+\s*[,)=])')
MEMBER_FILE_RE = re.compile(r'(?:\.|->)\s*(save|load|setFileName|setFileNameAndVersion|setOutputFileName|'
                            r'setFileTemplate|addFile)\s*\(\s*(?!\)|std\s*::\s*memory_order)')
STATIC_FILE_RE = re.compile(r'\b(QUrl\s*::\s*fromLocalFile|QFontDatabase\s*::\s*addApplicationFont'
                            r'|QCoreApplication\s*::\s*(?:addLibraryPath|setLibraryPaths)|QResource\s*::\s*registerResource)'
                            r'\s*\(')
FS_SPELLED = r'std\s*::\s*filesystem|std\s*::\s*experimental\s*::\s*filesystem|fs'
FS_ALIAS_RE = re.compile(r'\bnamespace\s+(\w+)\s*=\s*(?:::\s*)?(?:' + FS_SPELLED + r')\s*;')
FS_USING_RE = re.compile(r'\busing\s+namespace\s+(?:::\s*)?(?:' + FS_SPELLED + r')\s*;')
# std::filesystem's calls that name a file, read unqualified where a file
# says "using namespace std::filesystem".
FS_CALLS = set('''copy copy_file copy_symlink create_directory create_directories create_hard_link
create_symlink create_directory_symlink remove remove_all rename resize_file permissions last_write_time
exists status symlink_status is_regular_file is_directory is_symlink is_fifo is_other is_empty
is_block_file is_character_file is_socket file_size hard_link_count canonical weakly_canonical
read_symlink space current_path equivalent directory_iterator recursive_directory_iterator'''.split())
# Members found on file classes only: read on any object.
FILE_MEMBER_RE = re.compile(r'(?:\.|->)\s*(removeRecursively|rmpath|mkpath|rmdir|mkdir|entryList|entryInfoList|'
                            r'setPermissions|moveToTrash|symLinkTarget|canonicalFilePath|canonicalPath)\s*\(')
# The static calls of QDir that give a QDir: a member called on it counts.
QDIR_GIVERS = {'home', 'temp', 'root', 'current'}
SQL_RE = re.compile(r'\bATTACH\s+(?:DATABASE\b|[\'?:@$]|\w+\s+AS\b)|\bVACUUM\s+(?:\w+\s+)?INTO\b', re.I)
# The classes that also read or write a device: made from "&device" or
# "new Device", they name no file.
DEVICE_TYPES = {'QImageReader', 'QImageWriter', 'QPdfWriter', 'QTextDocumentWriter', 'QMovie'}


def _type_of(word):
    word = re.sub(r'\s+', '', word)
    if word in TYPES:
        return word
    if 'std::' + word in TYPES:
        return 'std::' + word
    return None


def _receiver_start(t, pos):
    """Where the object expression ending at `pos` (before "." or "->")
    starts: names, "::", ".", "->" and whole groups."""
    k = _back(t, pos)
    while k > 0:
        c = t[k - 1]
        if c in ')]}':
            o = _match_back(t, k - 1)
            if o is None:
                break
            k = _back(t, o)
            continue
        m = re.search(r'[\w$]+$', t[max(0, k - 200):k])
        if m:
            k -= len(m.group(0))
            j = _back(t, k)
            if t[j - 2:j] in ('::', '->') :
                k = _back(t, j - 2)
                continue
            if j > 0 and t[j - 1] == '.':
                k = _back(t, j - 1)
                continue
            if t[j - 3:j] == 'new':
                k = j - 3
            break
        break
    return k


class Site:
    def __init__(self, source, start, end, kind):
        self.file = None
        self.start = start
        self.line = source.line_of(start)
        self.kind = kind
        self.function = source.function_at(start)
        self.text = normalize(source.code[start:end])

    @property
    def key(self):
        return (self.file, self.function, self.text)


def sites_in(text, members=None, source=None):
    """The Sites of one file's text, in the order they stand. `members`:
    {name: type} of the class members of a file class the file's headers
    declare."""
    s = source or Source(text)
    t = s.masked
    found = {}

    def add(start, end, kind):
        """A site from `start` to `end` (the end of its line when its
        brackets do not close: never left out); of two at one place the
        longer stands."""
        if end is None:
            end = t.find('\n', start)
            end = len(t) if end < 0 else end
        if start in found and found[start][0] >= end:
            return
        found[start] = (end, kind)

    for m in FREE_RE.finditer(t):
        o = m.end() - 1
        end = _match(t, o)
        if end is None:
            add(m.start(), None, m.group(1))
            continue
        inside = t[o + 1:end - 1]
        args = _arguments(inside)
        if not args or parameter_list(inside):
            continue
        if m.group(1) == 'remove' and len(args) != 1:
            continue  # std::remove(first, last, value) moves elements
        add(m.start(), end, m.group(1))
    # A name taken without a call (its address, a macro's argument): the
    # call it stands for is made elsewhere.
    for m in NAMED_RE.finditer(t):
        if re.match(r'\s*\(', t[m.end():]):
            continue
        before = _back(t, m.start())
        if m.group(0).startswith('&') and before > 0 and re.match(r'[\w>)\]&]', t[before - 1]):
            continue  # "Type& name": a reference declared, no address taken
        start, end = m.start(), m.end()
        opening = _open_before(t, m.start())
        if opening is not None:
            close = _match(t, opening)
            head = re.search(r'[\w$]+\s*$', t[max(0, opening - 80):opening])
            if close is not None:
                start, end = opening - (len(head.group(0)) if head else 0), close
        add(start, end, (m.group(1) or m.group(2)) + ' named')
    for m in BARE_RE.finditer(t):
        before = _back(t, m.start(1))
        if before > 0 and t[before - 1] in ':&':
            continue  # "::unlink", "&unlink": named above
        add(m.start(1), m.end(1), m.group(1) + ' named')
    for m in LIB_RE.finditer(t):
        o = m.end() - 1
        end = _match(t, o)
        if end is not None and parameter_list(t[o + 1:end - 1]):
            continue
        add(m.start(), end, m.group(1))

    # The variables of the file classes, each with the function it is
    # declared in (the whole file for a class member or one outside any
    # function).
    tracked = []  # (scope start, scope end, name, type)

    def scope_of(pos):
        best = None
        for start, end, _ in s.functions:
            if start <= pos < end and (best is None or start >= best[0]):
                best = (start, end)
        return best

    def track(name, type_, pos):
        sc = scope_of(pos) if pos >= 0 else None
        if sc is None:
            tracked.append((0, len(t), name, type_))
        else:
            tracked.append((sc[0], sc[1], name, type_))

    def member_chain(pos, type_):
        """(end, pure) of a member called right after a temporary."""
        m = re.match(r'\s*(?:\.|->)\s*(\w+)\s*\(', t[pos:])
        if not m:
            return pos, False
        end = _match(t, pos + m.end() - 1)
        mode, members = TYPES[type_][0]
        return (end or pos), m.group(1) in (members if mode == 'pure' else PATH_PURE)

    def construction(start, type_, after, spelled=None):
        """A class named at `start` (as `spelled`, an alias, when not by its
        own name), its name ending at `after`."""
        k = _skip(t, after)
        rest = t[k:]
        statics = TYPES[type_][2]
        m = re.match(r'::\s*(\w+)\s*\(', rest)
        if m:
            end = _match(t, k + m.end() - 1)
            if m.group(1) not in statics:
                add(start, end, type_ + '::' + m.group(1))
            elif type_ == 'QDir' and m.group(1) in QDIR_GIVERS and end is not None:
                chain_end, pure = member_chain(end, 'QDir')
                if chain_end != end and not pure:
                    add(start, chain_end, type_ + '::' + m.group(1))
            return
        if rest[:1] in '({':
            end = _match(t, k)
            if end is None:
                add(start, None, type_)
                return
            before = t[max(0, start - 80):start]
            decl = re.search(r'(?:\bauto|\b' + re.escape(spelled or type_.split('::')[-1]) + r')\s*[&*]*\s*(\w+)\s*=\s*$',
                             before)
            if decl:
                track(decl.group(1), type_, start)
            chain_end, pure = member_chain(end, type_)
            if type_ in DEVICE_TYPES and re.match(r'\s*(?:&|new\b)', t[k + 1:end - 1]):
                pure = True
            if not pure:
                add(start, chain_end, type_)
            return
        m = re.match(r'(?:const\s*)?([&*]+)\s*(?:const\s+)?(\w+)', rest)
        if m:
            track(m.group(2), type_, start)
            return
        m = re.match(r'(\w+)\s*([({;=,)\[])', rest)
        if not m or m.group(1) in ('const', 'final', 'override'):
            return
        name, sep = m.group(1), m.group(2)
        if sep in '({':
            o = k + m.end() - 1
            end = _match(t, o)
            if end is None:
                add(start, None, type_)
                return
            inside = t[o + 1:end - 1]
            if sep == '(' and (not inside.strip() or parameter_list(inside)):
                return  # a function's declaration or definition
            track(name, type_, start)
            if type_ in DEVICE_TYPES and re.match(r'\s*(?:&|new\b)', inside):
                return
            add(start, end, type_)
        elif sep == ';':
            track(name, type_, start)
            if TYPES[type_][1]:
                add(start, k + m.end() - 1, type_)
        elif sep == '=':
            track(name, type_, start)
            e = k + m.end()
            depth = 0
            while e < len(t):
                c = t[e]
                if c in '([{':
                    depth += 1
                elif c in ')]}':
                    if depth == 0:
                        break
                    depth -= 1
                elif c in ';,' and depth == 0:
                    break
                e += 1
            add(start, e, type_)
        else:
            track(name, type_, start)

    for m in TYPE_RE.finditer(t):
        if re.search(r'(?:make_unique|make_shared|unique_ptr|shared_ptr|QSharedPointer|QScopedPointer)\s*<\s*$',
                     t[max(0, m.start() - 40):m.start()]):
            continue
        start = m.start()
        nm = re.search(r'\bnew\s+$', t[max(0, start - 10):start])
        if nm:
            start -= len(nm.group(0))
        construction(start, m.group(1), m.end())
    # Another name given to a file class ("using F = QFile;").
    for alias, type_ in aliases_in(t, s.code).items():
        for m in re.finditer(r'(?<![\w$:])\b' + re.escape(alias) + r'\b(?!\s*=)', t):
            if re.search(r'\b(?:using|typedef)\b[^;]*$', t[max(0, m.start() - 80):m.start()]):
                continue
            construction(m.start(), type_, m.end(), alias)
    for name, type_ in (members or {}).items():
        track(name, type_, -1)
    for m in STD_TYPE_RE.finditer(t):
        if re.search(r'(?:make_unique|make_shared|unique_ptr|shared_ptr|QSharedPointer|QScopedPointer)\s*<\s*$',
                     t[max(0, m.start() - 40):m.start()]):
            continue
        construction(m.start(), _type_of(m.group(1)), m.end())
    for m in re.finditer(r'\b(?:QSharedPointer|QScopedPointer|std\s*::\s*(?:unique_ptr|shared_ptr))\s*<\s*'
                         r'((?:std\s*::\s*)?\w+)\s*>\s*::\s*create\s*\(', t):
        type_ = _type_of(m.group(1))
        if type_ is None:
            continue
        decl = re.search(r'\b\w+\s*[&*]*\s*(\w+)\s*=\s*$', t[max(0, m.start() - 80):m.start()])
        if decl:
            track(decl.group(1), type_, m.start())
        add(m.start(), _match(t, m.end() - 1), type_ + '::create')
    for m in MAKE_RE.finditer(t):
        type_ = _type_of(m.group(1))
        if type_ is None:
            continue
        end = _match(t, m.end() - 1)
        before = t[max(0, m.start() - 80):m.start()]
        decl = re.search(r'\b\w+\s*[&*]*\s*(\w+)\s*(?:=|\{)\s*$', before)
        if decl:
            track(decl.group(1), type_, m.start())
        add(m.start(), end, 'std::make_unique<' + type_ + '>')
    for m in re.finditer(r'\b(?:(?:std\s*::\s*)?(?:unique_ptr|shared_ptr)|QSharedPointer|QScopedPointer)\s*<\s*'
                         r'((?:std\s*::\s*)?\w+)\s*>\s*[&*]*\s*(\w+)', t):
        type_ = _type_of(m.group(1))
        if type_:
            track(m.group(2), type_, m.start())

    # Members called on the tracked variables.
    by_name = defaultdict(list)
    for start, end, name, type_ in tracked:
        by_name[name].append((start, end, type_))
    if by_name:
        names_re = re.compile(r'(?<![\w.$])(?<!->)(?<!::)(' + _name_re(by_name) + r')\s*(?:\.|->)\s*(\w+)\s*\(')
        for m in names_re.finditer(t):
            scopes = [(e - st, ty) for st, e, ty in by_name[m.group(1)] if st <= m.start() < e]
            if not scopes:
                continue
            type_ = min(scopes)[1]
            end = _match(t, m.end() - 1)
            if type_ == 'QFileInfo' and m.group(2) in ('dir', 'absoluteDir') and end is not None:
                # The folder it gives, and a member called on it.
                chain_end, pure = member_chain(end, 'QDir')
                add(m.start(), end if pure else chain_end, 'QFileInfo.' + m.group(2))
                continue
            if _pure(type_, m.group(2)):
                continue
            add(m.start(), end, type_.split('::')[-1] + '.' + m.group(2))

    for m in PICTURE_RE.finditer(t):
        o = t.rindex('(', m.start(), m.end())
        end = _match(t, o)
        add(m.start(), end, m.group(1))
    # An icon made from a path (not from a picture already made).
    pictures = set(re.findall(r'\b(?:QPixmap|QImage|QIcon)\s*[&*]?\s+(\w+)\b', t))
    for m in re.finditer(r'(?<![\w:$])QIcon\s*(?:\w+\s*)?\(', t):
        o = m.end() - 1
        end = _match(t, o)
        if end is None:
            add(m.start(), None, 'QIcon')
            continue
        inside = t[o + 1:end - 1].strip()
        if not inside or parameter_list(inside) or re.match(r'(?:QPixmap|QImage|QIcon|new)\b', inside) or \
                (re.fullmatch(r'\w+', inside) and inside in pictures):
            continue
        add(m.start(), end, 'QIcon')
    for m in MEMBER_FILE_RE.finditer(t):
        o = m.end() - 1
        while t[o] != '(':
            o -= 1
        start = _receiver_start(t, m.start())
        add(start, _match(t, o), m.group(1))
    for m in STATIC_FILE_RE.finditer(t):
        add(m.start(), _match(t, m.end() - 1), re.sub(r'\s+', '', m.group(1)))
    spelled = [FS_SPELLED] + [re.escape(a) for a in FS_ALIAS_RE.findall(t)]
    fs_re = re.compile(r'(?<![\w$])(?:' + '|'.join(spelled) + r')\s*::\s*(\w+)\b')
    for m in fs_re.finditer(t):
        if m.group(1) in FS_PURE:
            continue
        k = _skip(t, m.end())
        g = re.match(r'(?:\w+\s*)?[({]', t[k:])
        if not g:
            continue
        add(m.start(), _match(t, k + g.end() - 1), 'std::filesystem::' + m.group(1))
    if FS_USING_RE.search(t) or any(re.search(r'\busing\s+namespace\s+' + re.escape(a) + r'\s*;', t)
                                    for a in FS_ALIAS_RE.findall(t)):
        for m in re.finditer(r'(?<![\w.:>$])\b(' + _name_re(FS_CALLS) + r')\s*(?:\w+\s*)?[({]', t):
            o = t.index('(', m.start()) if '(' in t[m.start():m.end()] else t.index('{', m.start())
            end = _match(t, o)
            if end is not None and not parameter_list(t[o + 1:end - 1]):
                add(m.start(), end, 'std::filesystem::' + m.group(1))
    for m in FILE_MEMBER_RE.finditer(t):
        add(_receiver_start(t, m.start()), _match(t, m.end() - 1), m.group(1))
    for a, b in s.strings:
        if SQL_RE.search(s.code[a:b]):
            add(a, b, 'SQL ' + SQL_RE.search(s.code[a:b]).group(0).split()[0].upper())

    out = []
    for start in sorted(found):
        end, kind = found[start]
        # A site inside another's text (a call among a call's arguments) is
        # its own site too: both are kept.
        out.append(Site(s, start, end, kind))
    return out


ALIAS_RE = re.compile(r'\busing\s+(\w+)\s*=\s*((?:std\s*::\s*)?\w+)\s*;|\btypedef\s+((?:std\s*::\s*)?\w+)\s+(\w+)\s*;')


DEFINE_ALIAS_RE = re.compile(r'^\s*#\s*define\s+(\w+)\s+((?:std\s*::\s*)?\w+)\s*$', re.M)


def aliases_in(t, code=''):
    """{alias: file class} of the aliases a text gives the file classes
    ("using", "typedef", a macro that stands for the class)."""
    out = {}
    for m in DEFINE_ALIAS_RE.finditer(code):
        type_ = _type_of(m.group(2))
        if type_:
            out[m.group(1)] = type_
    for m in ALIAS_RE.finditer(t):
        alias, target = (m.group(1), m.group(2)) if m.group(1) else (m.group(4), m.group(3))
        type_ = _type_of(target)
        if type_:
            out[alias] = type_
    return out


MEMBER_RE = re.compile(r'(?:\b(?:std\s*::\s*)?(?:unique_ptr|shared_ptr)\s*<\s*)?\b(' + _name_re(TYPES) + '|' +
                       '|'.join(t.split('::')[1] for t in STREAMS) + r')\b\s*>?\s*[*&]*\s*(\w+)\s*(?:;|\{|=)')


def members_of(source):
    """{name: type} of the class members of a file class a source declares
    (outside any function, inside a class)."""
    out = {}
    for m in MEMBER_RE.finditer(source.masked):
        type_ = _type_of(m.group(1))
        if not type_ or m.group(2) in ('const', 'operator'):
            continue
        pos = m.start()
        if any(a <= pos < b for a, b, _ in source.classes) and \
                not any(a <= pos < b for a, b, _ in source.functions):
            out[m.group(2)] = type_
    return out


def _pure(type_, member):
    mode, members = TYPES[type_][0]
    return member in members if mode == 'pure' else member not in members


def scan(src_dir):
    """[Site] of every source under src_dir, files named from the tree's top
    ("src/...")."""
    top = os.path.dirname(os.path.abspath(src_dir))
    found = []
    files = [(rel, text) for rel, text in source_checks.sources(src_dir, top) if rel not in EXEMPT]
    # The class members of a file class, from every file that declares
    # one; a file sees those of the files it includes and its own.
    declared = {}
    kinds = '|'.join([_name_re(TYPES), '|'.join(t.split('::')[1] for t in STREAMS)])
    for rel, text in files:
        if re.search(r'\b(?:' + kinds + r')\b', text):
            members = members_of(Source(text))
            if members:
                declared[rel] = members
    for rel, text in files:
        members = {}
        for header, names in declared.items():
            stem = header[len('src/'):] if header.startswith('src/') else header
            if header == rel or re.search(r'#\s*include\s*"(?:' + re.escape(stem) + '|' +
                                          re.escape(stem.split('/')[-1]) + ')"', text):
                members.update(names)
        for site in sites_in(text, members):
            site.file = rel
            found.append(site)
    return found


SITE_RE = re.compile(r'^(?P<file>\S+)\s+(?P<function>#define \S+|\S+)\s+`(?P<text>.*)`(?:\s+x(?P<n>\d+))?\s*$')
REASON_RE = re.compile(r'^\s+--\s+(?P<reason>\S.*)$')


class Entry:
    def __init__(self, file, function, text, count, number):
        self.file, self.function, self.text, self.count, self.number = file, function, text, count, number
        self.reason = None
        self.group = None

    @property
    def key(self):
        return (self.file, self.function, self.text)


def read_list(path):
    """([Entry], [faults], [(comment lines, [Entry], reason lines)], [lines
    not read])."""
    entries, faults, groups, unread = [], [], [], []
    pending, comments, reason = [], [], None
    with open(path, encoding='utf-8') as fh:
        lines = fh.read().split('\n')
    for number, line in enumerate(lines, 1):
        if reason is not None and line.startswith((' ', '\t')) and line.strip() and not REASON_RE.match(line):
            reason.append(line)
            for e in groups[-1][1]:
                e.reason += ' ' + line.strip()
            continue
        if reason is not None:
            groups[-1] = (groups[-1][0], groups[-1][1], reason)
            reason = None
        if not line.strip() or line.lstrip().startswith('#'):
            if pending:
                faults.append(f'{path}:{number}: the sites above (lines {pending[0].number}-{pending[-1].number}) '
                              f'have no reason ("    -- <reason>" after them)')
                pending = []
            comments.append(line)
            continue
        r = REASON_RE.match(line)
        if r:
            if not pending:
                faults.append(f'{path}:{number}: a reason with no site above it')
                continue
            for e in pending:
                e.reason = r.group('reason')
            groups.append((comments, pending, [line]))
            reason = [line]
            comments, pending = [], []
            continue
        m = SITE_RE.match(line)
        if not m:
            faults.append(f'{path}:{number}: not "<file> <function> `<call>` [xN]" nor "    -- <reason>"')
            unread.append(line)
            continue
        e = Entry(m.group('file'), m.group('function'), m.group('text'), int(m.group('n') or 1), number)
        if any(o.key == e.key for o in entries):
            faults.append(f'{path}:{number}: {e.file} {e.function} `{e.text}` listed twice')
            continue
        entries.append(e)
        pending.append(e)
    if reason is not None:
        groups[-1] = (groups[-1][0], groups[-1][1], reason)
    if pending:
        faults.append(f'{path}:{len(lines)}: the sites at lines {pending[0].number}-{pending[-1].number} have no reason')
    groups.append((comments, [], []))
    return entries, faults, groups, unread


def _counted(sites):
    counted = {}
    for site in sites:
        if site.key in counted:
            counted[site.key][1].append(site)
        else:
            counted[site.key] = (site, [site])
    return counted


def check(src_dir, list_path):
    counted = _counted(scan(src_dir))
    entries, faults, _, _ = read_list(list_path)
    listed = {e.key: e for e in entries}
    name = os.path.basename(list_path)
    gone = [e for e in entries if e.key not in counted]
    for key, (site, all_) in counted.items():
        entry = listed.get(key)
        if entry is None:
            hint = ''
            alike = [e for e in gone if e.file == site.file and e.function == site.function]
            if alike:
                hint = f'; {name}:{alike[0].number} lists `{alike[0].text}` there: the call changed?'
            for s in all_:
                faults.append(f'{s.file}:{s.line}: {s.kind} in {s.function}: `{s.text}` is not in {name} '
                              f'(go through the door, isam/file_door.h, or list it with its reason){hint}')
        elif entry.count != len(all_):
            faults.append(f'{list_path}:{entry.number}: {entry.file} {entry.function} `{entry.text}` lists '
                          f'{entry.count} call(s), the function makes {len(all_)} (lines '
                          f'{", ".join(str(s.line) for s in all_)})')
    for e in gone:
        now = [site for site, _ in counted.values()
               if site.file == e.file and site.function == e.function and site.key not in listed]
        hint = f' (now {now[0].file}:{now[0].line} `{now[0].text}`)' if now else ''
        faults.append(f'{list_path}:{e.number}: {e.file} {e.function} `{e.text}`: no such call any more{hint}')
    return faults


def site_line(file, function, text, count):
    return f'{file} {function} `{text}`' + (f' x{count}' if count > 1 else '')


def print_sites(src_dir, list_path=None):
    """The list for the sites of src_dir: the reasons of list_path kept for
    the sites that stand unchanged, the others at the end with no reason."""
    counted = _counted(scan(src_dir))
    out, done = [], set()
    entries, groups, unread = [], [], []
    if list_path:
        entries, _, groups, unread = read_list(list_path)
    for comments, members, reason in groups:
        kept = [e for e in members if e.key in counted]
        if members and not kept:
            continue
        out.extend(comments)
        for e in kept:
            out.append(site_line(e.file, e.function, e.text, len(counted[e.key][1])))
            done.add(e.key)
        out.extend(reason)
    new = [(site, all_) for key, (site, all_) in counted.items() if key not in done]
    if new:
        while out and not out[-1].strip():
            out.pop()
        if out:
            out.append('')
        out.append('# New or changed calls: each wants its reason ("    -- <reason>" after it)')
        for site, all_ in new:
            # What the list held in the same function, and why: the call it
            # may have been before it changed.
            for e in entries:
                if e.file == site.file and e.function == site.function and e.key not in counted:
                    out.append(f'#   was `{e.text}` -- {e.reason or "(no reason)"}')
            out.append(site_line(site.file, site.function, site.text, len(all_)))
        for line in unread:
            out.append('# not read: ' + line)
    while out and not out[-1].strip():
        out.pop()
    print('\n'.join(out))
    return 0


# Each form the check reads, planted in a file of its own under a temporary
# tree; the check has to fail on each, naming its line.
PLANTED = [
    ('QDir member on a variable', 'void F(const QString& p) {\n    QDir d(p);\n    d.removeRecursively();\n}\n',
     ['QDir.removeRecursively']),
    ('QDir member on a parameter', 'void F(const QDir& d) {\n    d.mkpath(QStringLiteral("x"));\n}\n',
     ['QDir.mkpath']),
    ('QDir member on a temporary', 'void F(const QString& p) {\n    QDir(p).rename(a, b);\n}\n', ['QDir']),
    ('std::make_unique<QFile>', 'void F(const QString& p) {\n    auto f = std::make_unique<QFile>(p);\n'
     '    f->open(QIODevice::WriteOnly);\n}\n', ['std::make_unique<QFile>', 'QFile.open']),
    ('new QFile', 'void F() {\n    QFile* f = new QFile(p, this);\n    f->remove();\n}\n', ['QFile', 'QFile.remove']),
    ('a call inside a #define', '#define WIPE(p) \\\n    ::unlink(p)\nvoid F() { WIPE(x); }\n', ['unlink']),
    ('a call inside a one-line #define', '#define WIPE(p) QFile::remove(p)\n', ['QFile::remove']),
    ('a bare name given', 'void F() {\n    auto gone = unlink;\n    (remove)(path);\n}\n',
     ['unlink named', 'remove named']),
    ('QSharedPointer<QFile>::create', 'void F() {\n    auto f = QSharedPointer<QFile>::create(p);\n'
     '    f->remove();\n}\n', ['QFile::create', 'QFile.remove']),
    ('an address taken', 'void F() {\n    Apply(names, &::unlink);\n}\n', ['unlink named']),
    ('a library call named in a macro', '#define CALLS(X) \\\n    X(sqlite3_open_v2)\n', ['sqlite3_open_v2 named']),
    ('remove()', 'void F() {\n    remove(path.c_str());\n}\n', ['remove']),
    ('std::remove', 'void F() {\n    std::remove(path.c_str());\n}\n', ['remove']),
    ('QImage::save', 'void F(const QImage& image) {\n    image.save(path, "PNG");\n}\n', ['save']),
    ('QPixmap::save on a temporary', 'void F() {\n    screen->grabWindow(0).save(path);\n}\n', ['save']),
    ('QIcon from a path', 'void F() {\n    button->setIcon(QIcon(path));\n}\n', ['QIcon']),
    ('QPixmap from a path', 'void F() {\n    QPixmap picture(fileName);\n}\n', ['QPixmap']),
    ('QSettings(path)', 'void F() {\n    QSettings s(path, QSettings::IniFormat);\n    s.sync();\n}\n',
     ['QSettings', 'QSettings.sync']),
    ('sqlite3_open_v2', 'int F() {\n    return sqlite3_open_v2(name, &db, flags, nullptr);\n}\n', ['sqlite3_open_v2']),
    ('sqlite3_open', 'int F() {\n    return sqlite3_open(name, &db);\n}\n', ['sqlite3_open']),
    ('ATTACH', 'void F() {\n    Exec(db, "ATTACH DATABASE ? AS other");\n}\n', ['SQL ATTACH']),
    ('workbook_new', 'void F() {\n    lxw_workbook* b = workbook_new(name);\n}\n', ['workbook_new']),
    ('workbook_new_opt', 'void F() {\n    book = workbook_new_opt(name, &options);\n}\n', ['workbook_new_opt']),
    ('QTemporaryFile', 'void F() {\n    QTemporaryFile t;\n    t.open();\n}\n', ['QTemporaryFile', 'QTemporaryFile.open']),
    ('QTemporaryDir', 'void F() {\n    QTemporaryDir d(base);\n    d.remove();\n}\n', ['QTemporaryDir', 'QTemporaryDir.remove']),
    ('QLockFile', 'void F() {\n    QLockFile lock(path);\n    lock.tryLock(100);\n}\n', ['QLockFile', 'QLockFile.tryLock']),
    ('QSaveFile', 'void F() {\n    QSaveFile f(path);\n    f.commit();\n}\n', ['QSaveFile', 'QSaveFile.commit']),
    ('QFileInfo', 'bool F() {\n    return QFileInfo(path).isFile();\n}\n', ['QFileInfo']),
    ('QFileInfo::exists', 'bool F() {\n    return QFileInfo::exists(path);\n}\n', ['QFileInfo::exists']),
    ('truncate', 'void F() {\n    truncate(name, 0);\n}\n', ['truncate']),
    ('link', 'void F() {\n    ::link(a, b);\n}\n', ['link']),
    ('symlink', 'void F() {\n    symlink(a, b);\n}\n', ['symlink']),
    ('chmod', 'void F() {\n    ::chmod(name, 0600);\n}\n', ['chmod']),
    ('chown', 'void F() {\n    chown(name, 0, 0);\n}\n', ['chown']),
    ('stat by path', 'void F() {\n    struct stat st;\n    ::stat(name, &st);\n}\n', ['stat']),
    ('lstat', 'void F() {\n    ::lstat(name, &st);\n}\n', ['lstat']),
    ('openat', 'void F() {\n    const int fd = openat(dir, name, O_RDONLY);\n}\n', ['openat']),
    ('creat', 'void F() {\n    creat(name, 0600);\n}\n', ['creat']),
    ('rename', 'void F() {\n    ::rename(a, b);\n}\n', ['rename']),
    ('renameat', 'void F() {\n    renameat(d, a, d, b);\n}\n', ['renameat']),
    ('unlinkat', 'void F() {\n    unlinkat(d, a, 0);\n}\n', ['unlinkat']),
    ('mkdir', 'void F() {\n    mkdir(a, 0700);\n}\n', ['mkdir']),
    ('rmdir', 'void F() {\n    rmdir(a);\n}\n', ['rmdir']),
    ('opendir', 'void F() {\n    DIR* d = opendir(a);\n}\n', ['opendir']),
    ('realpath', 'void F() {\n    char* r = realpath(a, nullptr);\n}\n', ['realpath']),
    ('mkstemp', 'void F() {\n    int fd = mkstemp(name);\n}\n', ['mkstemp']),
    ('mkdtemp', 'void F() {\n    char* d = mkdtemp(name);\n}\n', ['mkdtemp']),
    ('fopen', 'void F() {\n    FILE* f = std::fopen(name, "w");\n}\n', ['fopen']),
    ('open', 'void F() {\n    const int fd = ::open(name, O_RDONLY);\n}\n', ['open']),
    ('dlopen', 'void F() {\n    void* h = dlopen(name, RTLD_NOW);\n}\n', ['dlopen']),
    ('xmlSaveFile', 'void F() {\n    xmlSaveFile(name, doc);\n}\n', ['xmlSaveFile']),
    ('xmlSaveFormatFileEnc', 'void F() {\n    xmlSaveFormatFileEnc(name, doc, "UTF-8", 1);\n}\n',
     ['xmlSaveFormatFileEnc']),
    ('xmlReadFile', 'void F() {\n    doc = xmlReadFile(name, nullptr, 0);\n}\n', ['xmlReadFile']),
    ('xmlParseFile', 'void F() {\n    doc = xmlParseFile(name);\n}\n', ['xmlParseFile']),
    ('zip_open', 'void F() {\n    zip_t* z = zip_open(name, 0, &e);\n}\n', ['zip_open']),
    ('QLibrary', 'void F() {\n    QLibrary library(file);\n    library.load();\n}\n', ['QLibrary', 'QLibrary.load']),
    ('QPluginLoader', 'void F() {\n    QPluginLoader l(file);\n}\n', ['QPluginLoader']),
    ('QImageReader', 'void F() {\n    QImageReader r(file);\n}\n', ['QImageReader']),
    ('QImageWriter', 'void F() {\n    QImageWriter w;\n    w.setFileName(file);\n}\n', ['QImageWriter.setFileName']),
    ('std::ifstream', 'void F() {\n    std::ifstream in(name);\n}\n', ['std::ifstream']),
    ('std::ofstream open', 'void F() {\n    std::ofstream out;\n    out.open(name);\n}\n', ['ofstream.open']),
    ('std::filesystem', 'void F() {\n    std::filesystem::remove_all(p);\n}\n', ['std::filesystem::remove_all']),
    ('a QFile class member', 'class K {\n    QFile m_file;\n    void F() { m_file.open(QIODevice::ReadOnly); }\n};\n',
     ['QFile.open']),
    ('a call whose brackets a macro leaves open', '#define OPEN_FOR(p) ::open(p,\n', ['open']),
    ('a call at file scope', 'static const bool there = QFileInfo::exists(QStringLiteral("/etc/x"));\n',
     ['QFileInfo::exists']),
    ('a file class under another name', 'using Named = QFile;\nvoid F() {\n    Named f(path);\n}\n', ['QFile']),
    ('a lambda outside any function', 'const auto wipe = [](const QString& p) {\n    QFile::remove(p);\n};\n',
     ['QFile::remove in wipe']),
    ('a file class named by a macro', '#define Named QFile\nvoid F() {\n    Named f(path);\n}\n', ['QFile']),
    ('a folder QDir gives', 'void F() {\n    QDir::temp().removeRecursively();\n}\n', ['QDir::temp']),
    ('the folder of a QFileInfo', 'void F(const QFileInfo& info) {\n    info.dir().remove(name);\n}\n',
     ['QFileInfo.dir']),
    ('a folder made on what a call gives', 'void F() {\n    DataDir().mkpath(name);\n}\n', ['mkpath']),
    ('std::filesystem by another name', 'namespace stdfs = std::filesystem;\nvoid F() {\n    stdfs::remove_all(p);\n}\n',
     ['std::filesystem::remove_all']),
    ('std::filesystem unqualified', 'using namespace std::filesystem;\nvoid F() {\n    remove_all(p);\n}\n',
     ['std::filesystem::remove_all']),
    ('QUrl::fromLocalFile', 'void F() {\n    Open(QUrl::fromLocalFile(p));\n}\n', ['QUrl::fromLocalFile']),
]

# Not calls that name a file.
NOT_PLANTED = '''
#include <fstream>
// QFile f(path); in a comment, "QDir().mkpath(x)" in a text
void G(const QString& path);
QDir Folder(const QString& base);
bool open(const char* name);
zip_t* zip_open(const char* a0, int a1, int* a2);
void H() {
    const QString name = QFileInfo(path).fileName();
    const QString clean = QDir::cleanPath(path);
    std::vector<R>& open = Taken();
    QByteArray n = QFile::encodeName(path);
    std::remove(v.begin(), v.end(), 0);
    list.remove(3);
    open();
    file.open(QIODevice::ReadOnly);
    painter.save();
    if (done.load()) return;
    if (done.load(std::memory_order_acquire)) return;
    QImage canvas(640, 480, QImage::Format_RGB32);
    QPixmap pixmap(16, 16);
    button->setIcon(QIcon(pixmap));
    button->setIcon(QIcon(QPixmap::fromImage(canvas)));
    QList<QFileInfo> infos;
    const char* t = "QDir().mkpath(x)";
}
'''


def self_test():
    import tempfile
    ok = True

    def fail(what, faults):
        nonlocal ok
        ok = False
        print(f'self-test: {what}, got:\n  ' + '\n  '.join(faults or ['(no fault)']))

    with tempfile.TemporaryDirectory() as top:
        src = os.path.join(top, 'src')
        os.makedirs(os.path.join(src, 'admin'))
        os.makedirs(os.path.join(src, 'isam'))
        listing = os.path.join(top, 'list.txt')

        def write(rel, text):
            with open(os.path.join(top, rel), 'w', encoding='utf-8') as fh:
                fh.write(text)

        # Each form alone in the tree, with an empty list: a fault for each
        # call it plants, naming the file, the line and the kind.
        write('list.txt', '# nothing listed\n')
        for number, (what, text, kinds) in enumerate(PLANTED):
            path = os.path.join(src, 'admin', 'Planted.cpp')
            write('src/admin/Planted.cpp', text)
            faults = check(src, listing)
            for kind in kinds:
                wanted = f': {kind}' + ('' if ' in ' in kind else ' in ')
                if not any(f.startswith('src/admin/Planted.cpp:') and wanted in f for f in faults):
                    fail(f'{what}: wanted a fault for {kind}', faults)
            os.remove(path)

        # A member a header declares, called on in the file that includes it.
        write('src/admin/Held.h', 'class Held {\n    QDir m_folder;\n    void F();\n};\n')
        write('src/admin/Held.cpp', '#include "admin/Held.h"\nvoid Held::F()\n{\n    m_folder.removeRecursively();\n}\n')
        faults = check(src, listing)
        if not any(f.startswith('src/admin/Held.cpp:4: QDir.removeRecursively in Held::F') for f in faults):
            fail('a member declared in a header', faults)
        os.remove(os.path.join(src, 'admin', 'Held.h'))
        os.remove(os.path.join(src, 'admin', 'Held.cpp'))

        # Nothing in a comment, a text, a declaration, an algorithm's remove,
        # an atomic's load, a picture made by size; the door exempt.
        write('src/admin/Quiet.cpp', NOT_PLANTED)
        write('src/isam/file_door.cpp', 'int f() { return ::openat(1, "x", 0); }\n')
        faults = check(src, listing)
        if faults:
            fail('no fault wanted for the lines that name no file', faults)

        # A listed site: known by its function and its text.
        write('src/admin/Listed.cpp', '''
namespace {
void Save(const QString& path)
{
    QFile f(path);
    std::ofstream o(name);
    std::ofstream o2(
        name );  // laid out otherwise, the same text
}
}  // namespace
Backup::Backup(int a) : m_a(a), m_b{a}
{
    ::unlink(part.c_str());
    ::unlink(part.c_str());
}
void Backup::Run() const
{
    if constexpr (kWipe) {
        auto wipe = [&] { QFile::remove(part); };
    }
}
''')
        good = '''# a comment
src/admin/Listed.cpp Save `QFile f(path)`
src/admin/Listed.cpp Save `std::ofstream o(name)`
    -- a file the operator chose,
       on two lines
src/admin/Listed.cpp Save `std::ofstream o2(name)`
src/admin/Listed.cpp Backup::Backup `::unlink(part.c_str())` x2
src/admin/Listed.cpp Backup::Run `QFile::remove(part)`
    -- written new in a folder of its own
'''
        write('list.txt', good)
        faults = check(src, listing)
        if faults:
            fail('the listed sites stand as listed', faults)

        # The text of a listed call changed: its line fails, and the entry.
        write('list.txt', good.replace('`QFile f(path)`', '`QFile f(other)`'))
        faults = check(src, listing)
        if not (any(f.startswith('src/admin/Listed.cpp:5: QFile in Save: `QFile f(path)` is not in') and
                    'list.txt:2 lists `QFile f(other)` there' in f for f in faults)
                and any(f.startswith(f'{listing}:2: ') and 'no such call any more (now src/admin/Listed.cpp:5'
                        in f for f in faults) and len(faults) == 2):
            fail('a listed site whose text changed', faults)

        # The same call in another function is another site.
        write('list.txt', good.replace('Backup::Run `QFile', 'Backup::Backup `QFile'))
        faults = check(src, listing)
        if not any(f.startswith('src/admin/Listed.cpp:19: QFile::remove in Backup::Run') for f in faults):
            fail('a site in another function', faults)

        # One call more of a listed text, a site with no reason, a bad line.
        write('list.txt', good.replace(' x2', '') + 'src/admin/Gone.cpp F `fopen(x, "r")`\nnonsense\n')
        faults = check(src, listing)
        for w in [f'{listing}:7: src/admin/Listed.cpp Backup::Backup `::unlink(part.c_str())` lists 1 call(s), '
                  'the function makes 2 (lines 13, 14)',
                  f'{listing}:11: not "<file> <function> `<call>` [xN]"',
                  'have no reason',
                  f'{listing}:10: src/admin/Gone.cpp F `fopen(x, "r")`: no such call any more']:
            if not any(f.startswith(w) or w in f for f in faults):
                fail(f'wanted a fault "{w}"', faults)

        # A changed call made by the print of the sites: the kept reasons
        # stay, the changed call comes at the end with none.
        write('list.txt', good.replace('`QFile f(path)`', '`QFile f(other)`'))
        import io
        import contextlib
        printed = io.StringIO()
        with contextlib.redirect_stdout(printed):
            print_sites(src, listing)
        lines = printed.getvalue().rstrip('\n').split('\n')
        want_tail = ['# New or changed calls: each wants its reason ("    -- <reason>" after it)',
                     '#   was `QFile f(other)` -- a file the operator chose, on two lines',
                     'src/admin/Listed.cpp Save `QFile f(path)`']
        if lines[-3:] != want_tail or '       on two lines' not in lines or 'src/admin/Listed.cpp Save `QFile f(other)`' in lines:
            fail('the print of the sites', lines)
        write('list.txt', printed.getvalue().replace(want_tail[2], want_tail[2] + '\n    -- read only'))
        faults = check(src, listing)
        if faults:
            fail('the printed list with the reason given', faults)
    print('self-test passed' if ok else 'self-test FAILED')
    return 0 if ok else 1


def tell(faults):
    for f in faults:
        print(f)
    print(f'{len(faults)} fault(s)')


def main(argv):
    if len(argv) in (3, 4) and argv[1] == '--print-sites':
        return print_sites(*argv[2:])
    return source_checks.main(argv, __doc__, 2, check, self_test, tell,
                              'every call that names a file is listed with its reason')


if __name__ == '__main__':
    sys.exit(main(sys.argv))
