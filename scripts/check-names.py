#!/usr/bin/env python3
"""One name, one meaning: fails when a type or a free function of the program
is defined in two folders of src/, a type in two files, or a function's
overloads in two headers of one folder (a call that sees both headers would be
ambiguous).

    scripts/check-names.py SRC_DIR [--nm NM] [--tests TESTS_DIR] [FOLDER=LIBRARY ...]
    scripts/check-names.py --self-test [--nm NM --cxx CXX]

Two sources of names, per folder (src/<folder>/ and its subfolders):
- the sources: types defined at namespace scope (struct, class, union, enum,
  `using X =`, typedef; not nested in a class or a function, not forward
  declarations, not in an anonymous namespace) and free functions declared or
  defined at namespace scope (not `static`, not in an anonymous namespace,
  members and operators left out);
- the folder's static library when given: the functions it defines with
  external linkage (`nm`, text symbols), demangled, members left out. This
  catches what the source reading cannot see (functions made by macros).
Names local to a file (anonymous namespace, `static`, a `constexpr` variable)
may repeat in other folders: they are not the program's names. Within one
folder of src/ or of TESTS_DIR they may not: the unity build compiles a
folder's files together in batches of its own choosing. Names are taken with their
namespace (`Dispatcher::Register` is not `Register`); overloads count as one
name. Operators are compared by their whole signature.
"""
import os
import re
import subprocess
import sys
from collections import defaultdict

SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.cxx')

KEYWORDS = {
    'alignas', 'alignof', 'asm', 'auto', 'bool', 'break', 'case', 'catch', 'char', 'char8_t', 'char16_t',
    'char32_t', 'class', 'co_await', 'co_return', 'co_yield', 'concept', 'const', 'consteval', 'constexpr',
    'constinit', 'const_cast', 'continue', 'decltype', 'default', 'delete', 'do', 'double', 'dynamic_cast',
    'else', 'enum', 'explicit', 'export', 'extern', 'false', 'float', 'for', 'friend', 'goto', 'if', 'inline',
    'int', 'long', 'mutable', 'namespace', 'new', 'noexcept', 'nullptr', 'operator', 'private', 'protected',
    'public', 'register', 'reinterpret_cast', 'requires', 'return', 'short', 'signed', 'sizeof', 'static',
    'static_assert', 'static_cast', 'struct', 'switch', 'template', 'this', 'thread_local', 'throw', 'true',
    'try', 'typedef', 'typeid', 'typename', 'union', 'unsigned', 'using', 'virtual', 'void', 'volatile',
    'wchar_t', 'while', 'final', 'override',
}

TOKEN_RE = re.compile(r'''
    (?P<ws>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^()\\\s]{0,16})\((?:.|\n)*?\)(?P=delim)")
  | (?P<str>(?:u8|u|U|L)?"(?:\\.|[^"\\\n])*")
  | (?P<chr>(?:u8|u|U|L)?'(?:\\.|[^'\\\n])*')
  | (?P<num>\.?\d(?:[\w.']|[eEpP][+-])*)
  | (?P<id>[A-Za-z_]\w*)
  | (?P<punct>::|->|\.\.\.|<<=|>>=|[-+*/%&|^!=<>]=|&&|\|\||<<|>>|\+\+|--|.)
''', re.S | re.X)


def strip_preprocessor(text):
    """Blanks every preprocessor line (with its continuations), keeping the
    line count so positions stay right."""
    out = []
    continued = False
    for line in text.split('\n'):
        if continued or line.lstrip().startswith('#'):
            continued = line.endswith('\\')
            out.append('')
        else:
            out.append(line)
    return '\n'.join(out)


def tokenize(text):
    tokens = []
    line = 1
    for m in TOKEN_RE.finditer(strip_preprocessor(text)):
        kind = m.lastgroup if m.lastgroup != 'delim' else 'raw'
        value = m.group(0)
        if kind in ('raw', 'str', 'chr'):
            tokens.append(('str', '""', line))
        elif kind in ('id', 'num', 'punct'):
            tokens.append((kind, value, line))
        line += value.count('\n')
    return tokens


