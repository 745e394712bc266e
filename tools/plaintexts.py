"""Finds texts in the program's C++ and QML sources that are shown to the user without the translation catalogue.

A C++ literal counts when it reads as Romanian (a Romanian letter, or a common Romanian word among several
words) and is neither inside tr()/translate()/QT_TRANSLATE_NOOP() nor part of a log statement. A QML string
counts when it has a letter and is the value of a text-like property (text, title, label, tooltip, ...) outside
qsTr(), or when it reads as Romanian anywhere outside qsTr().

Legitimate exceptions are marked in the source with a comment holding "no-tr:" and the reason: after the
text on its line, or on a line of its own above the statement (C++) or the line (QML) that holds it. "no-tr-file:" near the top exempts a file.
"""
import os
import re

ROMANIAN_LETTERS = set('ăâîșşțţĂÂÎȘŞȚŢ')
# Words that are Romanian and not English, so that one of them among several words marks a sentence.
ROMANIAN_WORDS = {
    'nu', 'este', 'sunt', 'si', 'și', 'sau', 'pentru', 'cu', 'din', 'fost', 'să', 'poate', 'trebuie', 'când',
    'cand', 'dacă', 'daca', 'care', 'numai', 'doar', 'prin', 'după', 'dupa', 'către', 'catre', 'nicio', 'niciun',
    'imprimanta', 'imprimantă', 'imprimantei', 'imprimante', 'eroare', 'erori', 'bon', 'bonul', 'bonuri',
    'raport', 'raportul', 'fisier', 'fișier', 'fisierul', 'fișierul', 'comanda', 'comandă', 'comenzi',
    'verificati', 'verificați', 'conexiune', 'conexiunea', 'setari', 'setări', 'selectati', 'selectați',
    'rugam', 'rugăm', 'aplicatia', 'aplicația', 'directorul', 'portul', 'tokenul', 'plata', 'plată',
    'metoda', 'metodă', 'numerar', 'eronate', 'emise', 'incert', 'asteapta', 'așteaptă', 'deschis',
    'toate', 'toti', 'toți', 'drepturile', 'rezervate', 'acest', 'acesta', 'aceasta', 'această', 'fara', 'fără',
    'unei', 'unui', 'inainte', 'înainte', 'alte', 'altă', 'exemple', 'exemplu', 'trimite', 'trimiteți', 'mutat',
    'directoare', 'iar', 'avem', 'aveti', 'aveți', 'vizita', 'vizită', 'multumim', 'mulțumim', 'astazi', 'astăzi',
}
TRANSLATING = {'tr', 'translate', 'qsTr', 'qsTranslate', 'QT_TR_NOOP', 'QT_TRANSLATE_NOOP', 'QT_TRANSLATE_NOOP3',
               'QT_TR_NOOP_UTF8', 'QT_TRANSLATE_NOOP_UTF8', 'qtTrId', 'qsTrId', 'QT_TRID_NOOP'}
LOGGING = {'qDebug', 'qInfo', 'qWarning', 'qCritical', 'qFatal', 'qCDebug', 'qCInfo', 'qCWarning', 'qCCritical',
           'Q_ASSERT_X', 'static_assert', 'console'}
TEXT_PROPERTIES = {'text', 'title', 'label', 'placeholderText', 'tooltip', 'toolTip', 'toolTipText', 'description',
                   'message', 'subtitle', 'hint', 'caption', 'header', 'statusText', 'emptyText', 'helperText',
                   'model', 'comboModel'}
TEXT_SUFFIXES = ('Text', 'Title', 'Label', 'Message', 'Tooltip', 'ToolTip', 'Description')
# Properties that end like text but hold data the user typed or a value, not a text of the program.
NOT_TEXT = {'txtText', 'selectedDateText', 'textRole', 'displayText', 'searchText', 'responseText'}

MARK = 'no-tr:'
FILE_MARK = 'no-tr-file:'
# Folders that are exempt as a whole, with the reason.
EXEMPT_FOLDERS = {
    os.path.join('app', 'KeyboardStyle'): "the on-screen keyboard's key labels and language names (Qt's styles)",
}


class Token:
    __slots__ = ('kind', 'value', 'line', 'end_line')

    def __init__(self, kind, value, line, end_line=None):
        self.kind = kind
        self.value = value
        self.line = line
        self.end_line = line if end_line is None else end_line


