#!/usr/bin/env python3
"""Files named by a call, as the compiler reads them: every use in src/ of a
call or a class that takes a file's name stands in scripts/file-call-sites.txt
with the reason it may go around the door (isam/file_door.h).

    scripts/check-file-calls.py TOP BUILD LIST [-j N]
    scripts/check-file-calls.py --print-sites TOP BUILD LIST [-j N]
    scripts/check-file-calls.py --self-test BUILD

Every translation unit of BUILD/compile_commands.json that holds a file of
TOP/src/ (CMake's unity batches, which hold them eight by eight) is parsed by
libclang (Debian's python3-clang) with the build's own flags, the system
headers read once into a precompiled header. What it finds is what the
compiler binds, so every form is one form: a call, a member through any
object or temporary, an address taken (&QFile::remove), a using-declaration,
a name taken inside a macro's expansion, all are a reference to a
declaration this file lists (CALLS, CLASSES, FS_PURE); a macro whose body
names one (#define NAME fopen) is a site of its own, and so is an SQL text
that ATTACHes a file.

A site is known by its file, the function it stands in ("Class::name", the
variable's name outside any function, "#define NAME" for a macro, "-"
elsewhere) and its text: the call (or the declaration) holding the use,
comments dropped and spaces evened out; a site inside another is part of it.
The list holds one site a line, then the reason for the sites since the
previous reason on lines starting with spaces and "--"; "xN" when a function
makes the same call N times:

    src/admin/Backup.cpp WriteBackupZip `QFile::remove(part)` x4
        -- the zip's work file, outside the data folder

A site not listed, listed with another count, or listed and gone, fails; so
do a unit libclang cannot read (its errors named) and a file of src/ no unit
reads. A call in a template on a value of the template's own parameter type
is bound only when the template is used, and is not seen: name the class in
such code (a QFile&, not a T&). --print-sites prints the list
for the tree, the reasons kept, the new sites at the end without one. The
door itself (src/isam/file_door*.cpp and .h, file_write.cpp and .h) is the one
place exempt.
"""
import json
import multiprocessing
import os
import re
import shlex
import subprocess
import sys
import tempfile

try:
    import clang.cindex as ci
except ImportError:  # Debian's package, when python3 is not Debian's own
    sys.path.append('/usr/lib/python3/dist-packages')
    import clang.cindex as ci

EXEMPT = {'src/isam/file_door.cpp', 'src/isam/file_door.h', 'src/isam/file_door_inner.h',
          'src/isam/file_door_move.cpp', 'src/isam/file_door_lock.cpp', 'src/isam/file_write.cpp',
          'src/isam/file_write.h'}

# The C and POSIX calls, and the libraries' calls, that take a file's name
# (or a program's, or a name beside a folder's descriptor).
CALLS = set('''open open64 openat openat2 creat creat64 fopen fopen64 freopen remove unlink unlinkat
rename renameat renameat2 mkdir mkdirat rmdir truncate truncate64 link linkat symlink symlinkat
chmod fchmodat lchmod chown lchown fchownat stat stat64 lstat lstat64 fstatat fstatat64 statx
access faccessat euidaccess eaccess opendir scandir realpath canonicalize_file_name mkstemp
mkostemp mkstemps mkostemps mkdtemp mktemp tmpnam tempnam dlopen readlink readlinkat mkfifo
mkfifoat mknod mknodat utime utimes lutimes utimensat chdir chroot statvfs statfs nftw ftw glob
pathconf setxattr lsetxattr getxattr lgetxattr listxattr llistxattr removexattr lremovexattr
mount umount umount2 inotify_add_watch name_to_handle_at execv execve execvp execvpe execl execlp
execle fexecve posix_spawn posix_spawnp popen system syscall
sqlite3_open sqlite3_open16 sqlite3_open_v2 sqlite3_load_extension zip_open zip_source_file
zip_source_file_create workbook_new workbook_new_opt worksheet_insert_image
worksheet_insert_image_opt worksheet_set_background workbook_add_vba_project
workbook_add_signed_vba_project xmlSchemaNewParserCtxt xmlRelaxNGNewParserCtxt
xmlSchematronNewParserCtxt xmlLoadCatalog xmlLoadACatalog xmlLoadSGMLSuperCatalog
cupsPrintFile cupsPrintFiles ppdOpenFile'''.split())
# libxml2's, libxslt's and CUPS' other calls by file name (not the ...To
# forms, which take an output buffer).
CALLS_RE = re.compile(r'(?:xml|html|xslt|exslt)\w*?(?:File|Filename)(?!To$)\w*|cups\w*File\w*')
SQL_RE = re.compile(r'\bATTACH\s+(?:DATABASE\s+)?[?:@$\'"]|\bVACUUM\b.*\bINTO\b', re.I)