def matching(tokens, i, open_, close):
    """Index of the token closing the bracket opened at i (or len(tokens))."""
    depth = 0
    for j in range(i, len(tokens)):
        v = tokens[j][1]
        if v == open_:
            depth += 1
        elif v == close:
            depth -= 1
            if depth == 0:
                return j
    return len(tokens)


def skip_template_header(stmt):
    """Drops a leading `template <...>` (several, for members of templates)."""
    while len(stmt) >= 2 and stmt[0][1] == 'template' and stmt[1][1] == '<':
        depth = 0
        for j in range(1, len(stmt)):
            v = stmt[j][1]
            if v == '<':
                depth += 1
            elif v == '>':
                depth -= 1
            elif v == '>>':
                depth -= 2
            if depth <= 0:
                stmt = stmt[j + 1:]
                break
        else:
            return []
    return stmt


class FileNames:
    def __init__(self):
        self.types = []      # (qualified name, line)
        self.functions = []  # (qualified name, line)
        self.unbalanced = 0  # the line where the braces stopped matching
        self.local = []      # (qualified name, line): names local to the file


def scan(text):
    """The namespace-scope types and free functions of one source file."""
    tokens = tokenize(text)
    found = FileNames()
    # Scope stack: ('ns', name) named namespace, ('anon',) anonymous namespace,
    # ('extern',) extern "C" block, ('class',) a class or enum body, ('other',)
    # anything else (a function body, an initializer).
    scopes = []
    stmt = []  # tokens of the statement in progress at the current scope

    def at_namespace_scope():
        return all(s[0] in ('ns', 'group', 'extern') for s in scopes)

    def qualified(name):
        return '::'.join([s[1] for s in scopes if s[0] == 'ns'] + [name])

    def at_file_scope():
        """Namespace scope, an anonymous namespace included."""
        return all(s[0] in ('ns', 'group', 'extern', 'anon') for s in scopes)

    def in_anonymous():
        return any(s[0] == 'anon' for s in scopes)

    def local_name(st):
        """The name a statement at file scope gives to something local to the
        file (in an anonymous namespace, `static`, or a `constexpr`
        variable), or None."""
        st = skip_template_header(st)
        if not st or st[0][1] in ('using', 'typedef', 'friend', 'namespace', 'extern', 'static_assert',
                                  'template', 'enum', 'struct', 'class', 'union'):
            if in_anonymous() and len(st) >= 3 and st[0][1] == 'using' and st[1][0] == 'id' and st[2][1] == '=':
                return st[1][1]
            if in_anonymous() and st and st[0][1] == 'typedef':
                ids = [t for t in st if t[0] == 'id']
                return ids[-1][1] if ids else None
            return None
        words = {t[1] for t in st}
        if not (in_anonymous() or 'static' in words or ('constexpr' in words and 'inline' not in words)):
            return None
        head = []
        for t in st:
            if t[1] == '=':
                break
            head.append(t)
        while head and head[-1][1] == ']':
            while head and head[-1][1] != '[':
                head.pop()
            if head:
                head.pop()
        if head and head[-1][0] == 'paren':
            head.pop()
        if len(head) < 2 or 'operator' in words:
            return None
        name = head[-1]
        if name[0] != 'id' or name[1] in KEYWORDS or head[-2][1] in ('::', '.', '->', '~'):
            return None
        return name[1]

    def type_definition(st):
        """(name or None, is definition) for a statement ending at `{`."""
        st = skip_template_header(st)
        for k, tok in enumerate(st):
            if tok[1] in ('struct', 'class', 'union', 'enum'):
                rest = st[k + 1:]
                if tok[1] == 'enum' and rest and rest[0][1] in ('class', 'struct'):
                    rest = rest[1:]
                name = None
                j = 0
                while j < len(rest):
                    v = rest[j][1]
                    if v == '[' and j + 1 < len(rest) and rest[j + 1][1] == '[':
                        j = matching(rest, j, '[', ']') + 1
                        continue
                    if v in ('alignas',) or (rest[j][0] == 'id' and j + 1 < len(rest) and rest[j + 1][1] == '('):
                        # alignas(...) or an export macro with arguments
                        j = matching(rest, j + 1, '(', ')') + 1
                        continue
                    if rest[j][0] == 'id' and v != 'final':
                        name = v
                        j += 1
                        continue
                    break
                after = rest[j][1] if j < len(rest) else '{'
                if after == 'final':
                    after = rest[j + 1][1] if j + 1 < len(rest) else '{'
                if after in ('{', ':'):
                    return name, True
                return None, False
            if tok[1] in ('=', '(', ')'):
                break
        return None, False

    def function_name(st):
        """The name of a free function declared by the statement `st`, which
        has just reached its first `(` at depth 0; None when not a function."""
        st = skip_template_header(st)
        if not st or any(t[1] in ('=', 'static', 'typedef', 'using', 'friend', 'return', 'namespace')
                         for t in st):
            return None
        name_tok = st[-1]
        if name_tok[0] != 'id' or name_tok[1] in KEYWORDS:
            return None
        before = st[:-1]
        # Specifiers and the return type: at least one token of a type.
        body = [t for t in before if t[1] not in ('inline', 'constexpr', 'consteval', 'extern', '""',
                                                   '[[', 'explicit', 'virtual')]
        if not body:
            return None
        if before[-1][1] == '::':
            return None  # Class::member (or ns::f defined outside its namespace: not seen here)
        if before[-1][1] == '~':
            return None
        if any(t[1] == 'operator' for t in st):
            return None
        last = body[-1]
        if not (last[0] == 'id' or last[1] in ('*', '&', '&&', '>', '>>')):
            return None
        # A macro call at file scope such as Q_DECLARE_METATYPE(X) has no
        # return type; `struct X f(` is an elaborated return type: still fine.
        return name_tok[1]

    i = 0
    n = len(tokens)
    while i < n:
        kind, v, line = tokens[i]
        if v == '{':
            st = stmt
            if st and st[0][1] == 'inline' and len(st) > 1 and st[1][1] == 'namespace':
                st = st[1:]
            if st and st[0][1] == 'namespace':
                names = [t[1] for t in st[1:] if t[0] == 'id']
                if names:
                    for nm in names:
                        scopes.append(('ns', nm))
                    # A nested `namespace a::b {` closes with one brace.
                    scopes.append(('group', len(names)))
                else:
                    scopes.append(('anon',))
            elif st and st[0][1] == 'extern' and len(st) == 2 and st[1][0] == 'str':
                scopes.append(('extern',))
            else:
                name, is_def = type_definition(st)
                if is_def:
                    if name and at_namespace_scope():
                        found.types.append((qualified(name), stmt[0][2] if stmt else line))
                    elif name and at_file_scope():
                        found.local.append((qualified(name), stmt[0][2] if stmt else line))
                    scopes.append(('class',))
                else:
                    if at_file_scope() and st:
                        local = local_name(st)
                        if local:
                            found.local.append((qualified(local), st[0][2]))
                    scopes.append(('other',))
                    # A function body: the function was recorded at its `(`.
            stmt = []
            i += 1
            continue
        if v == '}':
            if not scopes:
                found.unbalanced = line
            if scopes:
                top = scopes.pop()
                if top[0] == 'group':
                    for _ in range(top[1]):
                        scopes.pop()
            stmt = []
            i += 1
            continue
        if v == ';':
            if at_file_scope() and stmt:
                local = local_name(stmt)
                if local:
                    found.local.append((qualified(local), stmt[0][2]))
            if at_namespace_scope() and stmt:
                st = skip_template_header(stmt)
                if st and st[0][1] == 'using' and len(st) >= 3 and st[1][0] == 'id' and st[2][1] == '=':
                    found.types.append((qualified(st[1][1]), st[0][2]))
                elif st and st[0][1] == 'typedef':
                    ids = [t for t in st if t[0] == 'id']
                    name = None
                    for t in st:
                        inner = t[3] if t[0] == 'paren' else []
                        if len(inner) >= 2 and inner[0][1] == '*' and inner[1][0] == 'id':
                            name = inner[1][1]  # typedef R (*Name)(...)
                            break
                    if name is None and ids:
                        name = ids[-1][1]
                    if name:
                        found.types.append((qualified(name), st[0][2]))
            stmt = []
            i += 1
            continue
        if v == '(':
            close = matching(tokens, i, '(', ')')
            angle = sum({'<': 1, '>': -1, '>>': -2}.get(t[1], 0) for t in stmt)
            if angle > 0:
                # Inside template arguments: std::function<void(int)> F(...)
                stmt.append(('tparen', '()', line, tokens[i + 1:close]))
                i = close + 1
                continue
            if at_namespace_scope() and not any(t[0] == 'paren' for t in stmt):
                name = function_name(stmt)
                if name:
                    found.functions.append((qualified(name), line))
            if at_file_scope() and not any(t[0] == 'paren' for t in stmt) and \
                    (in_anonymous() or any(t[1] == 'static' for t in stmt)):
                name = function_name([t for t in stmt if t[1] != 'static'])
                if name:
                    found.local.append((qualified(name), line))
            # The parenthesised part, kept as one token so that `=`, braces
            # and parentheses inside it do not end or open anything.
            macro_call = len(stmt) == 1 and stmt[0][0] == 'id'
            stmt.append(('paren', '()', line, tokens[i + 1:close]))
            i = close + 1
            # A macro call without a semicolon, such as Q_DECLARE_METATYPE(X),
            # ends at its line.
            if macro_call and i < n and close < n and tokens[i][2] > tokens[close][2] and \
                    tokens[i][1] not in ('{', ';', ':', 'const', 'noexcept', '->', 'override'):
                stmt = []
            continue
        if v == '[' and i + 1 < n and tokens[i + 1][1] == '[':
            i = matching(tokens, i, '[', ']') + 1
            continue
        stmt.append(tokens[i])
        i += 1
    if scopes and not found.unbalanced:
        found.unbalanced = n and tokens[-1][2]
    return found


