# SPDX-License-Identifier: MIT
"""The Slovak texts the tests expect, read from texts.json beside this file.

The tests' own table, written apart from the program's texts; the C++ tests
read the same file through texts.h. A text may hold placeholders written
{name}, which text() fills. An unknown key, or a placeholder left unfilled or
never there, raises at once.
"""

import json
import os

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "texts.json"), encoding="utf-8") as _file:
    TEXTS = json.load(_file)


def text(key, **values):
    template = TEXTS[key]
    for name in values:
        if "{" + name + "}" not in template:
            raise KeyError(f"text {key!r} has no placeholder {{{name}}}")
    return template.format(**values)


BASE_NAMES = [text(f"group.item.{base}") for base in range(2, 11)]
