#!/usr/bin/env python3
"""Gathers the texts that reach the catalogues without a _() or qtr() around them, as a PO template.

  gather-texts.py forms FILE...      texts of the forms' sources (domain "default")
  gather-texts.py template XMLFILE   every memo text of a report template (domain "MapaReport")

Forms translate their widgets' texts when they are built, and several tables of captions go through
qtr() by variable: neither is seen by xgettext. Here every string literal of the sources is looked
at in its place: literals given to traces, settings, object names, formats, exceptions or
comparisons are left out, and of the rest only those that read as a user text are kept (a capital
first letter; no identifier, key, file name or bare format). Texts already inside _() or qtr() are
xgettext's.
"""

import re
import sys
import xml.etree.ElementTree as ET

# Calls whose literal arguments are never user texts.
DENIED_CALLS = {
    'setObjectName', 'objectName', 'setProperty', 'property', 'getProperty', 'setConfig',
    'log', 'logString', 'logGui', 'logDefault', 'logError', 'trace', 'configure', 'setFilePrefix',
    'FormatDateTime', 'FormatDateTimeQ', 'Format', 'FormatFloat', 'cFormat', 'sscanf', 'sprintf',
    'snprintf', 'printf', 'fprintf', 'strcmp', 'strncmp', 'strchr', 'registerClass', 'firstChildElement',
    'elementsByTagName', 'attribute', 'setAttribute', 'hasAttribute', 'createElement', 'tagName',
    'findChild', 'findChildren', 'findObject', 'find', 'dataSet', 'QUrl', 'resolveFontFamily', 'QFont',
    'matchesMask', 'scan', 'getVersionInfoString', 'QRegularExpression', 'arg', 'contains',
    'startsWith', 'endsWith', 'indexOf', 'replace', 'split', 'getenv', 'setenv', 'qputenv', 'qgetenv',
    'QFile', 'QDir', 'filePath', 'QIcon', 'QPixmap', 'QImage', 'QColor', 'QKeySequence', 'setShortcut',
    'setStyleSheet', 'QSettings', 'setValue', 'beginGroup', 'translateIn', 'useTextDomain',
    'replaceMemoByView', 'hide', 'setUserData', 'getUserData', 'hasUserData', 'getOption', 'setOption',
    'getValue', 'setNumberFormat', 'doReportAction', 'showView', 'isViewVisible', 'connect',
    'static_assert', 'Q_ASSERT', 'assert', 'keepUntranslated', 'setFont', 'mailto',
}
DENIED_CALL_PATTERNS = [
    re.compile(r'^(read|write)[A-Z]\w*$'),     # settings and configuration stores
    re.compile(r'^(E[A-Z]\w*|Exception|\w+_error|exception)$'),   # exceptions: their texts are not looked up
]
# Wrappers a literal passes through on its way to the call that uses it.
WRAPPERS = {
    'QStringLiteral', 'QLatin1String', 'QLatin1StringView', 'QString', 'fromUtf8', 'fromLatin1',
    'fromStdString', 'string', 'QByteArray', 'QStringList', 'u8', 'tr',
}
KEYWORDS = {'if', 'while', 'for', 'switch', 'return', 'sizeof', 'decltype', 'case', 'throw', 'catch',
            'alignof', 'noexcept', 'static_cast', 'const_cast', 'reinterpret_cast'}
TRANSLATION_CALLS = {'_', 'qtr', 'qtrc'}
# Literals that read as texts but are names: fonts, the product, codes of the data.
NOT_TEXTS = {'Arial', 'MS Sans Serif', 'Courier New', 'Times New Roman', 'Tahoma', 'Tessamond',
             'ZUVO', 'Tessamond ZUVO', 'N.N.', 'Average', 'Comments', 'Image', 'Note', 'Asleep', 'Awake',
             'Extra', 'ES', 'All', 'Dia', 'Noc', 'Esp', 'Histo'}
NOT_TEXT_PATTERNS = [
    re.compile(r'^Click '),                          # trace lines of the commands
    re.compile(r'^[HhmnsdyY]+([:/. -]+[HhmnsdyY]+)*$'),   # date and time formats
]