def _read_quoted(text, i, quote):
    """Returns (content, index after the closing quote, lines crossed)."""
    out = []
    j = i + 1
    lines = 0
    while j < len(text):
        c = text[j]
        if c == '\\' and j + 1 < len(text):
            nxt = text[j + 1]
            if nxt == '\n':
                lines += 1
            out.append({'n': '\n', 't': '\t', '"': '"', "'": "'", '\\': '\\'}.get(nxt, '\\' + nxt))
            j += 2
            continue
        if c == quote:
            return ''.join(out), j + 1, lines
        if c == '\n':
            lines += 1
            if quote != '`':
                return ''.join(out), j, lines
        out.append(c)
        j += 1
    return ''.join(out), j, lines


def tokens(text, language):
    """C++ or JavaScript/QML tokens: identifiers, strings, punctuation, comments and newlines."""
    i = 0
    line = 1
    n = len(text)
    at_line_start = True
    previous = None
    while i < n:
        c = text[i]
        if c == '\n':
            yield Token('newline', '\n', line)
            line += 1
            i += 1
            at_line_start = True
            continue
        if c in ' \t\r\f\v':
            i += 1
            continue
        if language == 'cpp' and c == '#' and at_line_start:
            while i < n and text[i] != '\n':
                if text[i] == '\\' and i + 1 < n and text[i + 1] == '\n':
                    line += 1
                    i += 2
                    continue
                i += 1
            continue
        at_line_start = False
        if text.startswith('//', i):
            end = text.find('\n', i)
            end = n if end < 0 else end
            yield Token('comment', text[i:end], line)
            i = end
            continue
        if text.startswith('/*', i):
            end = text.find('*/', i + 2)
            end = n if end < 0 else end + 2
            body = text[i:end]
            yield Token('comment', body, line, line + body.count('\n'))
            line += body.count('\n')
            i = end
            continue
        if c.isalpha() or c == '_':
            j = i
            while j < n and (text[j].isalnum() or text[j] == '_'):
                j += 1
            word = text[i:j]
            if language == 'cpp' and j < n and text[j] == '"' and word in ('R', 'u8R', 'uR', 'UR', 'LR'):
                m = re.match(r'R"([^(\s]*)\(', text[j - 1:])
                if m:
                    delimiter = ')' + m.group(1) + '"'
                    start = j - 1 + m.end()
                    end = text.find(delimiter, start)
                    end = n if end < 0 else end
                    body = text[start:end]
                    tok = Token('string', body, line, line + body.count('\n'))
                    line += body.count('\n')
                    i = end + len(delimiter)
                    previous = tok
                    yield tok
                    continue
            if language == 'cpp' and j < n and text[j] in '"\'' and word in ('u8', 'u', 'U', 'L'):
                i = j
                continue
            tok = Token('id', word, line)
            previous = tok
            yield tok
            i = j
            continue
        if c.isdigit():
            j = i
            while j < n and (text[j].isalnum() or text[j] in "._'"):
                j += 1
            previous = Token('number', text[i:j], line)
            yield previous
            i = j
            continue
        if c == '"' or (c == "'" and language != 'cpp') or (c == '`' and language != 'cpp'):
            body, end, crossed = _read_quoted(text, i, c)
            tok = Token('string', body, line, line + crossed)
            line += crossed
            i = end
            previous = tok
            yield tok
            continue
        if c == "'":
            _, end, _ = _read_quoted(text, i, "'")
            previous = Token('char', '', line)
            yield previous
            i = end
            continue
        if language != 'cpp' and c == '/' and _regex_may_start(previous):
            j = i + 1
            in_class = False
            while j < n and text[j] != '\n':
                if text[j] == '\\':
                    j += 2
                    continue
                if text[j] == '[':
                    in_class = True
                elif text[j] == ']':
                    in_class = False
                elif text[j] == '/' and not in_class:
                    break
                j += 1
            j += 1
            while j < n and text[j].isalpha():
                j += 1
            previous = Token('regex', text[i:j], line)
            yield previous
            i = j
            continue
        for op in ('===', '!==', '==', '!=', '&&', '||', '<<', '::', '->'):
            if text.startswith(op, i):
                previous = Token('punct', op, line)
                yield previous
                i += len(op)
                break
        else:
            previous = Token('punct', c, line)
            yield previous
            i += 1


