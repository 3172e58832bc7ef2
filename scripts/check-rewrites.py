#!/usr/bin/env python3
"""Whole-record writes: every call of the engine that may write a record over
one already stored (VmxPut or VmxPutEncoded in any mode but VmxMode::Insert, VmxReplaceAt)
outside src/isam/ is listed, by file and function, in scripts/rewrite-sites.txt
with the reason it may write the whole record. Fails naming file:line for a
write the list does not hold, and naming the line of the list for an entry
whose writes are gone.

    scripts/check-rewrites.py SRC_DIR LIST_FILE
    scripts/check-rewrites.py --self-test

A window that loaded a record earlier saves it through LoadedRecordSave
(archive/LoadedRecordRewrite.h), never by writing its copy whole: a write
another workstation made meanwhile would be lost without a word. The list
holds the shared save itself and the writes that are no such save (a
registration's own records read again inside its group, records it makes,
archives being built), each with its reason; a new window cannot write a
loaded record whole without a line here that says why.

A site is known by its file and the function around the call (namespaces and
classes joined by "::", as written at the definition); "xN" after the
function when it makes N such calls.

Besides a plain call, a site is any spelling that reaches the same write:
a call with explicit template arguments (VmxPut<R>(...)), a macro whose
definition writes (its uses are the sites, each with the macro's mode or the
mode of its last argument when the macro only renames the writer), the
writer named without being called (its address taken, to be called through
a pointer: the mode cannot be known), and an insert into a handle the same
function deleted from before (a delete followed by an insert replaces the
record as surely as a rewrite).
"""
import os
import re
import sys
from collections import defaultdict

SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.cxx')
WRITERS = ('VmxPut', 'VmxPutEncoded', 'VmxReplaceAt')
# The writers that take no mode: they always write over a stored record.
REPLACERS = {'VmxReplaceAt': 'VmxMode::Replace'}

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


def tokens(text):
    """(kind, text, line) of every token but blanks, comments and
    preprocessor lines (blanked with their continuations)."""
    lines = text.split('\n')
    kept, continued = [], False
    for line in lines:
        directive = continued or line.lstrip().startswith('#')
        continued = directive and line.endswith('\\')
        kept.append('' if directive else line)
    text = '\n'.join(kept)
    out, line, pos = [], 1, 0
    while pos < len(text):
        m = TOKEN_RE.match(text, pos)
        kind = m.lastgroup
        if kind == 'delim':
            kind = 'raw'
        value = m.group(0)
        if kind not in ('ws', 'comment'):
            out.append((kind, value, line))
        line += value.count('\n')
        pos = m.end()
    return out


def name_before(statement, index):
    """The qualified name ending right before statement[index]."""
    parts, i = [], index - 1
    while i >= 0:
        kind, value, _ = statement[i]
        if kind == 'id' or value == '~':
            parts.insert(0, value)
            i -= 1
            if i >= 0 and statement[i][1] == '~':
                parts.insert(0, '~')
                i -= 1
            if i >= 0 and statement[i][1] == '::':
                parts.insert(0, '::')
                i -= 1
                continue
        break
    return ''.join(parts).replace('~::', '~')


def opens_function(statement):
    """The name of the function whose body a '{' after `statement` opens,
    or None: a parenthesis at the statement's top level, after a name, with
    no '=' before it."""
    depth = 0
    for i, (kind, value, _) in enumerate(statement):
        if value == '=' and depth == 0:
            return None
        if value == '(':
            if depth == 0:
                name = name_before(statement, i)
                if name and name not in ('if', 'for', 'while', 'switch', 'return', 'alignas', 'decltype'):
                    return name
                if i > 0 and any(v == 'operator' for _, v, _ in statement[:i]):
                    return 'operator'
                return None
            depth += 1
        elif value == ')':
            depth -= 1
    return None


def scope_word(statement):
    """'namespace', 'class' (class, struct, union, enum) or None."""
    words = [value for kind, value, _ in statement if kind == 'id']
    if not words:
        return None
    if 'namespace' in words[:2]:
        return 'namespace'
    if words[0] == 'extern' and len(statement) == 2 and statement[1][0] == 'str':
        return 'namespace'
    for w in ('class', 'struct', 'union', 'enum'):
        if w in words and not any(value == '(' for _, value, _ in statement):
            return 'class'
    return None


