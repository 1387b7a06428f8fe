#!/usr/bin/env python3
"""Writes the fuzz seeds too large to keep in fuzz/corpus: maps whose sizes once set the amount of
work without a limit (100,000 layers; a tile size of 0 on four 4096 x 4096 layers). Usage:
fuzz_seeds.py OUTDIR; the seeds land in OUTDIR/<harness>/."""
import base64
import os
import struct
import sys
import zlib


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="ascii") as f:
        f.write(text)


def main(out):
    layers = 100000
    write(os.path.join(out, "json_load", "many_layers.json"),
          '{"width":1,"height":1,"tilewidth":32,"tileheight":32,"orientation":"orthogonal",'
          '"tilesets":[],"layers":[' + ",".join(["{}"] * layers) + "]}")
    write(os.path.join(out, "tmx_load", "many_layers.tmx"),
          '<map width="1" height="1" tilewidth="32" tileheight="32">' + "<layer/>" * layers + "</map>")

    side, count = 4096, 4
    data = base64.b64encode(zlib.compress(struct.pack("<I", 1) * (side * side), 9)).decode()
    tmx_layers = "".join(
        f'<layer name="l{i}" width="{side}" height="{side}">'
        f'<data encoding="base64" compression="zlib">{data}</data></layer>' for i in range(count))
    write(os.path.join(out, "tmx_load", "zero_tile.tmx"),
          f'<map width="{side}" height="{side}" tilewidth="0" tileheight="0">'
          '<tileset firstgid="1" name="t" tilewidth="32" tileheight="32">'
          f'<image source="t.png" width="64" height="64"/></tileset>{tmx_layers}</map>')
    json_layers = ",".join(
        f'{{"type":"tilelayer","name":"l{i}","width":{side},"height":{side},'
        f'"encoding":"base64","compression":"zlib","data":"{data}"}}' for i in range(count))
    write(os.path.join(out, "json_load", "zero_tile.json"),
          f'{{"width":{side},"height":{side},"tilewidth":0,"tileheight":0,"orientation":"orthogonal",'
          '"tiledversion":"1.10.2","tilesets":[{"firstgid":1,"name":"t","image":"t.png",'
          '"imagewidth":64,"imageheight":64,"tilewidth":32,"tileheight":32}],'
          f'"layers":[{json_layers}]}}')


if __name__ == "__main__":
    main(sys.argv[1])