# std::filesystem: every call and class but these, which touch no file.
FS_PURE = set('''path u8path perms perm_options file_type copy_options directory_options file_time_type
filesystem_error file_status space_info temp_directory_path absolute relative proximate
hash_value swap begin end'''.split())

IO_PURE = set('''fileName errorString error unsetError isOpen close write read readAll readLine flush
pos seek atEnd handle bytesAvailable bytesToWrite getChar putChar peek canReadLine openMode
setTextModeEnabled isTextModeEnabled isSequential waitForReadyRead waitForBytesWritten skip
startTransaction commitTransaction rollbackTransaction isTransactionStarted readLineInto map unmap
size setObjectName objectName deleteLater setParent parent isReadable isWritable
setDirectWriteFallback directWriteFallback cancelWriting setAutoRemove autoRemove fileTemplate
encodeName decodeName metaObject qt_metacast qt_metacall tr'''.split())
PATH_PURE = set('''path filePath absolutePath absoluteFilePath relativeFilePath dirName fileName suffix
completeSuffix baseName completeBaseName isRelative isAbsolute isRoot setNameFilters nameFilters
setFilter filter setSorting sorting setPath makeAbsolute isValid errorString setAutoRemove
autoRemove cleanPath toNativeSeparators fromNativeSeparators separator listSeparator isRelativePath
isAbsolutePath match homePath tempPath rootPath currentPath nameFiltersFromString swap'''.split())
LIB_PURE = {'errorString', 'isLoaded', 'fileName', 'setLoadHints', 'loadHints', 'isLibrary',
            'staticInstances', 'staticPlugins', 'metaObject', 'qt_metacast', 'qt_metacall', 'tr'}