def scope_name(statement, word):
    ids = [value for kind, value, _ in statement if kind == 'id']
    if word == 'namespace':
        rest = ids[ids.index('namespace') + 1:] if 'namespace' in ids else []
        # "namespace a::b {" keeps its whole name; anonymous namespaces none.
        text = ''.join(value for _, value, _ in statement)
        m = re.search(r'namespace([\w:]+)', text)
        return m.group(1) if m and rest else ''
    for i, value in enumerate(ids):
        if value in ('class', 'struct', 'union', 'enum'):
            j = i + 1
            while j < len(ids) and ids[j] in ('class', 'struct', 'final', 'alignas'):
                j += 1
            return ids[j] if j < len(ids) else ''
    return ''


DEFINE_RE = re.compile(r'^[ \t]*#[ \t]*define[ \t]+(?P<name>[A-Za-z_]\w*)(?P<params>\([^)]*\))?(?P<body>.*)$')


def writing_macros(text, writers=None):
    """{name: mode} of the macros `text` defines whose body writes through
    one of the engine's writers or of `writers` (the writing macros known so
    far): the mode of the write in the body, None when the macro only
    renames a writer (its uses then take the mode of their last argument).
    A body that only inserts is no writer."""
    known = dict(writers or {})
    found = {}
    lines = text.split('\n')
    i = 0
    while i < len(lines):
        line = lines[i]
        while line.endswith('\\') and i + 1 < len(lines):
            i += 1
            line = line[:-1] + ' ' + lines[i]
        i += 1
        m = DEFINE_RE.match(line)
        if not m:
            continue
        body = tokens(m.group('body'))
        names = [v for k, v, _ in body if k == 'id']
        if not any(n in WRITERS or n in known or n in found for n in names):
            continue
        if len(body) == 1 and body[0][1] in WRITERS:
            found[m.group('name')] = None
            continue
        sites = call_sites('void m() { ' + m.group('body') + ' }', {**known, **found}, macros=False)
        if sites:
            found[m.group('name')] = sites[0][2]
    return found


def template_end(toks, j):
    """The index after the '>' closing the '<' at toks[j], or j when the
    angle brackets do not close before a ';', '{' or '}'."""
    depth, k = 0, j
    while k < len(toks):
        v = toks[k][1]
        if v == '<':
            depth += 1
        elif v in ('>', '>>'):
            depth -= len(v)
            if depth <= 0:
                return k + 1
        elif v in (';', '{', '}'):
            return j
        k += 1
    return j


def call_arguments(toks, j):
    """The arguments (lists of token texts) of the call whose '(' is toks[j]."""
    args, depth, current = [], 0, []
    while j < len(toks):
        v = toks[j][1]
        if v in '([{':
            depth += 1
            if depth > 1:
                current.append(v)
        elif v in ')]}':
            depth -= 1
            if depth == 0:
                args.append(current)
                break
            current.append(v)
        elif v == ',' and depth == 1:
            args.append(current)
            current = []
        else:
            current.append(v)
        j += 1
    return args


