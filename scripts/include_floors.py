#!/usr/bin/env python3
"""Lists every #include of src/ that reaches up the folder order of src/CMakeLists.txt.

The order is the add_subdirectory order of src/CMakeLists.txt, a folder with its own
add_subdirectory lines (render/) standing for its children in their order. A file may include
its own folder and the folders above it; an include of a later folder is an upward one, even
where only a header is involved and no library link shows it. Exits 1 when there is one.

Usage: include_floors.py [SRC_DIR]
"""
import os
import re
import sys

SUBDIR = re.compile(r'^\s*add_subdirectory\(\s*([^\s)]+)', re.M)
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
SOURCE_ENDINGS = ('.h', '.hpp', '.cpp', '.cc', '.inl')


def folder_order(src, folder=''):
    """The folders below src in their floor order, lowest first, as paths relative to src."""
    lists = os.path.join(src, folder, 'CMakeLists.txt')
    try:
        with open(lists, encoding='utf-8') as f:
            text = re.sub(r'#.*', '', f.read())
    except OSError:
        return [folder]
    children = SUBDIR.findall(text)
    if not children:
        return [folder]
    order = []
    for child in children:
        order += folder_order(src, os.path.join(folder, child) if folder else child)
    return order


def folder_of(path, order):
    """The deepest folder of the order holding path (relative to src), or None."""
    best = None
    for folder in order:
        if path == folder or path.startswith(folder + '/'):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def resolve(src, including, name):
    """The included file relative to src, found beside the including file or below src."""
    for base in (os.path.dirname(os.path.join(src, including)), src):
        candidate = os.path.normpath(os.path.join(base, name))
        if os.path.isfile(candidate):
            return os.path.relpath(candidate, src).replace(os.sep, '/')
    return None


def upward_includes(src):
    order = folder_order(src)
    rank = {folder: i for i, folder in enumerate(order)}
    found = []
    for root, _, files in os.walk(src):
        for file in sorted(files):
            if not file.endswith(SOURCE_ENDINGS):
                continue
            path = os.path.relpath(os.path.join(root, file), src).replace(os.sep, '/')
            own = folder_of(path, order)
            if own is None:
                continue
            with open(os.path.join(src, path), encoding='utf-8', errors='replace') as f:
                for line_no, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = resolve(src, path, match.group(1))
                    other = folder_of(target, order) if target else None
                    if other is not None and rank[other] > rank[own]:
                        found.append((path, line_no, target, own, other))
    return order, sorted(found)


def main():
    src = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                          os.path.join(os.path.dirname(__file__), '..', 'src'))
    order, found = upward_includes(src)
    if len(order) < 2:
        print(f'no folder order found in {src}/CMakeLists.txt')
        return 1
    for path, line_no, target, own, other in found:
        print(f'src/{path}:{line_no}: includes {target}: {own} sits below {other} in src/CMakeLists.txt')
    if found:
        print(f'{len(found)} upward includes')
        return 1
    print(f'no upward include over {len(order)} folders: {" < ".join(order)}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