DIRECTIVE = re.compile(r'%(?:%|\d+|[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|L|z|j|t)?[diouxXeEfFgGaAcspn])')
QT_PLACEHOLDER = re.compile(r'%L?[1-9]')
IDENT = re.compile(r'[A-Za-z_][A-Za-z0-9_]*')
STRING_PREFIXES = {'u8', 'u', 'U', 'L', 'R', 'u8R', 'uR', 'UR', 'LR'}
PUNCT2 = ('::', '==', '!=', '->', '<=', '>=', '&&', '||', '<<', '>>', '+=', '-=')


def decode_escapes(body):
    i = 0
    simple = {'n': '\n', 't': '\t', 'r': '\r', '\\': '\\', '"': '"', "'": "'", '?': '?', 'a': '\a',
              'b': '\b', 'f': '\f', 'v': '\v'}
    raw = body.encode('utf-8')
    buf = bytearray()
    while i < len(raw):
        c = raw[i]
        if c != 0x5C:
            buf.append(c)
            i += 1
            continue
        n = chr(raw[i + 1])
        if n in simple:
            buf += simple[n].encode()
            i += 2
        elif n == 'x':
            m = re.match(rb'[0-9A-Fa-f]+', raw[i + 2:])
            buf.append(int(m.group(0), 16) & 0xFF)
            i += 2 + len(m.group(0))
        elif n in 'uU':
            width = 4 if n == 'u' else 8
            buf += chr(int(raw[i + 2:i + 2 + width], 16)).encode()
            i += 2 + width
        elif n in '01234567':
            m = re.match(rb'[0-7]{1,3}', raw[i + 1:])
            buf.append(int(m.group(0), 8) & 0xFF)
            i += 1 + len(m.group(0))
        else:
            buf.append(raw[i + 1])
            i += 2
    return buf.decode('utf-8', errors='replace')


def tokenize(text):
    """(kind, value, line) with kind 'id', 'str', 'num' or 'punct'; comments and preprocessor lines dropped."""
    tokens = []
    i, n, line = 0, len(text), 1
    at_line_start = True
    while i < n:
        c = text[i]
        if c == '\n':
            line += 1
            i += 1
            at_line_start = True
            continue
        if c in ' \t\r\f\v':
            i += 1
            continue
        if at_line_start and c == '#':
            while i < n and text[i] != '\n':
                if text[i] == '\\' and i + 1 < n and text[i + 1] == '\n':
                    line += 1
                    i += 1
                i += 1
            continue
        at_line_start = False
        if text.startswith('//', i):
            while i < n and text[i] != '\n':
                i += 1
            continue
        if text.startswith('/*', i):
            end = text.find('*/', i + 2)
            end = n if end < 0 else end + 2
            line += text.count('\n', i, end)
            i = end
            continue
        m = IDENT.match(text, i)
        if m:
            word = m.group(0)
            j = m.end()
            if word in STRING_PREFIXES and j < n and text[j] == '"':
                if word.endswith('R'):
                    close = text.index('(', j)
                    delim = ')' + text[j + 1:close] + '"'
                    end = text.index(delim, close)
                    tokens.append(('str', text[close + 1:end], line))
                    line += text.count('\n', i, end)
                    i = end + len(delim)
                else:
                    i = j          # the literal itself follows
                continue
            tokens.append(('id', word, line))
            i = j
            continue
        if c == '"':
            j = i + 1
            while text[j] != '"':
                j += 2 if text[j] == '\\' else 1
            tokens.append(('str', decode_escapes(text[i + 1:j]), line))
            i = j + 1
            continue
        if c == "'":
            j = i + 1
            while text[j] != "'":
                j += 2 if text[j] == '\\' else 1
            tokens.append(('num', text[i:j + 1], line))
            i = j + 1
            continue
        if c.isdigit():
            m = re.compile(r"[0-9A-Za-z_.']+").match(text, i)
            tokens.append(('num', m.group(0), line))
            i = m.end()
            continue
        two = text[i:i + 2]
        if two in PUNCT2:
            tokens.append(('punct', two, line))
            i += 2
            continue
        tokens.append(('punct', c, line))
        i += 1
    return tokens


def merge_adjacent_literals(tokens):
    out = []
    for tok in tokens:
        if tok[0] == 'str' and out and out[-1][0] == 'str':
            out[-1] = ('str', out[-1][1] + tok[1], out[-1][2])
        else:
            out.append(tok)
    return out