# The classes: (every member but these, or only these), what making one
# does. NAMED: a constructor with arguments counts (not one that copies or
# moves); ANY: the one with none too; NONE: none does (the object holds the
# name, its members look); for ONLY classes a constructor counts when the
# class is listed among them and its first argument is a file's name (a
# picture made from a file, not from data).
BUT, ONLY = 'but', 'only'
NONE, NAMED, ANY = 'none', 'named', 'any'
CLASSES = {
    'QFile': (BUT, IO_PURE, NAMED), 'QSaveFile': (BUT, IO_PURE, NAMED),
    'QTemporaryFile': (BUT, IO_PURE, ANY), 'QTemporaryDir': (BUT, PATH_PURE, ANY),
    'QFileDevice': (ONLY, {'setPermissions', 'resize', 'setFileTime'}, NAMED),
    'QLockFile': (BUT, {'setStaleLockTime', 'staleLockTime', 'isLocked', 'error'}, NAMED),
    'QFileInfo': (BUT, PATH_PURE, NONE), 'QDir': (BUT, PATH_PURE, NONE),
    'QDirIterator': (BUT, {'fileName', 'filePath', 'path'}, NAMED),
    'QStorageInfo': (ONLY, {'QStorageInfo', 'setPath', 'refresh', 'mountedVolumes', 'root'}, NAMED),
    'QFileSystemWatcher': (BUT, set(), NAMED),
    'QSettings': (BUT, set('''value setValue contains beginGroup endGroup beginReadArray beginWriteArray
                   endArray setArrayIndex childKeys childGroups allKeys group status remove clear
                   isWritable fileName format scope organizationName applicationName
                   setFallbacksEnabled fallbacksEnabled setAtomicSyncRequired isAtomicSyncRequired
                   setDefaultFormat defaultFormat'''.split()), ANY),
    'QLibrary': (BUT, LIB_PURE, NAMED), 'QPluginLoader': (BUT, LIB_PURE, NAMED),
    'QImage': (ONLY, {'QImage', 'load', 'save'}, NAMED),
    'QPixmap': (ONLY, {'QPixmap', 'load', 'save'}, NAMED),
    'QIcon': (ONLY, {'QIcon', 'addFile'}, NAMED),
    'QMovie': (ONLY, {'QMovie', 'setFileName'}, NAMED),
    'QImageReader': (ONLY, {'QImageReader', 'setFileName'}, NAMED),
    'QImageWriter': (ONLY, {'QImageWriter', 'setFileName'}, NAMED),
    'QPdfWriter': (ONLY, {'QPdfWriter'}, NAMED),
    'QTextDocumentWriter': (ONLY, {'QTextDocumentWriter', 'setFileName'}, NAMED),
    'QPrinter': (ONLY, {'setOutputFileName'}, NAMED),
    'QTranslator': (ONLY, {'load'}, NAMED),
    'QFontDatabase': (ONLY, {'addApplicationFont'}, NAMED),
    'QUrl': (ONLY, {'fromLocalFile'}, NAMED),
    'QDesktopServices': (ONLY, {'openUrl'}, NAMED),
    'QProcess': (ONLY, set('''start startDetached startCommand execute open setProgram setArguments
                 setStandardInputFile setStandardOutputFile setStandardErrorFile
                 setWorkingDirectory'''.split()), NAMED),
    'QMediaPlayer': (ONLY, {'setSource'}, NAMED), 'QSoundEffect': (ONLY, {'setSource'}, NAMED),
    'QAudioDecoder': (ONLY, {'setSource'}, NAMED),
    'QMediaRecorder': (ONLY, {'setOutputLocation'}, NAMED),
    'QMimeDatabase': (ONLY, {'mimeTypeForFile'}, NAMED),
    'QFileSystemModel': (ONLY, {'setRootPath', 'mkdir', 'remove', 'rmdir'}, NAMED),
    'std::basic_ifstream': (ONLY, {'basic_ifstream', 'open'}, NAMED),
    'std::basic_ofstream': (ONLY, {'basic_ofstream', 'open'}, NAMED),
    'std::basic_fstream': (ONLY, {'basic_fstream', 'open'}, NAMED),
    'std::basic_filebuf': (ONLY, {'open'}, NAMED),
}
NAME_TYPES = {'const QString &', 'const char *', 'const std::string &', 'const std::filesystem::path &',
              'const QStringList &', 'const std::filesystem::__cxx11::path &', 'const QDir &'}
FUNCTIONS = {ci.CursorKind.FUNCTION_DECL, ci.CursorKind.CXX_METHOD, ci.CursorKind.CONSTRUCTOR,
             ci.CursorKind.DESTRUCTOR, ci.CursorKind.CONVERSION_FUNCTION, ci.CursorKind.FUNCTION_TEMPLATE}
SCOPES = {ci.CursorKind.CLASS_DECL, ci.CursorKind.STRUCT_DECL, ci.CursorKind.CLASS_TEMPLATE,
          ci.CursorKind.UNION_DECL, ci.CursorKind.NAMESPACE,
          ci.CursorKind.CLASS_TEMPLATE_PARTIAL_SPECIALIZATION}
HOLDERS = {ci.CursorKind.CALL_EXPR, ci.CursorKind.VAR_DECL, ci.CursorKind.FIELD_DECL,
           ci.CursorKind.USING_DECLARATION}