def _regex_may_start(previous):
    if previous is None:
        return True
    if previous.kind == 'punct':
        return previous.value in '(,=:[!&|?{};+-*%<>~^' or previous.value in ('===', '!==', '==', '!=', '&&', '||')
    return previous.kind == 'id' and previous.value in ('return', 'typeof', 'case')


def reads_as_romanian(text):
    if any(ch in ROMANIAN_LETTERS for ch in text):
        return True
    words = re.findall(r'[A-Za-z]+', text)
    return len(words) >= 2 and any(w.lower() in ROMANIAN_WORDS for w in words)


def has_letter(text):
    if re.fullmatch(r'#[0-9A-Fa-f]{3,8}', text):
        return False
    # Path data of an icon.
    if re.fullmatch(r'[MmLlHhVvCcSsQqTtAaZz0-9.,\s-]+', text) and re.search(r'\d', text):
        return False
    return any(ch.isalpha() for ch in text)


def is_text_property(name):
    if name in NOT_TEXT:
        return False
    return name in TEXT_PROPERTIES or name.endswith(TEXT_SUFFIXES)


def _marked_lines(toks):
    marked = set()
    for t in toks:
        if t.kind == 'comment' and MARK in t.value:
            marked.update(range(t.line, t.end_line + 1))
    return marked


def scan_cpp(text):
    """Yields (line, text) for each Romanian literal shown without the catalogue."""
    toks = [t for t in tokens(text, 'cpp')]
    marked = _marked_lines(toks)
    calls = []            # for each open parenthesis, the identifier before it (or None)
    statement_first = None
    statement_marked = False
    mark_pending = False
    last = None
    pending = []          # adjacent literals joined into one text
    found = []

    def flush():
        if not pending:
            return
        first_line = pending[0][0]
        end_line = pending[-1][1]
        value = ''.join(p[2] for p in pending)
        inside = pending[0][3]
        pending.clear()
        if any(name in TRANSLATING for name in inside if name):
            return
        if statement_first in LOGGING or any(name in LOGGING for name in inside if name):
            return
        if statement_marked or any(line in marked for line in range(first_line, end_line + 1)):
            return
        if reads_as_romanian(value):
            found.append((first_line, value))

    line_start = True
    for t in toks:
        if t.kind == 'newline':
            line_start = True
            continue
        if t.kind == 'comment':
            # A mark on a line of its own covers the statement below it; one after code only its own line.
            if MARK in t.value and line_start:
                mark_pending = True
            continue
        line_start = False
        if t.kind == 'string':
            if pending and last is not None and last.kind == 'string':
                pending.append((t.line, t.end_line, t.value, pending[0][3]))
            else:
                flush()
                pending.append((t.line, t.end_line, t.value, list(calls)))
        else:
            flush()
        if mark_pending:
            statement_marked = True
            mark_pending = False
        if statement_first is None and t.kind == 'id':
            statement_first = t.value
        elif statement_first is None:
            statement_first = ''
        if t.kind == 'punct':
            if t.value == '(':
                calls.append(last.value if last is not None and last.kind == 'id' else None)
            elif t.value == ')':
                if calls:
                    calls.pop()
            elif t.value in (';', '{', '}') and not calls:
                statement_first = None
                statement_marked = False
        last = t
    flush()
    return found