def call_sites(text, macro_writers=None, macros=True):
    """(line, function, mode text) of every writing call that is not an
    insert, of every use of a writing macro, of every mention of a writer
    that does not call it (its address taken) and of every insert into a
    handle the same function deleted from before. `macro_writers`: the
    writing macros of other files ({name: mode}); those `text` defines are
    added."""
    writers = dict(macro_writers or {})
    if macros:
        writers.update(writing_macros(text, writers))
    toks = tokens(text)
    deleted = set()   # the handles the current function deleted from
    sites = []
    stack = []        # (kind, name): 'namespace', 'class', 'function', 'block'
    statement = []    # tokens since the last ';', '{' or '}' outside functions
    in_function = 0   # depth of the innermost function body
    function_name = ''
    i = 0
    while i < len(toks):
        kind, value, line = toks[i]
        if in_function:
            if kind == 'id' and value == 'VmxDelete' and i + 1 < len(toks) and toks[i + 1][1] == '(':
                args = call_arguments(toks, i + 1)
                if args:
                    deleted.add(''.join(args[0]))
            if kind == 'id' and (value in WRITERS or value in writers):
                j = i + 1
                if j < len(toks) and toks[j][1] == '<':
                    j = template_end(toks, j)
                if j < len(toks) and toks[j][1] == '(':
                    args = call_arguments(toks, j)
                    mode = ''.join(args[-1]) if args else ''
                    if value in REPLACERS:
                        mode = REPLACERS[value]
                    if value in writers and writers[value] is not None:
                        mode = writers[value]
                    if mode != 'VmxMode::Insert':
                        sites.append((line, function_name, mode))
                    elif args and ''.join(args[0]) in deleted:
                        sites.append((line, function_name, 'VmxDelete, then VmxMode::Insert'))
                elif i == 0 or toks[i - 1][1] not in ('.', '->'):
                    sites.append((line, function_name, 'address taken'))
            if value == '{':
                in_function += 1
            elif value == '}':
                in_function -= 1
                if in_function == 0:
                    statement = []
                    deleted = set()
            i += 1
            continue
        if kind == 'id' and (value in WRITERS or value in writers):
            # Named outside any function body: a pointer to the writer (or
            # a write in a namespace-scope initialiser).
            sites.append((line, '', 'address taken'))
        if value == '{':
            name = opens_function(statement)
            word = scope_word(statement)
            if name is not None and word is None:
                # A constructor's initialisers: a '{' right after a name or a
                # template's '>' initialises a member; the body follows.
                before = statement[-1] if statement else None
                if before and (before[0] == 'id' or before[1] == '>') and ':' in [v for _, v, _ in statement]:
                    depth, j = 1, i + 1
                    while j < len(toks) and depth:
                        depth += {'{': 1, '}': -1}.get(toks[j][1], 0)
                        j += 1
                    statement.append(('punct', '{}', line))
                    i = j
                    continue
                outer = [n for k, n in stack if n]
                function_name = '::'.join(outer + [name])
                in_function = 1
                statement = []
            elif word is not None:
                stack.append((word, scope_name(statement, word)))
                statement = []
            else:
                # An initialiser at namespace or class scope (a lambda's
                # writes count for the variable).
                values = [v for _, v, _ in statement]
                variable = name_before(statement, values.index('=')) if '=' in values else ''
                outer = [n for k, n in stack if n]
                function_name = '::'.join(outer + [variable or '(initialiser)'])
                in_function = 1
                statement = []
        elif value == '}':
            if stack:
                stack.pop()
            statement = []
        elif value == ';':
            statement = []
        elif value == ':' and statement and statement[-1][1] in ('public', 'private', 'protected'):
            statement = []
        else:
            statement.append(toks[i])
        i += 1
    return sites


def read_list(path):
    """{(file, function): (count, reason, line)} and the faults of the list."""
    entries, faults = {}, []
    with open(path, encoding='utf-8') as f:
        for number, raw in enumerate(f, 1):
            text = raw.strip()
            if not text or text.startswith('#'):
                continue
            where, sep, reason = text.partition(' -- ')
            parts = where.split()
            count = 1
            if len(parts) == 3 and re.fullmatch(r'x\d+', parts[2]):
                count = int(parts[2][1:])
                parts = parts[:2]
            if not sep or not reason.strip() or len(parts) != 2:
                faults.append(f'{os.path.basename(path)}:{number}: not "<file> <function> [xN] -- <reason>"')
                continue
            entries[(parts[0], parts[1])] = (count, reason.strip(), number)
    return entries, faults


def source_files(root, src):
    """(relative path, text) of every source file under src but the engine's."""
    for folder, dirs, files in os.walk(src):
        dirs.sort()
        rel_folder = os.path.relpath(folder, root)
        if rel_folder.replace(os.sep, '/').startswith('src/isam'):
            continue
        for name in sorted(files):
            if not name.endswith(SOURCE_SUFFIXES):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding='utf-8', errors='replace') as f:
                yield os.path.relpath(path, root).replace(os.sep, '/'), f.read()


def scan(root, src):
    """{(file, function): [(line, mode)]} of every writing site under src."""
    files = list(source_files(root, src))
    # The writing macros of every file first (a header's macro is used in
    # other files), until no new one appears (a macro over a macro).
    macros = {}
    while True:
        before = len(macros)
        for _, text in files:
            macros.update(writing_macros(text, macros))
        if len(macros) == before:
            break
    found = defaultdict(list)
    for rel, text in files:
        if not any(w in text for w in WRITERS) and not any(m in text for m in macros):
            continue
        for line, function, mode in call_sites(text, macros):
            found[(rel, function)].append((line, mode))
    return found