def source_names(src_dir):
    """{folder: {'type'|'function': {name: [places]}}} from the sources."""
    names = defaultdict(lambda: {'type': defaultdict(list), 'function': defaultdict(list)})
    unreadable = []
    for folder in sorted(os.listdir(src_dir)):
        root = os.path.join(src_dir, folder)
        if not os.path.isdir(root):
            continue
        for dirpath, _, files in os.walk(root):
            for f in sorted(files):
                if not f.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(dirpath, f)
                rel = os.path.relpath(path, src_dir)
                with open(path, encoding='utf-8', errors='replace') as fh:
                    found = scan(fh.read())
                if found.unbalanced:
                    unreadable.append(f'{rel}:{found.unbalanced}')
                for name, line in found.types:
                    names[folder]['type'][name].append(f'{rel}:{line}')
                for name, line in found.functions:
                    names[folder]['function'][name].append(f'{rel}:{line}')
    return names, unreadable


def local_clashes(roots):
    """Names local to a file (anonymous namespace, `static`, `constexpr`)
    defined by two source files of one folder: the unity build compiles a
    folder's files together in batches, and which files share a batch is the
    build tool's choice, so such a name breaks the build sooner or later.
    Each folder counts on its own (a subfolder is a target of its own);
    headers are left out, as they are included whole once per batch."""
    problems = []
    for root in roots:
        if not root or not os.path.isdir(root):
            continue
        base = os.path.dirname(os.path.abspath(root))
        for dirpath, _, files in sorted(os.walk(root)):
            seen = defaultdict(list)
            for f in sorted(files):
                if not f.endswith(('.cpp', '.cc', '.cxx')):
                    continue
                path = os.path.join(dirpath, f)
                rel = os.path.relpath(path, base)
                with open(path, encoding='utf-8', errors='replace') as fh:
                    found = scan(fh.read())
                first = {}
                for name, line in found.local:
                    first.setdefault(name, line)
                for name, line in first.items():
                    seen[name].append(f'{rel}:{line}')
            for name, places in sorted(seen.items()):
                if len(places) > 1:
                    problems.append(f'local name {name} is defined in {len(places)} files of one folder: '
                                    f'{", ".join(places)}')
    return problems


