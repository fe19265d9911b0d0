#!/usr/bin/env python3
"""scripts/web serve on a small folder of pages, through real connections.

  servidor_test.py SCRIPTS/web

The folder holds a page with its script, .wasm and .data, a sub-folder with
an index.html, and what must never be served: build files, a script no page
loads, hidden files, a link out of the folder.
"""
import gzip
import http.client
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest

WEB = None              # scripts/web, from the command line
ESPERA_S = 60           # longest wait for any condition; ends when it holds

PAGINA = (b'<!doctype html><title>jogo</title>\n'
          b'<script async type="text/javascript" src="jogo.js"></script>\n')
# Compressible contents, each different.
CONTEUDO = {
    'jogo.html': PAGINA,
    'jogo.js': b'console.log("jogo");\n' * 200,
    'jogo.wasm': b'\0asm\1\0\0\0' + bytes(range(256)) * 20,
    'jogo.data': b'dados ' * 500,
    'sub/index.html': b'<!doctype html><title>sub</title>\n' * 10,
    'solto.js': b'// loaded by no page\n',
    'CMakeCache.txt': b'CMAKE_BUILD_TYPE:STRING=Release\n',
    'CMakeFiles/3.25/CompilerIdCXX/a.out.js': b'// a build file\n',
    'CMakeFiles/3.25/CompilerIdCXX/a.html': b'<script src="a.out.js"></script>',
    'node/package.json': b'{}\n',
    '.oculto.html': b'<!doctype html>hidden\n',
}
TIPOS = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
         '.data': 'application/octet-stream'}


def porta_livre():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


class Servidor:
    """scripts/web serve PORT DIR, running until parado()."""

    def __init__(self, pasta, cwd=None, porta=None):
        self.porta = porta or porta_livre()
        self.saida = tempfile.TemporaryFile()
        self.p = subprocess.Popen([WEB, 'serve', str(self.porta), pasta], cwd=cwd,
                                  stdout=subprocess.PIPE, stderr=self.saida)
        self.linha = self.p.stdout.readline().decode('utf-8', 'backslashreplace')
        if 'Serving' not in self.linha:
            self.p.wait(ESPERA_S)
            raise AssertionError(f'scripts/web serve ended with {self.p.returncode} before '
                                 f'serving, printing {self.linha!r} and {self.erro()!r}')

    def erro(self):
        self.saida.seek(0)
        return self.saida.read().decode('utf-8', 'backslashreplace')

    def parado(self):
        if self.p.poll() is None:
            self.p.terminate()
            self.p.wait(ESPERA_S)
        self.p.stdout.close()
        erro = self.erro()
        self.saida.close()
        return erro

    def pede(self, url, metodo='GET', cabecalhos=None):
        c = http.client.HTTPConnection('127.0.0.1', self.porta, timeout=ESPERA_S)
        try:
            c.request(metodo, url, headers=cabecalhos or {})
            r = c.getresponse()
            return r.status, {k.lower(): v for k, v in r.getheaders()}, r.read()
        finally:
            c.close()

    def cru(self, dados):
        """Sends raw bytes; what comes back until the server closes."""
        with socket.create_connection(('127.0.0.1', self.porta), timeout=ESPERA_S) as s:
            s.sendall(dados)
            resposta = b''
            while True:
                b = s.recv(65536)
                if not b:
                    return resposta
                resposta += b


def escreve(raiz, nome, dados):
    caminho = os.path.join(raiz, nome)
    os.makedirs(os.path.dirname(caminho), exist_ok=True)
    with open(caminho, 'wb') as f:
        f.write(dados)


