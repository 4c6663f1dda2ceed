#!/usr/bin/env python3
"""Writes a DDP 2.00 image set as another mastering program would: plain
(not enciphered) control files, an audio image with the 150 frames of the
first pre-gap, three tracks with index 0 pre-gaps holding audio, an index 2,
ISRCs, an MCN, a CD-TEXT stream of two blocks (English and German) and an
md5sum list with two blanks between hash and name.

    make_ddp_set.py <folder> [--no-list] [--seconds N]

Prints, one a line, what a test compares the delivered set with:
    track <t> <index> <disc frame> <isrc>   (every PQ entry of a track)
    mcn <digits>
    leadout <disc frame>
"""
import hashlib
import os
import random
import sys

FRAME = 2352


def crc16(data):
    crc = 0
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc ^ 0xFFFF


def ean13(first12):
    s = sum(int(c) * (3 if i % 2 else 1) for i, c in enumerate(first12))
    return first12 + str((10 - s % 10) % 10)


def text_packs(block, texts_by_type, tracks):
    """Packs of one block: each text type, then three size-information packs
    (filled in by the caller, which knows every block's last sequence number)."""
    packs = []
    seq = 0
    for ptype in sorted(texts_by_type):
        strings = texts_by_type[ptype]  # index 0 the disc, then the tracks
        data = []  # (track, position in its string, byte)
        for track, s in enumerate(strings):
            raw = s.encode("latin-1") + b"\0"
            for pos, b in enumerate(raw):
                data.append((track, pos, b))
        for start in range(0, len(data), 12):
            chunk = data[start:start + 12]
            track, pos, _ = chunk[0]
            body = bytes(b for _, _, b in chunk).ljust(12, b"\0")
            head = bytes([ptype, track, seq, (block << 4) | min(pos, 15)])
            packs.append(bytearray(head + body))
            seq += 1
    return packs, seq


def cd_text(blocks, tracks):
    all_packs = []
    counts = []
    for number, (language, texts) in enumerate(blocks):
        packs, seq = text_packs(number, texts, tracks)
        counts.append((language, texts, packs, seq))
    last_seqs = [c[3] + 2 for c in counts] + [0] * (8 - len(counts))
    languages = [c[0] for c in counts] + [0] * (8 - len(counts))
    for number, (language, texts, packs, seq) in enumerate(counts):
        per_type = [0] * 16
        for p in packs:
            per_type[p[0] - 0x80] += 1
        per_type[0x0F] = 3
        info = bytes([0x00, 1, tracks, 0x00]) + bytes(per_type) + bytes(last_seqs) + bytes(languages)
        for i in range(3):
            packs.append(bytearray(bytes([0x8F, i, seq + i, number << 4]) + info[12 * i:12 * i + 12]))
        for p in packs:
            crc = crc16(bytes(p[:16]))
            all_packs.append(bytes(p[:16]) + bytes([crc >> 8, crc & 0xFF]))
    return b"".join(all_packs)


def msf(frames):
    return "%02d%02d%02d" % (frames // 4500, frames // 75 % 60, frames % 75)


def pq_record(tno, index, frames, isrc="", upc=""):
    r = bytearray(b" " * 64)
    r[0:4] = b"VVVS"
    r[4:8] = (tno + index).encode()
    r[10:16] = msf(frames).encode()
    r[16:18] = b"01"
    r[20:32] = isrc.rjust(12).encode()
    r[32:45] = upc.rjust(13).encode()
    return bytes(r)


def stream_record(kind, length, name, start=0):
    r = bytearray(b" " * 128)
    r[0:4] = b"VVVM"
    r[14:22] = b"%08d" % length
    if kind == "audio":
        r[4:6] = b"D0"
        r[22:30] = b"%08d" % start
        r[38:42] = b"DA70"
        r[46:50] = b"0150"
    elif kind == "pq":
        r[4:6] = b"S0"
        r[30:38] = b"PQ DESCR"
    else:
        r[4:6] = b"S0"
        r[30:38] = b"CDTEXT  "
        r[55:57] = b"00"
    r[71:74] = b"017"
    r[74:74 + len(name)] = name.encode()
    return bytes(r)


def main():
    args = sys.argv[1:]
    folder = args[0]
    with_list = "--no-list" not in args
    seconds = int(args[args.index("--seconds") + 1]) if "--seconds" in args else 4
    os.makedirs(folder, exist_ok=True)
    rng = random.Random(7)

    mcn = ean13("400638133393")
    isrcs = ["DEA123400001", "DEA123400002", "DEA123400003"]
    # (pause frames before index 1, length of index 1.., extra index offsets)
    layout = [(150, seconds * 75, []), (113, seconds * 75 + 37, [75]), (75, seconds * 75 + 11, [])]
    entries = []  # (track, index, disc frame)
    frame = 0
    for t, (pause, length, extra) in enumerate(layout, start=1):
        entries.append((t, 0, frame))
        frame += pause
        entries.append((t, 1, frame))
        for i, offset in enumerate(extra, start=2):
            entries.append((t, i, frame + offset))
        frame += length
    leadout = frame

    # The image: noise at a low level, so every byte is compared.
    image_name = "IMAGE.DAT"
    with open(os.path.join(folder, image_name), "wb") as f:
        for _ in range(leadout):
            f.write(rng.randbytes(FRAME))

    pq = pq_record("00", "00", 0, upc=mcn)[:0]  # the lead-in entry is built below
    pq = bytearray()
    lead_in = bytearray(pq_record("00", "00", 0, upc=mcn))
    pq += lead_in
    for t, i, fr in entries:
        pq += pq_record("%02d" % t, "%02d" % i, fr, isrc=isrcs[t - 1] if i <= 1 else "")
    pq += pq_record("AA", "01", leadout)
    with open(os.path.join(folder, "PQDESCR"), "wb") as f:
        f.write(pq)

    blocks = [
        (0x09, {0x80: ["Opened Album", "First Song", "Second Song", "Third Song"],
                0x81: ["The Band", "Singer A", "Singer B", "Singer C"]}),
        (0x08, {0x80: ["Geoeffnetes Album", "Erstes Lied", "Zweites Lied", "Drittes Lied"],
                0x81: ["Die Band", "Saengerin A", "Saengerin B", "Saengerin C"]}),
    ]
    text = cd_text(blocks, len(layout))
    with open(os.path.join(folder, "CDTEXT.BIN"), "wb") as f:
        f.write(text)

    ms = stream_record("cdtext", len(text), "CDTEXT.BIN") + stream_record("pq", len(pq), "PQDESCR") \
        + stream_record("audio", leadout, image_name)
    with open(os.path.join(folder, "DDPMS"), "wb") as f:
        f.write(ms)
    ident = bytearray(b" " * 128)
    ident[0:8] = b"DDP 2.00"
    ident[8:21] = mcn.encode()
    ident[87:89] = b"CD"
    with open(os.path.join(folder, "DDPID"), "wb") as f:
        f.write(bytes(ident))

    if with_list:
        lines = []
        for name in ["DDPID", "DDPMS", "PQDESCR", "CDTEXT.BIN", image_name]:
            digest = hashlib.md5(open(os.path.join(folder, name), "rb").read()).hexdigest()
            lines.append("%s  %s\n" % (digest, name))
        with open(os.path.join(folder, "checksums.md5"), "w") as f:
            f.writelines(lines)

    for t, i, fr in entries:
        print("track %d %d %d %s" % (t, i, fr, isrcs[t - 1] if i <= 1 else "-"))
    print("mcn %s" % mcn)
    print("leadout %d" % leadout)


if __name__ == "__main__":
    main()