def split_top(s, sep):
    """Splits `s` at `sep` outside <> and () brackets."""
    parts, depth, start, k = [], 0, 0, 0
    while k < len(s):
        c = s[k]
        if c in '<(':
            depth += 1
        elif c in '>)':
            depth -= 1
        elif depth == 0 and s.startswith(sep, k):
            parts.append(s[start:k])
            k += len(sep)
            start = k
            continue
        k += 1
    parts.append(s[start:])
    return parts


def demangled_function(sym, namespaces):
    """The qualified name of a free function from a demangled symbol, or None
    for a member. Operators keep their parameter list."""
    sym = re.sub(r'\[abi:\w+\]', '', sym).strip()
    if not sym.endswith(')'):
        # extern "C" names and anything without a parameter list
        return sym if re.fullmatch(r'[A-Za-z_]\w*', sym) else None
    depth = 0
    for k in range(len(sym) - 1, -1, -1):
        if sym[k] == ')':
            depth += 1
        elif sym[k] == '(':
            depth -= 1
            if depth == 0:
                break
    head, params = sym[:k], sym[k:]
    parts = split_top(head, '::')
    if any('{' in p or p.startswith('(') for p in parts):
        return None  # lambdas, local entities
    scope = '::'.join(parts[:-1])
    if scope and scope not in namespaces:
        return None  # a member function
    last = parts[-1]
    if last.startswith('operator'):
        return head + params
    if '<' in last:
        return None  # template instances (weak anyway)
    return head