class Serve(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix='servidor-')
        cls.pasta = os.path.join(cls.tmp, 'paginas')
        for nome, dados in CONTEUDO.items():
            escreve(cls.pasta, nome, dados)
        escreve(cls.tmp, 'segredo.html', b'<!doctype html>outside\n')
        os.symlink(os.path.join(cls.tmp, 'segredo.html'), os.path.join(cls.pasta, 'fora.html'))
        os.symlink(cls.tmp, os.path.join(cls.pasta, 'acima'))
        cls.srv = Servidor(cls.pasta)

    @classmethod
    def tearDownClass(cls):
        cls.srv.parado()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def test_paginas_e_o_que_carregam(self):
        for nome in ('jogo.html', 'jogo.js', 'jogo.wasm', 'jogo.data', 'sub/index.html'):
            local = CONTEUDO[nome]
            tipo = TIPOS[os.path.splitext(nome)[1]]
            with self.subTest(nome=nome, gzip=True):
                status, h, corpo = self.srv.pede('/' + nome, cabecalhos={'Accept-Encoding': 'gzip, br'})
                self.assertEqual(status, 200)
                self.assertTrue(h['content-type'].startswith(tipo), h['content-type'])
                self.assertEqual(h.get('content-encoding'), 'gzip')
                self.assertEqual(gzip.decompress(corpo), local)
                if len(local) > 1000:
                    self.assertLess(len(corpo), len(local))
            with self.subTest(nome=nome, gzip=False):
                status, h, corpo = self.srv.pede('/' + nome)
                self.assertEqual(status, 200)
                self.assertNotIn('content-encoding', h)
                self.assertEqual(corpo, local)
        with self.subTest('a folder is its index.html'):
            status, _, corpo = self.srv.pede('/sub/')
            self.assertEqual((status, corpo), (200, CONTEUDO['sub/index.html']))
        with self.subTest('HEAD: the headers, no body'):
            status, h, corpo = self.srv.pede('/jogo.wasm', 'HEAD')
            self.assertEqual((status, corpo), (200, b''))
            self.assertEqual(int(h['content-length']), len(CONTEUDO['jogo.wasm']))

    def test_recusados(self):
        casos = [
            # url, status, why
            ('/', 404, 'no index.html: no listing'),
            ('/sub', 404, 'a folder without its slash'),
            ('/CMakeCache.txt', 404, 'not a page type'),
            ('/CMakeFiles/3.25/CompilerIdCXX/a.out.js', 404, 'a build folder'),
            ('/CMakeFiles/3.25/CompilerIdCXX/a.html', 404, 'a build folder'),
            ('/node/package.json', 404, 'a build folder'),
            ('/solto.js', 404, 'a script no page loads'),
            ('/.oculto.html', 404, 'a hidden file'),
            ('/nada.html', 404, 'no such page'),
            ('/fora.html', 404, 'a link out of the folder'),
            ('/acima/segredo.html', 404, 'a folder link out of the folder'),
            ('/../segredo.html', 404, 'a parent step'),
            ('/%2e%2e/segredo.html', 404, 'an encoded parent step'),
            ('/sub/..%2f..%2fsegredo.html', 404, 'an encoded slash'),
            ('/..%5csegredo.html', 404, 'a backslash'),
            ('/jogo.html%00.js', 404, 'a NUL'),
            ('/%00', 404, 'a NUL alone'),
            ('/%ff.html', 404, 'not UTF-8'),
        ]
        for url, esperado, porque in casos:
            with self.subTest(url=url, porque=porque):
                status, _, corpo = self.srv.pede(url, cabecalhos={'Accept-Encoding': 'gzip'})
                self.assertEqual(status, esperado)
                self.assertNotIn(b'outside', corpo)

    def test_pedidos_hostis(self):
        casos = [
            # raw request, status line start, why
            (b'POST /jogo.html HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n', b'HTTP/1.0 501', 'POST'),
            (b'DELETE /jogo.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n', b'HTTP/1.0 501', 'DELETE'),
            (b'get /jogo.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n', b'HTTP/1.0 501', 'a lower-case method'),
            (b'GET /' + b'a' * 70000 + b' HTTP/1.1\r\n\r\n', b'HTTP/1.0 414', 'a huge request line'),
            (b'GET /jogo.html HTTP/1.1\r\n' + b'X: y\r\n' * 200 + b'\r\n', b'HTTP/1.0 431', 'too many headers'),
        ]
        for pedido, inicio, porque in casos:
            with self.subTest(porque=porque):
                resposta = self.srv.cru(pedido)
                self.assertTrue(resposta.startswith(inicio), resposta[:80])
        with self.subTest('the server still answers'):
            self.assertEqual(self.srv.pede('/jogo.html')[0], 200)

    def test_cliente_lento_nao_para_os_outros(self):
        with socket.create_connection(('127.0.0.1', self.srv.porta), timeout=ESPERA_S) as lento:
            lento.sendall(b'GET /jogo.html HTTP/1.1\r\n')
            status, _, corpo = self.srv.pede('/jogo.html')
            self.assertEqual((status, corpo), (200, PAGINA))

    def test_so_no_loopback(self):
        # Bound to 127.0.0.1 alone: another loopback address is refused.
        with self.assertRaises(ConnectionRefusedError):
            socket.create_connection(('127.0.0.2', self.srv.porta), timeout=ESPERA_S).close()

    def test_a_linha_que_imprime(self):
        self.assertIn(f'http://127.0.0.1:{self.srv.porta}/', self.srv.linha)
        self.assertIn('jogo.html', self.srv.linha)

    def test_porta_ocupada(self):
        p = subprocess.run([WEB, 'serve', str(self.srv.porta), self.pasta], capture_output=True,
                           timeout=ESPERA_S)
        dito = (p.stdout + p.stderr).decode('utf-8', 'backslashreplace').strip()
        self.assertEqual(p.returncode, 1, dito)
        self.assertEqual(len(dito.splitlines()), 1, dito)
        self.assertRegex(dito, 'another port')


if __name__ == '__main__':
    if len(sys.argv) < 2 or not os.access(sys.argv[1], os.X_OK):
        sys.exit('usage: servidor_test.py SCRIPTS/web')
    WEB = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
