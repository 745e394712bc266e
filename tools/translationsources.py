"""What lupdate reads to build the English catalogue: the program's sources, and the status texts the driver
library marks for the screen.

The library reports its status texts in Romanian, as billing programs read them in the answers, and marks each
with QT_TRANSLATE_NOOP("FPCommunicationStatus", ...); the program translates them for the screen only. The
library's other tr() calls are not the program's texts and must not get catalogue entries (with an entry they
would be translated where the library makes them), so lupdate reads the marks alone, copied into one file.
"""
import os
import re

MARK = re.compile(r'QT_TRANSLATE_NOOP\(\s*"FPCommunicationStatus"\s*,((?:\s*"(?:[^"\\]|\\.)*")+)\s*\)')
LIBRARY = os.path.join('libs', 'fiscalprinter')


def library_marks(root):
    """The marked status texts of the driver library, each as the C++ literal (or literals) it is written as."""
    marks = []
    folder = os.path.join(root, LIBRARY)
    for name in sorted(os.listdir(folder)):
        if not name.endswith(('.cpp', '.h')):
            continue
        with open(os.path.join(folder, name), encoding='utf-8') as source:
            marks.extend(match.group(1).strip() for match in MARK.finditer(source.read()))
    return marks


def lupdate_inputs(root, scratch):
    """The paths lupdate reads, relative to root where they are in the tree; scratch is a folder to write to."""
    copy = os.path.join(scratch, 'fiscalprinterstatus.cpp')
    with open(copy, 'w', encoding='utf-8') as out:
        out.write('// Copied by tools/translationsources.py; read by lupdate only.\n')
        for literal in library_marks(root):
            out.write('QT_TRANSLATE_NOOP("FPCommunicationStatus", %s);\n' % literal)
    return ['app', copy]


def lupdate_arguments(root, scratch, catalogue):
    return ['-locations', 'none', '-source-language', 'ro_RO', '-target-language', 'en_US',
            '-extensions', 'cpp,h,qml,js'] + lupdate_inputs(root, scratch) + ['-ts', catalogue]