def library_names(nm, libraries, namespaces):
    names = defaultdict(lambda: defaultdict(list))
    for folder, lib in libraries:
        out = subprocess.run([nm, '--defined-only', '--extern-only', '-C', lib], check=True,
                             capture_output=True, text=True).stdout
        member = ''
        for line in out.splitlines():
            if line.endswith(':'):
                member = line[:-1]
                continue
            m = re.match(r'^[0-9a-fA-F]*\s+T\s+(.*)$', line)
            if not m:
                continue
            name = demangled_function(m.group(1), namespaces)
            if name:
                base = os.path.basename(lib)
                names[folder][name].append(f'{base}({member})' if member else base)
    return names


def clashes(by_folder):
    """{name: {folder: places}} for the names found in more than one folder."""
    seen = defaultdict(dict)
    for folder, entries in by_folder.items():
        for name, places in entries.items():
            seen[name][folder] = places
    return {name: folders for name, folders in seen.items() if len(folders) > 1}


def check(src_dir, nm=None, libraries=(), tests_dir=None):
    """The clashes, one line each:
    - a type defined in two files (of one folder or of two);
    - a free function name present in two folders;
    - a free function name declared in two headers of one folder (the
      overloads of a name stay together, or a call that sees both headers
      becomes ambiguous)."""
    names, unreadable = source_names(src_dir)
    namespaces = source_namespaces(src_dir)
    functions = {folder: dict(names[folder]['function']) for folder in names}
    if nm and libraries:
        for folder, entries in library_names(nm, libraries, namespaces).items():
            merged = functions.setdefault(folder, {})
            for name, places in entries.items():
                merged.setdefault(name, []).extend(places)
    types = {folder: dict(names[folder]['type']) for folder in names}

    def where(folders):
        return '; '.join(', '.join(sorted(set(places))[:4]) for _, places in sorted(folders.items()))

    def file_of(place):
        return place.rsplit(':', 1)[0]

    # A file whose braces this reading cannot match would hide names.
    problems = [f'{place}: braces not matched, the file could not be read' for place in unreadable]
    problems += local_clashes([src_dir, tests_dir])
    type_places = defaultdict(dict)
    for folder, entries in types.items():
        for name, places in entries.items():
            type_places[name][folder] = places
    for name, folders in sorted(type_places.items()):
        files = {file_of(p) for places in folders.values() for p in places}
        if len(folders) > 1:
            problems.append(f'type {name} is defined in {len(folders)} folders: {where(folders)}')
        elif len(files) > 1:
            problems.append(f'type {name} is defined in {len(files)} files: {where(folders)}')
    for name, folders in sorted(clashes(functions).items()):
        problems.append(f'function {name} is defined in {len(folders)} folders: {where(folders)}')
    for folder, entries in sorted(functions.items()):
        for name, places in sorted(entries.items()):
            headers = {file_of(p) for p in places if file_of(p).endswith(('.h', '.hpp'))}
            if len(headers) > 1 and name not in clashes(functions):
                problems.append(f'function {name} is declared in {len(headers)} headers of {folder}: '
                                f'{", ".join(sorted(headers))}')
    return problems


