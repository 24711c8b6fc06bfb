#!/usr/bin/env python3
"""Names every include of a folder that a layer may not use, by the order in cmake/Layers.cmake.

Usage: check_layers.py ROOT      check the tree at ROOT (exit 1 and one line per fault)
       check_layers.py --self    check that an upward include in a small made-up tree is named
"""
import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/', re.M)
SETTING = re.compile(r'set\((ZEPHYRANT_(?:LAYERS|USES_\w+))\b([^)]*)\)', re.S)


def read_layers(root):
    """The layers bottom first and the folders each may use directly."""
    with open(os.path.join(root, 'cmake', 'Layers.cmake')) as f:
        text = re.sub(r'#.*', '', f.read())
    settings = {name: value.split() for name, value in SETTING.findall(text)}
    order = settings['ZEPHYRANT_LAYERS']
    uses = {layer: settings.get('ZEPHYRANT_USES_' + layer, []) for layer in order}
    return order, uses


def faults(root):
    order, uses = read_layers(root)
    found, reach = [], {}
    for rank, layer in enumerate(order):
        reach[layer] = {layer}
        for used in uses[layer]:
            if used not in order[:rank]:
                found.append(f'cmake/Layers.cmake: {layer} uses {used}, which is not below it')
                continue
            reach[layer] |= reach[used]
    for layer in order:
        for folder, _, names in os.walk(os.path.join(root, layer)):
            for name in sorted(names):
                path = os.path.join(folder, name)
                if not re.search(r'\.(h|cpp|in)$', name):
                    continue
                with open(path, errors='replace') as f:
                    text = f.read()
                for target in INCLUDE.findall(text):
                    if target in order and target not in reach[layer]:
                        rel = os.path.relpath(path, root)
                        found.append(f'{rel}: includes {target}/, which layer {layer} may not use')
    return found


def self_check():
    """A made-up tree: b may use a; a/x.cpp includes b/ (upward), which must be named."""
    with tempfile.TemporaryDirectory() as root:
        files = {
            'cmake/Layers.cmake': 'set(ZEPHYRANT_LAYERS a b)\nset(ZEPHYRANT_USES_a)\nset(ZEPHYRANT_USES_b a)\n',
            'a/x.cpp': '#include "a/x.h"\n#include "b/y.h"\n',
            'b/y.cpp': '#include "a/x.h"\n#include "b/y.h"\n',
        }
        for rel, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
            with open(os.path.join(root, rel), 'w') as f:
                f.write(text)
        expected = ['a/x.cpp: includes b/, which layer a may not use']
        if faults(root) != expected:
            print('self check: expected', expected, 'got', faults(root))
            return 1
    return 0


def main(argv):
    if argv[1:] == ['--self']:
        return self_check()
    found = faults(argv[1])
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