HOW_TO = '''
A window that loaded a record earlier saves it through LoadedRecordSave
(archive/LoadedRecordRewrite.h): only the fields it changed are written over
the record as stored now, and the operator is asked when another workstation
changed the same field. Writing the window's copy whole loses what was saved
meanwhile without a word.
- A save of a record a window loaded: use LoadedRecordSave (or
  RewriteStoredRecord for a few fields of the stored record) instead.
- A write that is no such save (a registration's record read again inside its
  own group, a record it makes, an archive being built, the shared save's own
  write): add a line to scripts/rewrite-sites.txt,
      <file> <function> [xN] -- <why this write may replace the whole record>
  (xN when the function makes N such writes).
- An entry whose writes are gone (converted, moved, renamed): remove or
  correct its line in scripts/rewrite-sites.txt.'''


def check(root, src, list_path):
    entries, faults = read_list(list_path)
    found = scan(root, src)
    unlisted = []
    for key, calls in found.items():
        allowed = entries.get(key, (0, '', 0))[0]
        if len(calls) > allowed:
            file, function = key
            for line, mode in calls[allowed:]:
                unlisted.append((file, line, f'{file}:{line}: {function or "(outside any function)"} writes a whole '
                                 f'record (mode {mode or "?"}): not in {os.path.basename(list_path)}'
                                 + (f' (listed x{allowed}, found {len(calls)})' if allowed else '')))
    faults += [text for _, _, text in sorted(unlisted)]
    for key, (count, _, number) in sorted(entries.items(), key=lambda e: e[1][2]):
        have = len(found.get(key, []))
        if have < count:
            faults.append(f'{os.path.basename(list_path)}:{number}: {key[0]} {key[1]}: listed x{count}, '
                          f'found {have}')
    return faults