def source_namespaces(src_dir):
    found = set()
    for dirpath, _, files in os.walk(src_dir):
        for f in files:
            if f.endswith(SOURCE_SUFFIXES):
                with open(os.path.join(dirpath, f), encoding='utf-8', errors='replace') as fh:
                    for m in re.finditer(r'\bnamespace\s+([A-Za-z_][\w:]*)\s*\{', fh.read()):
                        parts = m.group(1).split('::')
                        for k in range(1, len(parts) + 1):
                            found.add('::'.join(parts[:k]))
    return found


SELF_TEST_FILES = {
    # Names that must be found.
    'a/Types.h': '''
#pragma once
#include <QString>
#define MACRO(x) struct x { \\
    int v; }
struct Shared { QString a; };
class Widget : public QWidget { Q_OBJECT
  public:
    struct Nested { int x; };
    void member();
    static int StaticMember(int);
    friend bool FriendFunction(const Widget&);
};
enum class Kind : int { A, B };
enum Plain { X, Y };
using Alias = std::vector<int>;
typedef int (*Callback)(int);
typedef unsigned long Ulong;
namespace Space { struct InSpace {}; int SpaceFunction(int); }
template <typename T> struct Holder { T value; };
QString FreeFunction(const QString& s);
inline int InlineFunction() { return 1; }
std::vector<std::pair<int, int>> TemplatedReturn(int a, int b = f(2));
const QString* PointerReturn();
[[nodiscard]] bool Attributed(int);
std::function<void(int)> CallbackReturn(QProgressBar* bar);
''',
    'b/Other.h': '''
#pragma once
struct Shared { QString b; };
class Widget;
struct Nested;
enum class Kind : int;
QString FreeFunction(int n);
namespace Space { struct InSpace {}; }
struct Holder;
int Alias(int);
bool Attributed(int);
''',
    'b/Other.cpp': '''
#include "b/Other.h"
namespace {
struct Local { int x; };
int Helper() { return 0; }
}  // namespace
static int StaticHelper() { return 1; }
struct FileScope { int y; };
const char* text = "struct Fake { int q; }; int FakeFunction(int);";
void Widget::member() { auto l = [](int q) { struct InLambda {}; return q; }; }
int Widget::StaticMember(int q) { if (q) { return Helper(); } return 0; }
Q_DECLARE_METATYPE(Local)
const QString Value = Compute(3);
extern "C" { int CFunction(int); }
''',
    'c/Pictures.h': '''
QString PicturePath(const QString& file);
struct Twice { int a; };
''',
    'c/Cards.h': '''
QString PicturePath(const std::string& file);
QString CardText(int);
QString CardText(double);
struct Twice { int b; };
''',
    'c/Cards.cpp': '''
QString CardText(int) { return {}; }
QString PicturePath(const std::string& file) { return {}; }
''',
    'c/Third.cpp': '''
namespace {
struct Local { int z; };
int Helper() { return 2; }
}
static int StaticHelper() { return 3; }
struct FileScope { int w; };
int InlineFunction2();
namespace Space { int SpaceFunction(double); }
int CFunction(int q) { return q; }
void Widget2::StaticMember() {}
''',
    # Names local to a file, twice in one folder: whichever files a unity
    # batch puts together, these two must not meet.
    'd/One.cpp': '''
namespace { struct Shown {}; bool OnThread() { return true; } constexpr int kLimit = 3; using Rows = std::vector<int>; }
static int Counter = 0;
static QString Label(int);
int Exported(int);
namespace Space { namespace { int Inner() { return 1; } } }
static const std::array<int, 2> kPair = {1, 2};
''',
    'd/Two.cpp': '''
namespace { struct Shown { int x; }; }
static bool OnThread() { return false; }
static constexpr int kLimit = 4;
namespace { int Counter = 1; }
int Exported(int q) { return q; }
void Widget::Label() {}
namespace Space { static int Inner() { return 2; } }
static int Only = 2;
const int* Rows(int) { return nullptr; }
static const char kPair[] = "xy";
''',
    # A subfolder is a target of its own; a header is included whole.
    'd/sub/Three.cpp': '''
namespace { bool OnThread(); }
static int Only = 3;
''',
    'd/Four.h': '''
namespace { constexpr int kLimit = 5; }
''',
}