def scope(decl):
    """The names the declaration stands in, outermost first, the library's
    own inner namespaces (std::__cxx11) left out."""
    names, c = [], decl.semantic_parent
    while c is not None and c.kind in SCOPES:
        if c.spelling and not c.spelling.startswith('_'):
            names.append(c.spelling)
        c = c.semantic_parent
    return names[::-1]


def counted(decl):
    """The name a use of `decl` is told by when it takes a file's name, or
    None."""
    if decl is None or decl.kind not in FUNCTIONS:
        return None
    where, name = scope(decl), decl.spelling
    if decl.kind == ci.CursorKind.CONSTRUCTOR:
        name = where[-1] if where else name
    if where[:2] == ['std', 'filesystem']:
        pure = FS_PURE & set(where[2:] + [name]) or name.startswith('operator')
        return None if pure else '::'.join(where + [decl.spelling])
    if where in ([], ['std']) and decl.kind in (ci.CursorKind.FUNCTION_DECL, ci.CursorKind.FUNCTION_TEMPLATE):
        if decl.get_num_template_arguments() <= 0 and (name in CALLS or CALLS_RE.fullmatch(name)):
            return name
        for i in range(max(decl.get_num_template_arguments(), 0)):  # std::make_unique<QFile>
            made = decl.get_template_argument_type(i).get_declaration()
            if made.kind in SCOPES and '::'.join(scope(made) + [made.spelling]) in CLASSES:
                return f'{name}<{made.spelling}>'
        return None
    cls = '::'.join(where)
    if cls not in CLASSES:
        return None
    mode, members, made = CLASSES[cls]
    if decl.kind == ci.CursorKind.CONSTRUCTOR:
        if decl.is_copy_constructor() or decl.is_move_constructor() or made == NONE:
            return None
        args = list(decl.get_arguments())
        if mode == ONLY:
            if name not in members or not args or args[0].type.spelling not in NAME_TYPES:
                return None
        elif not args and made != ANY:
            return None
        return f'{cls}::{name}'
    if (decl.spelling in members) == (mode == ONLY):
        return f'{cls}::{decl.spelling}'
    return None


def references(cursor):
    """The declarations a cursor names: its own, or each one an overloaded
    name (a using-declaration, a call in a template) may mean."""
    if cursor.kind == ci.CursorKind.OVERLOADED_DECL_REF:
        n = ci.conf.lib.clang_getNumOverloadedDecls(cursor)
        return [ci.conf.lib.clang_getOverloadedDecl(cursor, i) for i in range(n)]
    if cursor.kind in (ci.CursorKind.DECL_REF_EXPR, ci.CursorKind.MEMBER_REF_EXPR,
                       ci.CursorKind.CALL_EXPR):
        return [cursor.referenced]
    return []


def text_of(tu, extent):
    """The tokens of an extent as it stands in the file (a macro's use, not
    its body), comments dropped and spaces evened out."""
    start, end = extent.start, extent.end
    extent = ci.SourceRange.from_locations(
        ci.SourceLocation.from_position(tu, start.file, start.line, start.column),
        ci.SourceLocation.from_position(tu, end.file, end.line, end.column))
    tokens = list(tu.get_tokens(extent=extent))
    if len(tokens) == 1:  # inside a macro's arguments: the macro's whole use
        after = ci.SourceLocation.from_position(tu, start.file, start.line + 30, 1)
        rest, depth = list(tu.get_tokens(extent=ci.SourceRange.from_locations(extent.start, after))), 0
        for i, t in enumerate(rest[1:], 1):
            depth += {'(': 1, ')': -1}.get(t.spelling, 0)
            if depth == 0:
                tokens = rest[:i + 1] if i > 1 else tokens
                break
    out, last = [], None
    for t in tokens:
        e = t.extent
        if last is not None and (e.start.line, e.start.column) != last and out[-1] not in '([' \
                and t.spelling not in ')],;':
            out.append(' ')
        out.append(t.spelling)
        last = (e.end.line, e.end.column)
    return ''.join(out)