def self_test():
    import tempfile
    cases = [
        ('an insert passes, a replace and a store do not', '''
int Save(Rec& r) {
    VmxPut(h, "1", r, VmxMode::Insert);
    VmxPut(h, "1", r, VmxMode::Replace);
    return VmxPutEncoded(h, k, e,
                         VmxMode::Store);
}
void Again(const Walked& w) { VmxReplaceAt(h, w.row, w.key, w.bytes); }
''', [(4, 'Save', 'VmxMode::Replace'), (5, 'Save', 'VmxMode::Store'), (8, 'Again', 'VmxMode::Replace')]),
        ('a mode held in a variable counts; comments and texts do not', '''
// VmxPut(h, k, r, VmxMode::Replace);
void Write(int mode) { const char* t = "VmxPut(h, k, r, 0)"; VmxPut(h, k, R{}, mode); }
''', [(3, 'Write', 'mode')]),
        ('namespaces, classes, members, lambdas and a constructor\'s initialisers', '''
namespace outer {
namespace {
struct Saver : public Base {
    Saver() : m_a(1), m_b{2} { VmxPut(h, k, r, VmxMode::Store); }
    void run() const override {
        auto f = [&] { if (x) { VmxPut(h, k, r, VmxMode::Replace); } };
    }
    int m_a; int m_b;
};
}  // namespace
template <class R, class C>
LoadedRewrite Rewrite(const Place& at, C&& change, R* w = nullptr)
{
    VmxPut(at.handle, at.key, std::vector<int>{1, 2}, VmxMode::Replace);
}
}  // namespace outer
int Saver::Free(int a) { return VmxPut(h, k, r, VmxMode::Replace); }
static const auto table = [] { return VmxPut(h, k, r, VmxMode::Store); }();
bool operator==(const A& a, const B& b) { return VmxPut(h, k, r, 0) == 0; }
enum class Kind : int { A = 1, B };
std::array<int, 2> kinds{1, 2};
void After() { VmxPut(h, k, r, VmxMode::Store); }
''', [(5, 'outer::Saver::Saver', 'VmxMode::Store'), (7, 'outer::Saver::run', 'VmxMode::Replace'),
      (15, 'outer::Rewrite', 'VmxMode::Replace'), (18, 'Saver::Free', 'VmxMode::Replace'),
      (19, 'table', 'VmxMode::Store'), (20, 'operator', '0'), (23, 'After', 'VmxMode::Store')]),
        ('explicit template arguments', '''
void Typed(Rec& r) {
    VmxPut<Rec>(h, k, r, VmxMode::Store);
    VmxPut<std::array<int, 2>>(h, k, a, VmxMode::Replace);
    VmxPut<Rec>(h, k, r, VmxMode::Insert);
}
''', [(3, 'Typed', 'VmxMode::Store'), (4, 'Typed', 'VmxMode::Replace')]),
        ('a macro that writes, one that renames the writer, one that only inserts', '''
#define SAVE_WHOLE(h, k, r) VmxPut(h, k, r, VmxMode::Store)
#define PUT VmxPut
#define ADD(h, k, r) \\
    VmxPut(h, k, r, VmxMode::Insert)
#define SAVE_AGAIN(r) SAVE_WHOLE(h, k, r)
void ByMacro(Rec& r) {
    SAVE_WHOLE(h, "1", r);
    PUT(h, "1", r, VmxMode::Replace);
    PUT(h, "2", r, VmxMode::Insert);
    ADD(h, "3", r);
    SAVE_AGAIN(r);
}
''', [(8, 'ByMacro', 'VmxMode::Store'), (9, 'ByMacro', 'VmxMode::Replace'), (12, 'ByMacro', 'VmxMode::Store')]),
        ('the writer taken as a pointer, in a function and outside', '''
static auto const kWriter = &VmxPut<Rec>;
void ByPointer(Rec& r) {
    auto put = VmxPut<Rec>;
    std::function<int(int, const std::string&, const Rec&, int)> w = VmxPutEncoded;
    put(h, k, r, VmxMode::Store);
}
''', [(2, '', 'address taken'), (4, 'ByPointer', 'address taken'), (5, 'ByPointer', 'address taken')]),
        ('a delete followed by an insert into the same archive', '''
void Replace(Rec& r) {
    VmxPut(other, k, r, VmxMode::Insert);
    VmxDelete(h, k);
    VmxPut(h, k, r, VmxMode::Insert);
    VmxPut(other, k, r, VmxMode::Insert);
}
void Fresh(Rec& r) { VmxPut(h, k, r, VmxMode::Insert); }
''', [(5, 'Replace', 'VmxDelete, then VmxMode::Insert')]),
    ]
    failures = 0
    for name, text, wanted in cases:
        got = call_sites(text)
        if got != wanted:
            failures += 1
            print(f'{name}:\n  got    {got}\n  wanted {wanted}')
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, 'src', 'bank'))
        os.makedirs(os.path.join(root, 'src', 'isam'))
        with open(os.path.join(root, 'src', 'bank', 'A.cpp'), 'w') as f:
            f.write('void Keep() { VmxPut(h, k, r, VmxMode::Replace); }\n'
                    'void Twice() {\n  VmxPut(h, k, r, VmxMode::Store);\n  VmxPut(h, k, r, VmxMode::Store);\n}\n'
                    'void Fresh() { VmxPut(h, k, r, VmxMode::Replace); }\n')
        with open(os.path.join(root, 'src', 'isam', 'vmx.cpp'), 'w') as f:
            f.write('void Engine() { VmxPut(h, k, r, VmxMode::Replace); }\n')
        listing = os.path.join(root, 'sites.txt')
        with open(listing, 'w') as f:
            f.write('# a comment\nsrc/bank/A.cpp Keep -- read again in its group\n'
                    'src/bank/A.cpp Twice -- two writes, one listed\n'
                    'src/bank/A.cpp Gone x2 -- converted since\n'
                    'src/bank/A.cpp NoReason\n')
        got = check(root, os.path.join(root, 'src'), listing)
        wanted = ['sites.txt:5: not "<file> <function> [xN] -- <reason>"',
                  'src/bank/A.cpp:4: Twice writes a whole record (mode VmxMode::Store): not in sites.txt '
                  '(listed x1, found 2)',
                  'src/bank/A.cpp:6: Fresh writes a whole record (mode VmxMode::Replace): not in sites.txt',
                  'sites.txt:4: src/bank/A.cpp Gone: listed x2, found 0']
        if got != wanted:
            failures += 1
            print('the list against a tree:\n  got\n    ' + '\n    '.join(got) + '\n  wanted\n    ' +
                  '\n    '.join(wanted))
    if failures:
        print(f'{failures} case(s) of the whole-record write check failed')
        return 1
    print('The whole-record write check finds every case')
    return 0


def main(argv):
    if argv[1:] == ['--self-test']:
        return self_test()
    if len(argv) != 3:
        print(__doc__)
        return 2
    src = os.path.abspath(argv[1])
    root = os.path.dirname(src)
    faults = check(root, src, argv[2])
    if faults:
        print('Whole-record writes outside the shared save of loaded records:')
        for fault in faults:
            print('  ' + fault)
        print(HOW_TO)
        return 1
    print('Every whole-record write is the shared save or a listed write with its reason')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
