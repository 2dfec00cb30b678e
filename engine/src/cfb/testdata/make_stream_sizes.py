#!/usr/bin/env python3
"""Writes corpus_stream_sizes.tsv: for every compound file of the shared corpus, the sizes that olefile, an
independent reader, gives for the four streams the Publisher reader asks for. Run once by hand:

    /usr/bin/python3 make_stream_sizes.py ../../../../../shared/corpus > corpus_stream_sizes.tsv

olefile keeps the stored name whole, so a stream stored as "EscherDelayStm" plus a trailing NUL is looked up
under that stored name; the table records the size olefile reports for it. A file olefile cannot open is left
out (the tests still open every compound file of the corpus).
"""
import os
import sys

import olefile

PATHS = [
    ["Contents"],
    ["Quill", "QuillSub", "CONTENTS"],
    ["Escher", "EscherStm"],
    ["Escher", "EscherDelayStm"],
]


def stored_path(ole, wanted):
    """The path as olefile lists it, matching names case-insensitively with trailing NULs dropped."""
    for entry in ole.listdir(streams=True, storages=False):
        if len(entry) != len(wanted):
            continue
        if all(a.rstrip("\0").lower() == b.lower() for a, b in zip(entry, wanted)):
            return entry
    return None


def main(corpus):
    print("# file\tstream\tsize (olefile; 'absent' when the stream is not there)")
    for folder in sorted(os.listdir(corpus)):
        folder_path = os.path.join(corpus, folder)
        if not os.path.isdir(folder_path):
            continue
        for name in sorted(os.listdir(folder_path)):
            path = os.path.join(folder_path, name)
            if not olefile.isOleFile(path):
                continue
            try:
                ole = olefile.OleFileIO(path)
            except Exception as error:  # a damaged file: the tests cover it on their own
                print("# %s/%s: olefile cannot open it (%s)" % (folder, name, error))
                continue
            for wanted in PATHS:
                entry = stored_path(ole, wanted)
                size = "absent" if entry is None else str(ole.get_size(entry))
                print("%s/%s\t%s\t%s" % (folder, name, "/".join(wanted), size))
            ole.close()


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "/work/shared/corpus")
