#!/usr/bin/python3
"""Makes a virtual recorder folder holding a pressed audio CD, without the
program's own writer: disc.bin (made-up audio), a single-file cue sheet with
CATALOG, ISRC and INDEX lines, disc.cdt with the CD-TEXT packs that libburn
builds from a v07t sheet (burn_session_input_sheet_v07t +
burn_cdtext_from_session), manifest.json and drive.json.

usage: make_disc.py FOLDER SPEC.json
SPEC: {"mcn": "...", "title": "...", "performer": "...",
       "tracks": [{"pregap": 0, "length": 300, "indexes": [..], "isrc": "...",
                   "title": "...", "performer": "..."}],
       "drive": {...}}   (optional: values that replace the reader's own
                          in drive.json, e.g. "readKBps": 150, or
                          "readHold": true for a reader that a test holds
                          at a block through the folder's read.hold)
Texts are written into the sheet as ISO 8859-1.
"""
import ctypes
import json
import os
import random
import sys

folder, spec_path = sys.argv[1], sys.argv[2]
spec = json.load(open(spec_path))
tracks = spec["tracks"]
os.makedirs(folder, exist_ok=True)


def msf(lba):
    return "%02d:%02d:%02d" % (lba // 4500, (lba // 75) % 60, lba % 75)


# Layout: every pregap stored as silence-free audio before index 1.
layout, at = [], 0
for t in tracks:
    start = at
    index1 = start + t.get("pregap", 0)
    end = index1 + t["length"]
    layout.append((start, index1, end))
    at = end
leadout = at

rnd = random.Random(7)
with open(os.path.join(folder, "disc.bin"), "wb") as f:
    for lba in range(leadout):
        f.write(rnd.randbytes(2352))

# CD-TEXT through libburn.
burn = ctypes.CDLL("libburn.so.4")
burn.burn_session_create.restype = ctypes.c_void_p
burn.burn_track_create.restype = ctypes.c_void_p
burn.burn_session_add_track.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int]
burn.burn_track_free.argtypes = [ctypes.c_void_p]
burn.burn_session_free.argtypes = [ctypes.c_void_p]
burn.burn_session_input_sheet_v07t.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_int]
burn.burn_cdtext_from_session.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte)),
                                          ctypes.POINTER(ctypes.c_int), ctypes.c_int]
burn.burn_initialize()
lines = ["Input Sheet Version = 0.7T", "Text Code = 8859", "Language Code = English",
         "Album Title = " + spec.get("title", ""), "Artist Name = " + spec.get("performer", ""),
         "Text Data Copy Protection = OFF", "First Track Number = 1", "Last Track Number = %d" % len(tracks)]
for n, t in enumerate(tracks, 1):
    lines.append("Track %02d Title = %s" % (n, t.get("title", "")))
    lines.append("Track %02d Artist = %s" % (n, t.get("performer", "")))
sheet = os.path.join(folder, "disc.v07t")
with open(sheet, "wb") as f:
    f.write(("\n".join(lines) + "\n").encode("latin-1"))
session = burn.burn_session_create()
for _ in tracks:
    track = burn.burn_track_create()
    burn.burn_session_add_track(session, track, 100)  # BURN_POS_END
    burn.burn_track_free(track)
if burn.burn_session_input_sheet_v07t(session, sheet.encode(), 0, 1) <= 0:
    sys.exit("libburn refused the sheet")
packs = ctypes.POINTER(ctypes.c_ubyte)()
count = ctypes.c_int()
if burn.burn_cdtext_from_session(session, ctypes.byref(packs), ctypes.byref(count), 0) <= 0 or count.value <= 0:
    sys.exit("libburn made no CD-TEXT packs")
with open(os.path.join(folder, "disc.cdt"), "wb") as f:
    f.write(bytes(packs[:count.value * 18]) + b"\0")
burn.burn_session_free(session)

cue = []
if spec.get("mcn"):
    cue.append("CATALOG " + spec["mcn"])
cue += ['CDTEXTFILE "disc.cdt"', 'FILE "disc.bin" BINARY']
for n, (t, (start, index1, end)) in enumerate(zip(tracks, layout), 1):
    cue.append("  TRACK %02d AUDIO" % n)
    if t.get("isrc"):
        cue.append("    ISRC " + t["isrc"])
    if index1 > start:
        cue.append("    INDEX 00 " + msf(start))
    cue.append("    INDEX 01 " + msf(index1))
    for k, v in enumerate(t.get("indexes", []), 2):
        cue.append("    INDEX %02d %s" % (k, msf(index1 + v)))
with open(os.path.join(folder, "disc.cue"), "w") as f:
    f.write("\n".join(cue) + "\n")

manifest = {"mcn": spec.get("mcn", ""), "speedKB": 7056, "sessions": [{
    "number": 1, "type": "audio", "start": 0, "leadout": leadout, "closed": True,
    "tracks": [{"number": n, "start": s, "index1": i1, "end": e - 1,
                "indexes": [i1 + v for v in t.get("indexes", [])], "isrc": t.get("isrc", "")}
               for n, (t, (s, i1, e)) in enumerate(zip(tracks, layout), 1)]}]}
json.dump(manifest, open(os.path.join(folder, "manifest.json"), "w"))
drive = {"name": "Scripted Reader", "write": False, "read": True, "cdtext": True, "sao": False, "tao": False,
         "medium": {"kind": "cd-rom", "state": "closed", "blocks": leadout}, "maxReadKB": 7056,
         "tray": "closed"}
drive.update(spec.get("drive", {}))
json.dump(drive, open(os.path.join(folder, "drive.json"), "w"))