# A forward declaration, a member of the same name or a name local to a
# file is no clash, but for two files of one folder.
SELF_TEST_EXPECTED = {
    'type Shared', 'type Space::InSpace', 'type FileScope',
    'function FreeFunction', 'function Space::SpaceFunction', 'function CFunction', 'function Attributed',
    'type Twice', 'function PicturePath',
    'local name Shown', 'local name OnThread', 'local name kLimit', 'local name Counter',
    'local name Space::Inner', 'local name kPair',
}


SELF_TEST_OBJECTS = {
    'a': '''
int Dup(int x) { return x; }
namespace { int Local() { return 1; } }
static int FileLocal() { return 2; }
struct Member { int m(); };
int Member::m() { return Local() + FileLocal(); }
namespace Space { int Spaced() { return 3; } }
''',
    'b': '''
double Dup(double x) { return x; }
int Local() { return 4; }
static int FileLocal() { return 5; }
struct Member { int m(); };
int Member::m() { return FileLocal(); }
int Spaced() { return 6; }
''',
}


def self_test_objects(nm, cxx):
    """Two folders' objects built here: the same function name with other
    parameters is found through `nm`; members, names local to a file and a
    namespace's function of the same name are not clashes."""
    import tempfile
    with tempfile.TemporaryDirectory() as tmp:
        libraries = []
        for folder, text in SELF_TEST_OBJECTS.items():
            source = os.path.join(tmp, folder + '.cpp')
            with open(source, 'w') as fh:
                fh.write(text)
            obj = os.path.join(tmp, folder + '.o')
            subprocess.run([cxx, '-std=c++20', '-c', source, '-o', obj], check=True)
            libraries.append((folder, obj))
        src = os.path.join(tmp, 'src')
        os.makedirs(os.path.join(src, 'a'))
        with open(os.path.join(src, 'a', 'Space.h'), 'w') as fh:
            fh.write('namespace Space { int Spaced(); }\n')
        problems = check(src, nm, libraries)
    got = {re.split(' is (?:defined|declared)', p)[0] for p in problems}
    if got != {'function Dup'}:
        return [f'clashes of the built objects {sorted(got)}, expected [function Dup]']
    return []


