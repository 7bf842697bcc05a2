#!/usr/bin/python3
"""Prints the characters the browser build's fonts keep: every character the
game's texts use (its sources and content), printable Latin, and the most
common simplified Chinese characters, a player may type in a name.

The common characters are ranked by how often they occur in the word list of
Debian's python3-jieba (each word's count added to each of its characters):
nothing is downloaded. Usage: font_chars.py ROOT [COUNT] > chars.txt
"""
import os
import sys

ROOT = sys.argv[1]
COUNT = int(sys.argv[2]) if len(sys.argv) > 2 else 3500
TEXT_FILES = ('.json', '.txt', '.cpp', '.h', '.md')


def is_cjk(ch):
    return 0x4E00 <= ord(ch) <= 0x9FFF


def content_chars():
    found = set()
    for top in ('assets', 'src'):
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for name in files:
                if not name.endswith(TEXT_FILES):
                    continue
                with open(os.path.join(folder, name), encoding='utf-8', errors='ignore') as f:
                    found.update(ch for ch in f.read() if ch.isprintable())
    return found


def common_chinese(count):
    import jieba  # Debian: python3-jieba
    words = os.path.join(os.path.dirname(jieba.__file__), 'dict.txt')
    freq = {}
    with open(words, encoding='utf-8') as f:
        for line in f:
            parts = line.split()
            if len(parts) < 2 or not parts[1].isdigit():
                continue
            for ch in parts[0]:
                if is_cjk(ch):
                    freq[ch] = freq.get(ch, 0) + int(parts[1])
    ranked = sorted(freq, key=lambda c: (-freq[c], c))
    return set(ranked[:count])


chars = content_chars() | common_chinese(COUNT)
chars |= {chr(c) for c in range(0x20, 0x7F)} | {chr(c) for c in range(0xA0, 0x180)}
chars |= set('\u2026\u2013\u2014\u2018\u2019\u201c\u201d\u00b7\u3001\u3002\uff01\uff1f\uff0c\uff1a\uff08\uff09')
sys.stdout.write(''.join(sorted(chars)))
