#!/usr/bin/env python3
"""The message catalogues against the sources.

  check_catalogues.py SOURCE_DIR WORK_DIR

Gathers the message ids as po/update-catalogues does and fails, listing every fault, when a gathered
id is missing from a catalogue, when an entry is untranslated or fuzzy, when the Spanish catalogue
does not repeat its ids, or when a translation loses the form of its id: leading and trailing
blanks, line breaks, '|' hint separators, '&' accelerators, %-placeholders and [report expressions].
msgfmt --check-format runs on every catalogue too.
"""

import os
import re
import subprocess
import sys

DOMAINS = ('default', 'MapaReport', 'IsoToLanguageNames')
LANGUAGES = ('en', 'es', 'it', 'pt')
PLACEHOLDER = re.compile(r'%(?:L?[1-9]\d?|[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|L|z)?[diouxXeEfFgGcsp])')
EXPRESSION = re.compile(r'\[[^\[\]]*\]')


def unquote(s):
    body = s.strip()[1:-1]
    return re.sub(r'\\(.)', lambda m: {'n': '\n', 't': '\t', 'r': '\r'}.get(m.group(1), m.group(1)), body)


def read_po(path):
    """[(msgid, msgstr, flags)] of the live entries, header left out."""
    entries = []
    msgid = msgstr = None
    flags = set()
    field = None

    def close():
        nonlocal msgid, msgstr, flags
        if msgid is not None and msgid != '':
            entries.append((msgid, msgstr or '', flags))
        msgid = msgstr = None
        flags = set()

    with open(path, encoding='utf-8') as f:
        for raw in f:
            line = raw.rstrip('\n')
            if line.startswith('#,'):
                close()
                flags = {x.strip() for x in line[2:].split(',')}
            elif line.startswith('#') or not line.strip():
                if msgid is not None and msgstr is not None:
                    close()
            elif line.startswith('msgid '):
                if msgid is not None:
                    close()
                msgid, field = unquote(line[6:]), 'id'
            elif line.startswith('msgstr '):
                msgstr, field = unquote(line[7:]), 'str'
            elif line.startswith('"'):
                if field == 'id':
                    msgid += unquote(line)
                else:
                    msgstr += unquote(line)
    close()
    return entries


def edges(s):
    return (s[:len(s) - len(s.lstrip())], s[len(s.rstrip()):])


def form_faults(msgid, msgstr):
    faults = []
    if edges(msgid) != edges(msgstr):
        faults.append('leading or trailing blanks')
    for mark, name in (('\n', 'line breaks'), ('|', "'|' separators"), ('&', "'&' accelerators")):
        if msgid.count(mark) != msgstr.count(mark):
            faults.append(name)
    if sorted(PLACEHOLDER.findall(msgid)) != sorted(PLACEHOLDER.findall(msgstr)):
        faults.append('placeholders')
    if sorted(EXPRESSION.findall(msgid)) != sorted(EXPRESSION.findall(msgstr)):
        faults.append('[expressions]')
    return faults


def main(source_dir, work_dir):
    subprocess.run([os.path.join(source_dir, 'po', 'update-catalogues'), '--pot-dir', work_dir], check=True)
    faults = []
    for domain in DOMAINS:
        pot = os.path.join(work_dir, domain + '.pot')
        gathered = [e[0] for e in read_po(pot)] if os.path.exists(pot) else []
        for lang in LANGUAGES:
            path = os.path.join(source_dir, 'po', domain, lang + '.po')
            where = '%s/%s' % (domain, lang)
            check = subprocess.run(['msgfmt', '--check-format', '-o', os.devnull, path],
                                   capture_output=True, text=True)
            if check.returncode != 0:
                faults.append('%s: msgfmt --check-format: %s' % (where, check.stderr.strip()))
            entries = read_po(path)
            present = {e[0] for e in entries}
            faults += ['%s: missing %r' % (where, m) for m in gathered if m not in present]
            for msgid, msgstr, flags in entries:
                if 'fuzzy' in flags:
                    faults.append('%s: fuzzy %r' % (where, msgid))
                elif not msgstr:
                    faults.append('%s: untranslated %r' % (where, msgid))
                elif lang == 'es' and msgstr != msgid:
                    faults.append('%s: %r is not its own text' % (where, msgid))
                else:
                    faults += ['%s: %r loses its %s' % (where, msgid, f) for f in form_faults(msgid, msgstr)]
    for fault in faults:
        print(fault)
    print('%d faults' % len(faults))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1], sys.argv[2]))