def function_name(c, outside):
    """The name a site inside `c` is told by; `outside` the one around it."""
    if c.kind in FUNCTIONS:
        names, p = [c.spelling], c.semantic_parent
        while p is not None and p.kind in SCOPES and p.kind != ci.CursorKind.NAMESPACE:
            names.insert(0, p.spelling)
            p = p.semantic_parent
        return '::'.join(names)
    if c.kind == ci.CursorKind.VAR_DECL and outside == '-':
        return c.spelling
    return outside


def scan_unit(job):
    """(sites, project files read) of one translation unit: a site is (file,
    function, text, line, start, end)."""
    top, directory, source, args = job
    top_src = os.path.join(top, 'src') + os.sep
    tu = ci.Index.create(excludeDecls=True).parse(source, args=args,
                                 options=ci.TranslationUnit.PARSE_DETAILED_PROCESSING_RECORD)
    errors = [str(d) for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error]
    if errors:  # a unit the compiler cannot read is not checked
        return [], [], [f'{source}: not read: ' + '; '.join(errors[:3])]
    read = {i.include.name for i in tu.get_includes()} | {source}
    sites = []

    def site(holder, function, text=None):
        e = holder.extent
        rel = os.path.relpath(e.start.file.name, top)
        sites.append((rel, function, text or text_of(tu, e), e.start.line, e.start.offset, e.end.offset))

    def walk(c, function, holders):
        for name in filter(None, map(counted, references(c))):
            at = next((i for i in range(len(holders) - 1, -1, -1) if holders[i].kind in HOLDERS), None)
            holder = c if at is None else holders[at]
            if c is holder and c.referenced.kind == ci.CursorKind.CONSTRUCTOR:  # a variable made: its declaration
                while at > 0 and holders[at - 1].kind == ci.CursorKind.UNEXPOSED_EXPR:
                    at -= 1
                if at > 0 and holders[at - 1].kind == ci.CursorKind.VAR_DECL:
                    holder = holders[at - 1]
            site(holder, function)
        if c.kind == ci.CursorKind.STRING_LITERAL and SQL_RE.search(c.spelling):
            site(c, function)
        for child in c.get_children():
            walk(child, function_name(child, function), holders + [child])

    for c in tu.cursor.get_children():
        f = c.location.file
        if f is None or not f.name.startswith(top_src) or os.path.relpath(f.name, top) in EXEMPT:
            continue
        if c.kind == ci.CursorKind.MACRO_DEFINITION:
            words = [t.spelling for t in c.get_tokens()][1:]
            named = [w for w in words if w in CALLS or CALLS_RE.fullmatch(w) or w in CLASSES]
            if named:
                site(c, '#define ' + c.spelling, ' '.join(named))
            continue
        walk(c, function_name(c, '-'), [c])
    return sites, [os.path.relpath(r, top) for r in read if r.startswith(top_src)], []


def arguments(entry):
    """The compiler's arguments of a compile_commands.json entry, without the
    compiler, the output and the source."""
    args = shlex.split(entry['command'])[1:] if 'command' in entry else entry['arguments'][1:]
    out, skip = [], False
    for a in args:
        if skip or a in ('-o', '-c'):
            skip = not skip
            continue
        if a != entry['file']:
            out.append(a)
    return out


def own_pch(build, entries):
    """The build's precompiled header made again by the build's compiler
    with its macros kept for libclang (the build's own keeps none), once
    per build of it."""
    entry = next((e for e in entries if e['file'].endswith('cmake_pch.hxx.cxx')), None)
    if entry is None:
        return None
    args = shlex.split(entry['command']) if 'command' in entry else list(entry['arguments'])
    ours = os.path.join(build, 'file-calls.pch')
    theirs = os.path.join(entry['directory'], args[args.index('-o') + 1])
    if os.path.exists(ours) and os.path.getmtime(ours) > os.path.getmtime(theirs):
        return ours
    part = f'{ours}.{os.getpid()}'
    args[args.index('-o') + 1] = part
    args[1:1] = ['-Xclang', '-detailed-preprocessing-record']
    subprocess.run(args, cwd=entry['directory'], check=True)
    os.replace(part, ours)
    return ours


