#!/usr/bin/env python3
"""Writes the opaque module programs that the host carries: the first-stage
loaders (firstStage/) and the members of the builtin archive (builtins/).

Their contents are placeholders for chip code: deterministic bytes of the
right length, so that the files never change between runs. The host never
interprets them; it sends them byte for byte.

    python3 link/firstStage/generate.py
"""
import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
BUILTINS = HERE.parent / "builtins"


def noise(seed: str, length: int) -> bytes:
    """xorshift32 bytes seeded from a name."""
    state = 2166136261
    for ch in seed.encode():
        state = ((state ^ ch) * 16777619) & 0xFFFFFFFF
    state = state or 1
    out = bytearray()
    while len(out) < length:
        state ^= (state << 13) & 0xFFFFFFFF
        state ^= state >> 17
        state ^= (state << 5) & 0xFFFFFFFF
        out += struct.pack("<I", state)
    return bytes(out[:length])


def write(path: pathlib.Path, data: bytes) -> None:
    path.write_bytes(data)
    print(f"{path.relative_to(HERE.parent)}: {len(data)} bytes")


UDM_HEADER = bytes([0x98, 0xBA, 0xDC, 0xFE, 0x01, 0x00, 0x00, 0x00])

FIRST_STAGES = {
    "xmodem_stage.bin": (1440, b""),
    "sum_stage.bin": (1824, b""),
    "uart_loader_0.bin": (31844, UDM_HEADER),
    "uart_loader_1.bin": (30932, UDM_HEADER),
}

# Downloader and uploader of every row of the downloader table.
RAM_PROGRAMS = ["kite", "heron", "wren", "lark", "plover", "finch", "egret", "tern", "gannet"]

# Plugins that generated packages name: (file, value, identifier).
PLUGINS = [
    ("gps_dwlder.plg", 0x00010001, 0x47505301),
    ("gps_hazel.plg", 0x00010002, 0x47505302),
    ("nand_wren2.plg", 0x00020001, 0x4E414E01),
]


def plugin(name: str, value: int, identifier: int) -> bytes:
    title = name.rsplit(".", 1)[0].encode() + b"\0"
    length = 20 + len(title)
    header = b"PLUG" + bytes([length, 0, 0, 0]) + struct.pack("<III", value, 0, identifier) + title
    return header + noise(name, 2048)


def main() -> None:
    for name, (length, head) in FIRST_STAGES.items():
        write(HERE / name, head + noise(name, length - len(head)))
    BUILTINS.mkdir(exist_ok=True)
    for bird in RAM_PROGRAMS:
        for kind, length in (("dwlder", 6101), ("uplder", 3083)):
            name = f"{kind}_{bird}.bin"
            write(BUILTINS / name, noise(name, length))
    for name, value, identifier in PLUGINS:
        write(BUILTINS / name, plugin(name, value, identifier))


if __name__ == "__main__":
    main()
