#!/usr/bin/env python3
"""Names that two sources of one target keep to themselves (an anonymous namespace or
`static`). Sources are compiled in batches (one translation unit each), where such names
meet: the same name twice does not compile, and two functions of one name become overloads that
can quietly take each other's calls. Usage: unity_clashes.py LIST... where each LIST file names
one target's sources, one per line. Prints the clashes and exits 1 when there are any.
`--expect=a,b LIST...` exits 0 only when the clashes are exactly those names (the check's test)."""
import re
import sys
from collections import defaultdict

TOKEN = re.compile(r'''
    (?P<skip>//[^\n]*|/\*.*?\*/|R"(?P<delim>[^(\s]*)\(.*?\)(?P=delim)"|"(?:\\.|[^"\\\n])*"|'(?:\\.|[^'\\\n])*'|^[ \t]*\#(?:\\\n|[^\n])*)
  | (?P<ident>[A-Za-z_]\w*)
  | (?P<num>\d[\w.']*)
  | (?P<punct>::|[{}();=\[\]<>,~&*])
  | (?P<other>\S)''', re.S | re.M | re.X)

DECL_KEYWORDS = {'class', 'struct', 'union', 'enum'}
SKIP_WORDS = {'const', 'constexpr', 'static', 'inline', 'auto', 'unsigned', 'signed', 'long',
              'int', 'char', 'bool', 'double', 'float', 'void', 'short', 'volatile', 'mutable',
              'typename', 'template', 'operator', 'final', 'override', 'noexcept', 'extern',
              'thread_local', 'consteval', 'constinit'}


def tokens(text):
    for m in TOKEN.finditer(text):
        if m.group('skip') is None:
            yield m.group(m.lastgroup) if m.lastgroup not in ('delim',) else m.group(0)


def declared_name(stmt):
    """The name a namespace-scope statement declares, or None."""
    # `using` names an entity or type declared elsewhere: the same one twice is allowed, two
    # different ones do not compile.
    if not stmt or stmt[0] in ('using', 'namespace', 'friend', 'typedef', 'TEST', 'TEST_F', 'TEST_P',
                               'INSTANTIATE_TEST_SUITE_P', 'Q_OBJECT', 'Q_DECLARE_METATYPE'):
        return None
    if stmt[0] == 'template':
        depth, i = 0, 1
        while i < len(stmt):
            if stmt[i] == '<':
                depth += 1
            elif stmt[i] == '>':
                depth -= 1
                if depth == 0:
                    break
            i += 1
        stmt = stmt[i + 1:]
    for i, t in enumerate(stmt):
        if t in DECL_KEYWORDS:
            j = i + 1
            if j < len(stmt) and stmt[j] in ('class', 'struct'):
                j += 1
            if j < len(stmt) and re.match(r'[A-Za-z_]\w*$', stmt[j]):
                return stmt[j]
            return None
        if t in ('(', '=', '[', '{'):
            break
    # a function: the identifier before the first '(' (not after '=')
    name = None
    for i, t in enumerate(stmt):
        if t == '=' or t == '{' or t == '[':
            break
        if t == '(':
            if i > 0 and re.match(r'[A-Za-z_]\w*$', stmt[i - 1]) and stmt[i - 1] not in SKIP_WORDS \
                    and (i < 2 or stmt[i - 2] not in ('operator', '::')):
                return stmt[i - 1]
            return None
    # a variable: the last identifier before '=', '{', '[' or the end
    prev = None
    for t in stmt:
        if t in ('=', '{', '[', ';'):
            break
        if re.match(r'[A-Za-z_]\w*$', t) and t not in SKIP_WORDS:
            name = None if prev == '::' else t   # a class's static member defined here
        prev = t
    return name


def is_function(stmt):
    """Whether a statement that meets '{' opens a function's body (or a test's)."""
    for t in stmt:
        if t == '=':
            return False
        if t == '(':
            return True
    return False


def local_names(path):
    """The names a file keeps to itself, and those it takes in by a using-declaration."""
    text = open(path, encoding='utf-8').read()
    names = set()
    imported = set()
    stack = []          # one entry per open brace: 'anon', 'ns' or 'other'
    stmt = []
    body_of = None      # at namespace scope inside a declaration's braces: 'function' or 'other'
    pending_ns = None   # after 'namespace': 'anon' until a name follows, then 'ns'
    parens = 0          # open parentheses of the statement: braces there are default arguments
    for t in tokens(text):
        if any(s == 'other' for s in stack):
            if t == '{':
                stack.append('other')
            elif t == '}':
                stack.pop()
                if all(s != 'other' for s in stack) and body_of == 'function':
                    stmt, body_of = [], None
            continue
        in_anon = 'anon' in stack
        if pending_ns is not None:
            if t == '{':
                stack.append(pending_ns)
                pending_ns, stmt, body_of = None, [], None
                continue
            if re.match(r'[A-Za-z_]\w*$', t) or t == '::':
                pending_ns = 'ns'
                continue
            pending_ns = None
        if t == 'namespace' and not stmt:
            pending_ns = 'anon'
            continue
        if body_of is None and t in ('(', ')'):
            parens += 1 if t == '(' else -1
        if parens > 0:
            stmt.append(t)
            continue
        if t == '}':
            if stack:
                stack.pop()
            stmt, body_of = [], None
            continue
        if t == '{':
            if body_of is None and stmt:
                if in_anon or stmt[0] == 'static':
                    n = declared_name(stmt)
                    if n:
                        names.add(n)
                body_of = 'function' if is_function(stmt) and stmt[0] not in DECL_KEYWORDS else 'other'
            stack.append('other')
            parens = 0
            continue
        if t == ';':
            if body_of is None and len(stmt) > 2 and stmt[0] == 'using' and stmt[1] != 'namespace' \
                    and '=' not in stmt and stmt[-2] == '::':
                imported.add(stmt[-1])
            if body_of is None and stmt and (in_anon or stmt[0] == 'static'):
                n = declared_name(stmt)
                if n:
                    names.add(n)
            stmt, body_of, parens = [], None, 0
            continue
        stmt.append(t)
    return names, imported


def main(lists, expect=None):
    clashes = 0
    found = set()
    for lst in lists:
        sources = [l.strip() for l in open(lst, encoding='utf-8') if l.strip()]
        where = defaultdict(list)
        taken = defaultdict(list)
        for src in sources:
            names, imported = local_names(src)
            for n in names:
                where[n].append(src)
            for n in imported:
                taken[n].append(src)
        for n, files in sorted(where.items()):
            others = [f for f in taken.get(n, []) if f not in files]
            if len(files) > 1 or others:
                clashes += 1
                found.add(n)
                print(f"{lst}: '{n}' is local to " + ', '.join(files)
                      + (f" and taken in by " + ', '.join(others) if others else ''))
    if expect is not None:
        # the check's own test: exactly the expected names, no more
        print('expected:', sorted(expect), 'found:', sorted(found))
        return 0 if found == expect else 1
    if clashes:
        print("The sources of one target are compiled together in batches: share such a name "
              "from a header or give each file its own.")
    return 1 if clashes else 0


if __name__ == '__main__':
    if len(sys.argv) > 2 and sys.argv[1].startswith('--expect='):
        sys.exit(main(sys.argv[2:], set(filter(None, sys.argv[1][len('--expect='):].split(',')))))
    sys.exit(main(sys.argv[1:]))