def scan(top, build, jobs):
    """(sites, faults) of the whole tree."""
    with open(os.path.join(build, 'compile_commands.json'), encoding='utf-8') as fh:
        entries = json.load(fh)
    ours = own_pch(build, entries)
    units, top_src = [], os.path.join(top, 'src') + os.sep
    for e in entries:
        source = os.path.join(e['directory'], e['file'])
        if '/Unity/' in source:
            with open(source, encoding='utf-8') as fh:
                holds_src = top_src in fh.read()
        else:
            holds_src = source.startswith(top_src)
        if not holds_src or '_autogen' in source:
            continue
        args = arguments(e)
        if '-include-pch' in args:
            args[args.index('-include-pch') + 2] = ours
        units.append((top, e['directory'], source, args))
    with multiprocessing.Pool(jobs) as pool:
        results = pool.map(scan_unit, units, chunksize=1)
    sites, read, faults = {}, set(), []
    for found, files, unread in results:
        read.update(files)
        faults += unread
        for s in found:
            sites[(s[0], s[4], s[5])] = s
    # A site inside another of the same function is part of it.
    kept = [s for s in sites.values()
            if not any(o is not s and o[0] == s[0] and o[1] == s[1] and o[4] <= s[4] and s[5] <= o[5]
                       for o in sites.values())]
    for root, _, files in os.walk(os.path.join(top, 'src')):
        for name in files:
            rel = os.path.relpath(os.path.join(root, name), top)
            if name.endswith('.cpp') and rel not in read and rel not in EXEMPT:
                faults.append(f'{rel}: read by no translation unit of {build}/compile_commands.json')
    return kept, faults


SITE_RE = re.compile(r'^(\S+) (#define \S+|\S+) `(.*)`(?: x(\d+))?$')


def read_list(path):
    """({(file, function, text): [count, line, reason]}, faults, [(key,
    reason lines)] in the list's order)."""
    listed, faults, order, pending = {}, [], [], []
    with open(path, encoding='utf-8') as fh:
        lines = fh.read().split('\n')
    for number, line in enumerate(lines, 1):
        if line.startswith((' ', '\t')) and line.strip():
            if line.strip().startswith('--'):
                if not pending:
                    faults.append(f'{path}:{number}: a reason with no site above it')
                for key in pending:
                    listed[key][2] = line.strip()
                order.append((None, [line]))
                pending = []
            elif order and order[-1][0] is None:
                order[-1][1].append(line)
            continue
        if not line.strip() or line.startswith('#'):
            order.append((None, [line]))
            continue
        m = SITE_RE.match(line)
        if not m:
            faults.append(f'{path}:{number}: not "<file> <function> `<text>` [xN]" nor "    -- <reason>"')
            continue
        key = m.group(1, 2, 3)
        if key in listed:
            faults.append(f'{path}:{number}: listed twice')
        listed[key] = [int(m.group(4) or 1), number, None]
        pending.append(key)
        order.append((key, [line]))
    for key in pending:
        faults.append(f'{path}:{listed[key][1]}: no reason ("    -- <reason>" after it)')
    return listed, faults, order


def tally(sites):
    found = {}
    for s in sorted(sites, key=lambda s: (s[0], s[3])):
        found.setdefault(s[:3], []).append(s)
    return found


