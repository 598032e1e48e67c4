#!/usr/bin/env python3
"""Prints the include graph of src/ between folders, and any loop of includes.

Includes name files, not folders, so each "#include "X.h"" is resolved to the one file of that
name under src/. A class is its .h and .cpp together: it includes what either of them includes.
Prints the folders with their files' count, every folder-to-folder edge with how many includes
make it, then the loops: between folders, and between classes. With --check it exits 1 when
there is a loop, so the build's tests keep the includes one way.

    scripts/include-graph.py [--check] [SRC]
"""

import collections
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def classes_under(src):
    """Maps each class ("folder/name": a file's name without its ending) to its folder and files."""
    found = {}
    for folder, _, names in os.walk(src):
        for name in names:
            stem, ending = os.path.splitext(name)
            if ending not in ('.h', '.cpp'):
                continue
            relative = os.path.relpath(folder, src)
            entry = found.setdefault(f'{relative}/{stem}', {'folder': relative, 'name': stem, 'files': []})
            entry['files'].append(os.path.join(folder, name))
    return found


def include_edges(classes):
    """Class -> the classes it includes (only those under src/)."""
    headers = {}
    for key, entry in classes.items():
        if any(path.endswith('.h') for path in entry['files']):
            if entry['name'] in headers:
                sys.exit(f'{entry["name"]}.h stands in {headers[entry["name"]]} and {key}: includes would be ambiguous')
            headers[entry['name']] = key
    edges = {key: set() for key in classes}
    for key, entry in classes.items():
        for path in entry['files']:
            with open(path, encoding='utf-8') as source:
                for included in INCLUDE.findall(source.read()):
                    target = headers.get(os.path.splitext(os.path.basename(included))[0])
                    if target and target != key:
                        edges[key].add(target)
    return edges


def loops(graph):
    """The strongly connected parts of more than one node (Tarjan), each sorted."""
    index, low, stack, on_stack, parts = {}, {}, [], set(), []
    counter = [0]

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for target in sorted(graph[node]):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            part = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                part.append(member)
                if member == node:
                    break
            if len(part) > 1:
                parts.append(sorted(part))

    sys.setrecursionlimit(10000)
    for node in sorted(graph):
        if node not in index:
            visit(node)
    return sorted(parts)


def main():
    arguments = [a for a in sys.argv[1:] if a != '--check']
    check = '--check' in sys.argv[1:]
    src = arguments[0] if arguments else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src')
    classes = classes_under(src)
    edges = include_edges(classes)

    folder_sizes = collections.Counter(entry['folder'] for entry in classes.values())
    folder_edges = collections.Counter()
    for name, targets in edges.items():
        for target in targets:
            source_folder, target_folder = classes[name]['folder'], classes[target]['folder']
            if source_folder != target_folder:
                folder_edges[(source_folder, target_folder)] += 1
    folder_graph = {folder: set() for folder in folder_sizes}
    for source_folder, target_folder in folder_edges:
        folder_graph[source_folder].add(target_folder)

    print('folders (classes):')
    for folder in sorted(folder_sizes):
        print(f'  {folder} ({folder_sizes[folder]})')
    print('includes between folders (folder -> folder: classes that include):')
    for (source_folder, target_folder), count in sorted(folder_edges.items()):
        print(f'  {source_folder} -> {target_folder}: {count}')

    folder_loops = loops(folder_graph)
    class_loops = loops(edges)
    print('loops between folders:', 'none' if not folder_loops else '')
    for part in folder_loops:
        print('  ' + ' <-> '.join(part))
    print('loops between classes:', 'none' if not class_loops else '')
    for part in class_loops:
        print('  ' + ' <-> '.join(part))
    if check and (folder_loops or class_loops):
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
