#!/usr/bin/env python3
"""Entry-level three-way merge of zip archives in Python's zipfile, the peer
of `dovetel-files -m -p zip-vessa-1.0` in bench/zip_merge.sh.

    zip_merge_peer.py base.zip leg1.zip leg2.zip result.zip

The same decisions: a leg whose whole file equals the base gives the other
leg's file; otherwise entries are matched by name, an entry changed in one
leg takes that leg's bytes, one removed in a leg unchanged in the other goes,
and every entry of the result is freshly deflated. Status 2 on a conflict.
"""
import filecmp
import shutil
import sys
import time
import zipfile


def entries(archive):
    return {i.filename: i for i in archive.infolist() if not i.is_dir()}


def same(a, b):
    (za, ia), (zb, ib) = a, b
    return ia.CRC == ib.CRC and ia.file_size == ib.file_size and za.read(ia) == zb.read(ib)


def merge(base_path, leg1_path, leg2_path, result_path):
    if filecmp.cmp(base_path, leg1_path, shallow=False):
        shutil.copyfile(leg2_path, result_path)
        return 0
    if filecmp.cmp(base_path, leg2_path, shallow=False) or filecmp.cmp(leg1_path, leg2_path, shallow=False):
        shutil.copyfile(leg1_path, result_path)
        return 0
    archives = [zipfile.ZipFile(p) for p in (base_path, leg1_path, leg2_path)]
    listed = [entries(z) for z in archives]
    chosen = []
    for name in sorted(set().union(*listed)):
        b, x, y = ((z, e[name]) if name in e else None for z, e in zip(archives, listed))
        if b and x and y:
            pick = (b if same(b, y) else y) if same(b, x) else x if same(b, y) or same(x, y) else "conflict"
        elif b:
            leg = x or y
            pick = None if not leg or same(b, leg) else "conflict"
        else:
            pick = x if not (x and y) or same(x, y) else "conflict"
        if pick == "conflict":
            print("conflict at", name, file=sys.stderr)
            return 2
        if pick:
            chosen.append(pick)
    stamp = time.localtime()[:6]
    with zipfile.ZipFile(result_path, "w", zipfile.ZIP_DEFLATED) as out:
        for archive, info in chosen:
            record = zipfile.ZipInfo(info.filename, stamp)
            record.compress_type = zipfile.ZIP_DEFLATED
            out.writestr(record, archive.read(info))
    return 0


if __name__ == "__main__":
    sys.exit(merge(*sys.argv[1:5]))