def self_test(nm=None, cxx=None):
    import tempfile
    # Names each file must and must not yield.
    scanned = scan(SELF_TEST_FILES['a/Types.h'])
    types = {n for n, _ in scanned.types}
    functions = {n for n, _ in scanned.functions}
    expect_types = {'Shared', 'Widget', 'Kind', 'Plain', 'Alias', 'Callback', 'Ulong', 'Space::InSpace', 'Holder'}
    expect_functions = {'Space::SpaceFunction', 'FreeFunction', 'InlineFunction', 'TemplatedReturn',
                        'PointerReturn', 'Attributed', 'CallbackReturn'}
    errors = []
    if types != expect_types:
        errors.append(f'types of a/Types.h: {sorted(types)}, expected {sorted(expect_types)}')
    if functions != expect_functions:
        errors.append(f'functions of a/Types.h: {sorted(functions)}, expected {sorted(expect_functions)}')
    scanned = scan(SELF_TEST_FILES['b/Other.cpp'])
    if {n for n, _ in scanned.types} != {'FileScope'}:
        errors.append(f'types of b/Other.cpp: {sorted(n for n, _ in scanned.types)}')
    if {n for n, _ in scanned.functions} != {'CFunction'}:
        errors.append(f'functions of b/Other.cpp: {sorted(n for n, _ in scanned.functions)}')
    with tempfile.TemporaryDirectory() as tmp:
        for rel, text in SELF_TEST_FILES.items():
            os.makedirs(os.path.join(tmp, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(tmp, rel), 'w') as fh:
                fh.write(text)
        problems = check(tmp)
        got = {re.split(' is (?:defined|declared)', p)[0] for p in problems}
        if got != SELF_TEST_EXPECTED:
            errors.append(f'clashes {sorted(got)}, expected {sorted(SELF_TEST_EXPECTED)}')
    # Demangled symbols of a library.
    namespaces = {'Space'}
    for sym, want in [('FreeFunction(QString const&)', 'FreeFunction'),
                      ('Widget::member()', None),
                      ('Widget::qt_metacast(char const*)', None),
                      ('Space::SpaceFunction(int)', 'Space::SpaceFunction'),
                      ('Label[abi:cxx11](int)', 'Label'),
                      ('operator<<(QDebug, Kind)', 'operator<<(QDebug, Kind)'),
                      ('CFunction', 'CFunction'),
                      ('Outer(int)::{lambda(int)#1}::operator()(int) const', None),
                      ('std::vector<int, std::allocator<int> >::~vector()', None)]:
        got = demangled_function(sym, namespaces)
        if got != want:
            errors.append(f'{sym!r} read as {got!r}, expected {want!r}')
    if nm and cxx:
        errors += self_test_objects(nm, cxx)
    if not scan('namespace {\nint Helper() {\n').unbalanced:
        errors.append('unmatched braces not noticed')
    for e in errors:
        print('self-test:', e)
    return 1 if errors else 0


def main(argv):
    if argv[1:2] == ['--self-test']:
        opts = dict(zip(argv[2::2], argv[3::2]))
        return self_test(opts.get('--nm'), opts.get('--cxx'))
    if len(argv) < 2:
        print(__doc__)
        return 2
    src_dir = argv[1]
    nm = None
    tests_dir = None
    libraries = []
    args = argv[2:]
    while args:
        if args[0] == '--nm':
            nm = args[1]
            args = args[2:]
            continue
        if args[0] == '--tests':
            tests_dir = args[1]
            args = args[2:]
            continue
        folder, _, lib = args[0].partition('=')
        libraries.append((folder, lib))
        args = args[1:]
    problems = check(src_dir, nm, libraries, tests_dir)
    for p in problems:
        print(p)
    if problems:
        print(f'{len(problems)} name(s) with more than one definition in src/: '
              'one name means one thing in the program.')
        return 1
    print('Every type and free function name is defined in one folder of src/.')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
