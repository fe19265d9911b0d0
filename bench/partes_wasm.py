#!/usr/bin/env python3
"""A page's wasm by part: which library and which of its sources each byte
of code and data comes from (scripts/web bench prints it).

    bench/partes_wasm.py WASM LIGADO MAP [--fontes N]

WASM is the page's wasm as served. LIGADO is the same link as wasm-ld wrote
it, before emscripten's optimiser, and MAP is wasm-ld's --Map of that link:
it names the input object of every function and every piece of stored data,
with its place in LIGADO. The optimiser inlines across sources and drops a
little, so each part is measured as linked and its share scaled to WASM:
a part's raw figure is its share of WASM's code and data, and its gzipped
figure is its bytes compressed alone (zlib -9), scaled so that the parts add
up to WASM's code and data compressed together; the rest of the file (its
types, imports, exports and table) is a line of its own. The strings the
linker merges across objects (<internal>) are a part of their own. The
totals are zlib's, a little below the weight table's gzip.

Prints one line per library, biggest first, then the N biggest sources
(default 25).

    bench/partes_wasm.py --liga PREFIXO -- EMCC-LINK-COMMAND...

links once more for LIGADO and MAP: runs the link command (with -v added,
its output where it names it; a single argument is split as a shell
command line), takes the wasm-ld command line emcc printed and runs it
again writing PREFIXO.ligado.wasm and PREFIXO.map.
"""
import re
import shlex
import subprocess
import sys
import zlib
from collections import defaultdict


def leb(b, i):
    r = s = 0
    while True:
        x = b[i]
        i += 1
        r |= (x & 0x7F) << s
        s += 7
        if x < 0x80:
            return r, i


def secoes(b):
    """(id, name of a custom section, start, end) of each section."""
    if b[:4] != b'\0asm':
        raise SystemExit('not a wasm file')
    i = 8
    while i < len(b):
        sid = b[i]
        n, i = leb(b, i + 1)
        nome = ''
        if sid == 0:
            ln, j = leb(b, i)
            nome = b[j:j + ln].decode()
        yield sid, nome, i, i + n
        i += n


LINHA = re.compile(r'^\s*(\S+)\s+([0-9a-f]+)\s+([0-9a-f]+)( +)(\S.*)$')


def mapa(arq):
    """From wasm-ld's map: (object, offset, size) of every function and of
    the data that is stored (.rodata, .data; not .bss, which is zeros)."""
    pecas = []
    secao = None
    for linha in open(arq, encoding='utf-8', errors='replace'):
        m = LINHA.match(linha.rstrip('\n'))
        if not m:
            continue
        recuo, resto = len(m.group(4)), m.group(5)
        if recuo <= 1:  # an output section: CODE, DATA, or .rodata inside DATA
            secao = resto
            continue
        entrada = re.match(r'^(.*?):\((.*)\)$', resto)
        if recuo < 12 and entrada and secao in ('CODE', '.rodata', '.data'):
            pecas.append((entrada.group(1), int(m.group(2), 16), int(m.group(3), 16)))
    return pecas


def biblioteca(obj):
    """'libSDL2.a(SDL_blit.c.o)' -> ('libSDL2', 'SDL_blit.c'); a lone object is its own."""
    m = re.match(r'^(?:.*/)?([^/(]+)\.a\((.*)\)$', obj)
    if m:
        return m.group(1), re.sub(r'\.o$', '', m.group(2))
    if obj.startswith('<'):
        return obj, obj
    nome = re.sub(r'\.o$', '', obj.rsplit('/', 1)[-1])
    return nome, nome


def gz(b):
    return len(zlib.compress(b, 9)) if b else 0


def liga(prefixo, comando):
    r = subprocess.run(comando + ['-v'], stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        sys.stderr.write(r.stderr)
        raise SystemExit(f'the link failed: {shlex.join(comando)}')
    linhas = [l for l in r.stderr.splitlines() if re.search(r'wasm-ld(-[0-9]+)?"? ', l)]
    if len(linhas) != 1:
        raise SystemExit('emcc -v printed no single wasm-ld command line')
    ld = shlex.split(linhas[0])
    k = ld.index('-o')
    ld[k + 1:k + 2] = [prefixo + '.ligado.wasm', '--Map=' + prefixo + '.map']
    subprocess.run(ld, check=True)
    return 0


def main():
    args = sys.argv[1:]
    if args[:1] == ['--liga']:
        if len(args) < 4 or args[2] != '--':
            print(__doc__.strip(), file=sys.stderr)
            return 2
        comando = args[3:]
        if len(comando) == 1:  # one shell command line, as CMake's link.txt holds it
            comando = shlex.split(comando[0])
        return liga(args[1], comando)
    n = 25
    if '--fontes' in args:
        k = args.index('--fontes')
        n = int(args[k + 1])
        del args[k:k + 2]
    if len(args) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    final = open(args[0], 'rb').read()
    ligado = open(args[1], 'rb').read()
    partes = defaultdict(bytearray)
    for obj, ini, sz in mapa(args[2]):
        partes[biblioteca(obj)] += ligado[ini:ini + sz]
    if not partes:
        raise SystemExit(f'{args[2]}: no code or data in the map')

    def cd(b):  # the code and data sections' bytes
        return b''.join(b[ini:fim] for sid, _, ini, fim in secoes(b) if sid in (10, 11))
    cru = len(cd(final)) / (sum(len(v) for v in partes.values()) or 1)
    gz_final, gz_cd = gz(final), gz(cd(final))
    sozinho = {p: gz(bytes(v)) for p, v in partes.items()}
    escala = gz_cd / (sum(sozinho.values()) or 1)

    def linhas(chave):
        soma = defaultdict(lambda: [0.0, 0.0])
        for p, v in partes.items():
            soma[chave(p)][0] += len(v) * cru
            soma[chave(p)][1] += sozinho[p] * escala
        return sorted(soma.items(), key=lambda kv: -kv[1][1])

    kib = lambda x: f'{x / 1024:.1f}'
    print(f'wasm by part, KiB: {kib(len(final))} raw, {kib(gz_final)} gzipped; its code and '
          f'data {kib(len(cd(final)))} raw ({kib(len(cd(ligado)))} as linked), {kib(gz_cd)} gzipped')
    print(f'  {"library":<40}{"raw":>8}{"gzipped":>9}')
    for k, (c, g) in linhas(lambda p: p[0]):
        print(f'  {k:<40}{kib(c):>8}{kib(g):>9}')
    print(f'  {"(types, imports, exports, table)":<40}{kib(len(final) - len(cd(final))):>8}'
          f'{kib(gz_final - gz_cd):>9}')
    print(f'  the {n} biggest sources:')
    for k, (c, g) in linhas(lambda p: p)[:n]:
        print(f'  {k[0] + ": " + k[1]:<40}{kib(c):>8}{kib(g):>9}')
    return 0


if __name__ == '__main__':
    sys.exit(main())