def check(top, build, list_path, jobs):
    sites, faults = scan(top, build, jobs)
    listed, list_faults, _ = read_list(list_path)
    faults += list_faults
    found = tally(sites)
    for key, at in found.items():
        file, function, text = key
        if key not in listed:
            faults.append(f'{file}:{at[0][3]}: not listed: {file} {function} `{text}`'
                          + (f' x{len(at)}' if len(at) > 1 else ''))
        elif listed[key][0] != len(at):
            faults.append(f'{list_path}:{listed[key][1]}: listed x{listed[key][0]}, made {len(at)} times')
    for key, (count, number, _) in listed.items():
        if key not in found:
            faults.append(f'{list_path}:{number}: gone: {key[0]} {key[1]} `{key[2]}`')
    return faults


def print_sites(top, build, list_path, jobs):
    sites, faults = scan(top, build, jobs)
    found = tally(sites)
    _, _, order = read_list(list_path)

    def line(key):
        n = len(found[key])
        return f'{key[0]} {key[1]} `{key[2]}`' + (f' x{n}' if n > 1 else '')
    out = []
    for key, lines in order:
        if key in found:
            out.append(line(key))
        elif key is None and not (lines[0].startswith((' ', '\t')) and not (out and SITE_RE.match(out[-1]))):
            out.extend(lines)  # a comment, or the reason of sites that stand
    listed = {key for key, _ in order}
    new = [line(key) for key in found if key not in listed]
    if new:
        out += ['# Not yet listed: each needs its reason'] + new
    print('\n'.join(out).rstrip('\n'))
    for f in faults:
        print(f, file=sys.stderr)


# Each form in a function of its own, named for the form: the self test
# wants a site in each.
PLANTED = r'''
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLibrary>
#include <QProcess>
#include <QSettings>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <unistd.h>
#include <sys/syscall.h>
#define OPENER fopen
QDir Folder() { return QDir(QStringLiteral("x")); }
void call_fopen() { std::fclose(std::fopen("a", "r")); }
void member_on_returned_dir() { Folder().removeRecursively(); }
void member_on_variable(QFile& f) { f.remove(); }
void address_through_invoke() { std::invoke(static_cast<bool (*)(const QString&)>(&QFile::remove), QString()); }
void address_through_function() { std::function<bool(QFile&)> f = static_cast<bool (QFile::*)()>(&QFile::remove); }
void using_declaration() { using std::filesystem::remove_all; }
void through_macro() { OPENER("a", "r"); }
void process_output(QProcess& p) { p.setStandardOutputFile(QStringLiteral("a")); }
void process_errors(QProcess& p) { p.setStandardErrorFile(QStringLiteral("a")); }
void process_start(QProcess& p) { p.start(QStringLiteral("a"), {}); }
void process_execute() { QProcess::execute(QStringLiteral("a"), {}); }
void open_url() { QDesktopServices::openUrl(QUrl::fromLocalFile(QStringLiteral("a"))); }
void call_popen() { popen("a", "r"); }
void call_system() { std::system("a"); }
void call_syscall() { syscall(SYS_unlink, "a"); }
void made_unique() { auto f = std::make_unique<QFile>(QStringLiteral("a")); }
void made_with_new() { delete new QFile(QStringLiteral("a")); }
void temporary_info() { (void)QFileInfo(QStringLiteral("a")).isFile(); }
void picture() { QImage image(QStringLiteral("a.png")); }
void settings() { QSettings s(QStringLiteral("a"), QSettings::IniFormat); }
void library() { QLibrary l(QStringLiteral("a")); }
void stream() { std::ofstream o("a"); }
void sqlite(sqlite3** db) { sqlite3_open_v2("a", db, 0, nullptr); }
void attach() { const char* sql = "ATTACH DATABASE ?1 AS other"; (void)sql; }
// Not sites: a picture made from data, the path's text, an algorithm's remove.
void quiet(std::vector<int>& v, QFileInfo& i) { QImage image(4, 4, QImage::Format_RGB32);
    (void)i.fileName(); v.erase(std::remove(v.begin(), v.end(), 1), v.end()); }
'''


