#!/usr/bin/env python3
"""bench/partes_wasm.py on a small wasm and a map in wasm-ld's layout.

  partes_wasm_test.py BENCH/partes_wasm.py [CLASS.METHOD]

The module has three functions and stored data from an archive's member, a
lone object and the linker itself; the map also lists, as wasm-ld does,
each symbol under its input, a .bss piece whose offset falls inside the
file, and output sections at every level.
"""
import os
import re
import subprocess
import sys
import tempfile
import unittest

FERRAMENTA = None  # bench/partes_wasm.py, from the command line


def leb(n):
    b = bytearray()
    while True:
        x = n & 0x7F
        n >>= 7
        b.append(x | (0x80 if n else 0))
        if not n:
            return bytes(b)


def secao(sid, corpo):
    return bytes([sid]) + leb(len(corpo)) + corpo


def modulo(corpos, dados):
    """A wasm with the function bodies, one data segment and 2 KiB of
    names that hardly compress, and the file offset of each body and of
    the segment's bytes."""
    tipo = secao(1, leb(1) + b'\x60\x00\x00')
    funcs = secao(3, leb(len(corpos)) + b''.join(leb(0) for _ in corpos))
    cab = b'\0asm\1\0\0\0' + tipo + funcs
    codigo = leb(len(corpos))
    ofs = []
    for c in corpos:
        codigo += leb(len(c))
        ofs.append(len(codigo))
        codigo += c
    sc = secao(10, codigo)
    ini_codigo = len(cab) + len(sc) - len(codigo)
    seg = leb(1) + b'\x00\x41\x80\x08\x0b' + leb(len(dados))
    sd = secao(11, seg + dados)
    ini_dados = len(cab) + len(sc) + len(sd) - len(dados)
    nomes = bytes((i * 7919 + (i * i) % 251) & 0xFF for i in range(2048))
    sn = secao(0, leb(4) + b'name' + nomes)
    return cab + sc + sd + sn, [ini_codigo + o for o in ofs], ini_dados


def corpo(n):
    """A function body of n bytes: no locals, n - 2 nops, end."""
    return b'\x00' + b'\x01' * (n - 2) + b'\x0b'


def linha(addr, off, size, espacos, resto):
    return f'{addr:>8} {off:>8x} {size:>8x}{" " * espacos}{resto}\n'


class Partes(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix='partes-wasm-')
        # um.c in libum.a: 2048 bytes of code, 1024 of data; dois.o: 1024 of
        # code; the linker: 100 bytes of code, 512 of merged strings.
        corpos = [corpo(2048), corpo(1024), corpo(100)]
        dados = b'u' * 1024 + b's' * 512
        self.wasm, ofs, d0 = modulo(corpos, dados)
        self.tamanhos = {'um': 2048 + 1024, 'dois': 1024, 'interno': 100 + 512}
        m = ['    Addr      Off     Size Out     In      Symbol\n',
             linha('-', 8, 6, 1, 'TYPE'),
             linha('-', ofs[0] - 3, 4000, 1, 'CODE'),
             linha('-', ofs[0], 2048, 9, '/x/lib/libum.a(um.c.o):(f_um)'),
             linha('-', ofs[0], 2048, 17, 'f_um'),
             linha('-', ofs[1], 1024, 9, 'CMakeFiles/j.dir/dois.cpp.o:(_ZN12_GLOBAL__N_14doisEv)'),
             linha('-', ofs[1], 1024, 17, '(anonymous namespace)::dois()'),
             linha('-', ofs[2], 100, 9, '<internal>:(__wasm_call_ctors)'),
             linha('-', ofs[2], 100, 17, '__wasm_call_ctors'),
             linha('-', d0 - 8, 1600, 1, 'DATA'),
             linha('400', d0, 1536, 1, '.rodata'),
             linha('400', d0, 1024, 9, '/x/lib/libum.a(um.c.o):(.rodata.tabela)'),
             linha('400', d0, 1024, 17, 'tabela'),
             linha('800', d0 + 1024, 512, 9, '<internal>:(.rodata)'),
             # .bss is zeros the file does not hold; wasm-ld gives it the
             # data section's offset.
             linha('a00', d0, 0x800, 1, '.bss'),
             linha('a00', d0, 0x800, 9, 'CMakeFiles/j.dir/dois.cpp.o:(.bss.zeros)'),
             linha('a00', d0, 0x800, 17, 'zeros'),
             linha('-', len(self.wasm), 20, 1, 'CUSTOM(name)')]
        self.arqs = {}
        for nome, conteudo in (('final.wasm', self.wasm), ('ligado.wasm', self.wasm),
                               ('mapa', ''.join(m).encode())):
            self.arqs[nome] = os.path.join(self.dir, nome)
            with open(self.arqs[nome], 'wb') as f:
                f.write(conteudo)

    def tearDown(self):
        for f in self.arqs.values():
            os.unlink(f)
        os.rmdir(self.dir)

    def roda(self, *extra):
        r = subprocess.run([sys.executable, FERRAMENTA, self.arqs['final.wasm'], self.arqs['ligado.wasm'],
                            self.arqs['mapa'], *extra], capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout

    def figuras(self, saida):
        """{name: (raw KiB, gzipped KiB)} of the table's lines."""
        return {m.group(1).strip(): (float(m.group(2)), float(m.group(3)))
                for m in re.finditer(r'^  (\S.*?)\s+([0-9.]+)\s+([0-9.]+)$', saida, re.M)}

    def test_each_library_and_source_with_its_code_and_stored_data(self):
        f = self.figuras(self.roda('--fontes', '10'))
        # Linked and served are the same file here: the raw figures are the
        # bytes themselves, the .bss piece none of them.
        casos = [('libum', 'um'), ('dois.cpp', 'dois'), ('<internal>', 'interno'),
                 ('libum: um.c', 'um'), ('dois.cpp: dois.cpp', 'dois'), ('<internal>: <internal>', 'interno')]
        for linha_, parte in casos:
            with self.subTest(linha=linha_):
                self.assertIn(linha_, f)
                self.assertAlmostEqual(f[linha_][0], round(self.tamanhos[parte] / 1024, 1), places=6)

    def test_the_gzipped_shares_add_up_to_the_code_and_data_the_rest_apart(self):
        saida = self.roda()
        f = self.figuras(saida)
        total = float(re.search(r', ([0-9.]+) gzipped$', saida.splitlines()[0]).group(1))
        soma = sum(f[k][1] for k in ('libum', 'dois.cpp', '<internal>'))
        self.assertAlmostEqual(soma, total, delta=0.15)
        # The names: 2 KiB that do not compress, none of any library's.
        resto = f['(types, imports, exports, table)']
        self.assertGreaterEqual(resto[0], 2.0)
        self.assertGreater(resto[1], 1.8)

    def test_a_link_command_that_prints_no_linker_line_is_refused(self):
        r = subprocess.run([sys.executable, FERRAMENTA, '--liga', os.path.join(self.dir, 'x'), '--',
                            sys.executable, '-c', 'import sys; sys.stderr.write("emcc: nothing\\n")'],
                           capture_output=True, text=True, timeout=60)
        self.assertNotEqual(r.returncode, 0)
        self.assertIn('no single wasm-ld command line', r.stderr)


if __name__ == '__main__':
    FERRAMENTA = sys.argv[1]
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