def callee_before(tokens, index):
    """The name called by the bracket at index ('Foo' of a::Foo( or x->Foo( or new Foo{), or None."""
    if index == 0 or tokens[index - 1][0] != 'id':
        return None
    name = tokens[index - 1][1]
    return None if name in KEYWORDS else name


def denied(name):
    return name in DENIED_CALLS or any(p.match(name) for p in DENIED_CALL_PATTERNS)


def looks_like_text(s):
    t = s.strip()
    if t in NOT_TEXTS or any(p.search(t) for p in NOT_TEXT_PATTERNS):
        return False
    letters = [c for c in DIRECTIVE.sub('', t) if c.isalpha()]
    if len(letters) < 2:
        return False                    # a bare format, a mark or a single letter
    if not (letters[0].isupper() or (t[0].isdigit() and re.search(r'\s', t))):
        return False                    # keys, names, formats and units start in lower case
    if not re.search(r'\s', t):
        if re.search(r'[a-z][A-Z]|[A-Z]{2}[a-z]|[_\\]', t):
            return False                # identifiers, registry paths
        if re.fullmatch(r'[\w*.-]*\.[A-Za-z0-9]{2,4}', t) or not (t[0].isalnum() or t[0] in '&¿¡(%'):
            return False                # file names, masks and paths
        if re.fullmatch(r'[A-Za-z]+\d+', t) or DIRECTIVE.search(t):
            return False                # numbered object names, names built by a format
    return True


def gather_forms(path, found):
    with open(path, encoding='utf-8') as f:
        tokens = merge_adjacent_literals(tokenize(f.read()))
    stack = []           # (index of the opening bracket, its callee)
    for i, (kind, value, line) in enumerate(tokens):
        if kind == 'punct' and value in '({[':
            stack.append((i, callee_before(tokens, i) if value != '[' else None, value))
            continue
        if kind == 'punct' and value in ')}]':
            if stack:
                stack.pop()
            continue
        if kind != 'str':
            continue
        # A literal compared with something is a key, even through a wrapper.
        first = i
        for open_index, name, bracket in reversed(stack):
            if name in WRAPPERS and open_index == first - 1:
                first = open_index - 1
                while first > 0 and tokens[first - 1][1] in ('::', '.'):
                    first -= 2
            else:
                break
        before = tokens[first - 1][1] if first > 0 else ''
        after = tokens[i + 1][1] if i + 1 < len(tokens) else ''
        if before in ('==', '!=') or after in ('==', '!='):
            continue
        decided = None
        for open_index, name, bracket in reversed(stack):
            if bracket == '{' and name is None and open_index > 0 and tokens[open_index - 1][1] == ':':
                decided = 'skip'        # a range-for over codes or keys
                break
            if name is None or name in WRAPPERS:
                continue
            if name in TRANSLATION_CALLS or denied(name):
                decided = 'skip'
            break
        if decided == 'skip' or not looks_like_text(value):
            continue
        found.setdefault(value, []).append('%s:%d' % (path, line))


def gather_template(path, found):
    root = ET.parse(path).getroot()
    for memo in root.iter('memo'):
        text = ''.join(memo.itertext())
        if text.strip():
            found.setdefault(text, []).append(path)


def po_string(s):
    escaped = s.replace('\\', '\\\\').replace('"', '\\"').replace('\t', '\\t').replace('\r', '\\r')
    lines = escaped.split('\n')
    parts = [l + '\\n' for l in lines[:-1]] + ([lines[-1]] if lines[-1] else [])
    if len(parts) <= 1:
        return '"%s"' % (parts[0] if parts else '')
    return '""\n' + '\n'.join('"%s"' % p for p in parts)


def main(argv):
    if len(argv) < 3 or argv[1] not in ('forms', 'template'):
        sys.stderr.write(__doc__)
        return 2
    found = {}
    for path in argv[2:]:
        (gather_forms if argv[1] == 'forms' else gather_template)(path, found)
    out = ['msgid ""', 'msgstr ""', '"Content-Type: text/plain; charset=UTF-8\\n"', '']
    for msgid in sorted(found):
        # Texts with %1 placeholders are completed with QString::arg: msgfmt checks them.
        if QT_PLACEHOLDER.search(msgid):
            out.append('#, qt-format')
        out += ['msgid ' + po_string(msgid), 'msgstr ""', '']
    sys.stdout.write('\n'.join(out))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