def scan_qml(text):
    """Yields (line, text) for each string of a QML file shown without the catalogue."""
    toks = [t for t in tokens(text, 'qml')]
    marked = _marked_lines(toks)
    found = []
    calls = []            # identifier before each open bracket ('(' only), None for other brackets
    brackets = []         # the open brackets themselves
    questions = [0]       # unmatched '?' per bracket depth
    binding = None        # (name, depth) of the property or key being assigned
    binding_may_end = False
    prev = None           # previous significant token
    before_prev = None
    statement_marked = False
    mark_pending = False
    continuation = set('?:+-*/%&|.,(=<>!')

    line_start = True
    for index, t in enumerate(toks):
        if t.kind == 'comment':
            if MARK in t.value and line_start:
                mark_pending = True
            continue
        line_start = t.kind == 'newline'
        if t.kind == 'newline':
            if binding is not None and len(brackets) == binding[1]:
                if not (prev is not None and prev.kind == 'punct' and prev.value[-1] in continuation):
                    binding_may_end = True
            if len(brackets) == 0 or (brackets and brackets[-1] == '{'):
                statement_marked = False
            continue
        if binding_may_end:
            binding_may_end = False
            starts_operator = t.kind == 'punct' and t.value[0] in '?:+.&|'
            if not starts_operator:
                binding = None
        if mark_pending:
            statement_marked = True
            mark_pending = False
        if t.kind == 'punct':
            v = t.value
            if v in '([{':
                calls.append(prev.value if v == '(' and prev is not None and prev.kind == 'id' else None)
                brackets.append(v)
                questions.append(0)
            elif v in ')]}':
                if brackets:
                    brackets.pop()
                    calls.pop()
                    questions.pop()
                if binding is not None and len(brackets) < binding[1]:
                    binding = None
            elif v == '?':
                questions[-1] += 1
            elif v == ':':
                if questions[-1] > 0:
                    questions[-1] -= 1
                elif prev is not None and prev.kind in ('id', 'string') and (
                        before_prev is None or (before_prev.kind == 'punct' and before_prev.value in '{},;')
                        or before_prev.kind == 'newline' or _starts_line(toks, index)
                        or _declares_property(toks, index)):
                    binding = (prev.value, len(brackets))
            elif v in (',', ';') and binding is not None and len(brackets) == binding[1]:
                binding = None
        elif t.kind == 'string':
            value = t.value
            depth = len(brackets)
            translated = any(name in TRANSLATING for name in calls if name)
            lines = range(t.line, t.end_line + 1)
            if not translated and not statement_marked and not any(line in marked for line in lines):
                nxt = _next_significant(toks, index)
                indexed = prev is not None and prev.kind == 'punct' and prev.value == '[' and before_prev is not None \
                    and (before_prev.kind == 'id' or before_prev.value in (')', ']'))
                is_key = nxt is not None and nxt.kind == 'punct' and nxt.value == ':' and questions[-1] == 0
                compared = indexed or is_key \
                    or (prev is not None and prev.kind == 'punct' and prev.value in ('===', '!==', '==', '!=')) \
                    or (nxt is not None and nxt.kind == 'punct' and nxt.value in ('===', '!==', '==', '!='))
                in_call = binding is not None and any(name is not None for name in calls[binding[1]:])
                shown = (binding is not None and is_text_property(binding[0]) and has_letter(value)
                         and not compared and not in_call)
                if shown or (reads_as_romanian(value) and not is_key):
                    found.append((t.line, value))
        before_prev = prev
        prev = t
    return found


def _starts_line(toks, index):
    """True when the identifier before toks[index] is the first token of its line."""
    j = index - 2
    while j >= 0 and toks[j].kind == 'comment':
        j -= 1
    return j < 0 or toks[j].kind == 'newline'


def _declares_property(toks, index):
    """True for the ':' of "property TYPE NAME:" (also "readonly property")."""
    significant = [t for t in toks[max(0, index - 8):index] if t.kind not in ('comment', 'newline')]
    return len(significant) >= 3 and significant[-3].kind == 'id' and significant[-3].value == 'property'


def _next_significant(toks, index):
    for t in toks[index + 1:]:
        if t.kind not in ('comment', 'newline'):
            return t
    return None


def scan_tree(root, folder='app'):
    """Returns {relative path: [(line, text), ...]} for the sources under root/folder."""
    results = {}
    for directory, _, files in os.walk(os.path.join(root, folder)):
        relative = os.path.relpath(directory, root)
        if any(relative == f or relative.startswith(f + os.sep) for f in EXEMPT_FOLDERS):
            continue
        for name in sorted(files):
            if name.endswith(('.cpp', '.h')):
                scanner = scan_cpp
            elif name.endswith(('.qml', '.js')):
                scanner = scan_qml
            else:
                continue
            path = os.path.join(directory, name)
            with open(path, encoding='utf-8') as source:
                text = source.read()
            if FILE_MARK in text[:2000]:
                continue
            found = scanner(text)
            if found:
                results[os.path.relpath(path, root)] = found
    return dict(sorted(results.items()))