def self_test(build):
    with open(os.path.join(build, 'compile_commands.json'), encoding='utf-8') as fh:
        entries = json.load(fh)
    flags = ['-std=c++20', '-fPIC']
    for e in entries:  # every include folder and Qt module the build names
        args = arguments(e)
        for i, a in enumerate(args):
            if a in ('-isystem', '-I') and args[i + 1] not in flags:
                flags += ['-isystem', args[i + 1]]
            elif a.startswith('-DQT_') and a not in flags:
                flags.append(a)
    failures = []
    with tempfile.TemporaryDirectory() as top:
        os.makedirs(os.path.join(top, 'src', 'admin'))
        os.makedirs(os.path.join(top, 'build'))
        planted = os.path.join(top, 'src', 'admin', 'Planted.cpp')
        with open(planted, 'w', encoding='utf-8') as fh:
            fh.write(PLANTED)
        with open(os.path.join(top, 'build', 'compile_commands.json'), 'w', encoding='utf-8') as fh:
            json.dump([{'directory': top, 'file': planted,
                        'command': shlex.join(['clang++'] + flags + ['-c', planted])}], fh)
        sites, _ = scan(top, os.path.join(top, 'build'), 1)
        found = tally(sites)
        forms = re.findall(r'^void (\w+)\(', PLANTED, re.M) + ['#define OPENER']
        for form in forms:
            hit = [k for k in found if k[1] == form]
            if (form == 'quiet') == bool(hit):
                failures.append(f'{form}: ' + ('a site found where none is' if hit else 'not caught'))
        # Listed, the tree passes; a call moved to another function, and a
        # file no unit reads, fail.
        listing = os.path.join(top, 'list.txt')
        lines = [f'{k[0]} {k[1]} `{k[2]}`' for k in found] + ['    -- planted']
        with open(listing, 'w', encoding='utf-8') as fh:
            fh.write('\n'.join(lines) + '\n')
        if check(top, os.path.join(top, 'build'), listing, 1):
            failures.append('the planted file with every site listed fails')
        with open(planted, 'a', encoding='utf-8') as fh:
            fh.write('void call_popen2() { popen("a", "r"); }\n')
        with open(planted, encoding='utf-8') as fh:
            text = fh.read().replace('void call_popen() { popen("a", "r"); }', 'void call_popen() {}')
        with open(planted, 'w', encoding='utf-8') as fh:
            fh.write(text)
        with open(os.path.join(top, 'src', 'admin', 'Unbuilt.cpp'), 'w', encoding='utf-8') as fh:
            fh.write('void f() { popen("a", "r"); }\n')
        faults = check(top, os.path.join(top, 'build'), listing, 1)
        for wanted in ('gone: src/admin/Planted.cpp call_popen `', 'not listed: src/admin/Planted.cpp call_popen2 `',
                       'src/admin/Unbuilt.cpp: read by no translation unit'):
            if not any(wanted in f for f in faults):
                failures.append(f'wanted "{wanted}", got: ' + '; '.join(faults))
    if failures:
        print('self-test: the sites found:\n  ' + '\n  '.join(f'{k[1]} `{k[2]}`' for k in found))
    for f in failures:
        print('self-test:', f)
    print('self-test: ' + ('failed' if failures else f'every form caught ({len(forms) - 1} forms)'))
    return 1 if failures else 0


def main(argv):
    jobs = os.cpu_count() or 1
    if '-j' in argv:
        i = argv.index('-j')
        jobs = int(argv[i + 1])
        del argv[i:i + 2]
    if argv[1:2] == ['--self-test'] and len(argv) == 3:
        return self_test(argv[2])
    if argv[1:2] == ['--print-sites'] and len(argv) == 5:
        print_sites(os.path.abspath(argv[2]), os.path.abspath(argv[3]), argv[4], jobs)
        return 0
    if len(argv) != 4:
        print(__doc__)
        return 2
    faults = check(os.path.abspath(argv[1]), os.path.abspath(argv[2]), argv[3], jobs)
    for f in faults:
        print(f)
    if not faults:
        print('Every call that names a file is listed with its reason.')
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
