#!/usr/bin/env python3
"""scripts/web serve on a small folder of pages, through real connections.

  servidor_test.py SCRIPTS/web

The folder holds a page with its script, .wasm and .data, a sub-folder with
an index.html, a page whose name is not UTF-8, one that cannot be read, and
what must never be served: build files, a script no page loads, hidden
files, links out of the folder. Run as root, the server runs without the
capability to read what its mode forbids, so that the unreadable page is.
"""
import gzip
import http.client
import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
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
    'fechada.html': b'<!doctype html>unreadable\n',
}
ESTRANHA = b'p\xe1gina\xff\x1b[31m.html'   # Latin-1, a stray byte, a terminal escape
TIPOS = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
         '.data': 'application/octet-stream'}
SEM_LEITURA = ['setpriv', '--bounding-set', '-dac_override,-dac_read_search',
               '--inh-caps', '-dac_override,-dac_read_search', '--']


def porta_livre():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


class Servidor:
    """scripts/web serve PORT DIR, running until parado()."""

    def __init__(self, pasta, cwd=None, porta=None, antes=()):
        self.porta = porta or porta_livre()
        self.saida = tempfile.TemporaryFile()
        env = dict(os.environ, LC_ALL='C.UTF-8')
        self.p = subprocess.Popen([*antes, WEB, 'serve', str(self.porta), pasta], cwd=cwd, env=env,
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
        """Stops the server; what it printed on standard error."""
        vivo = self.p.poll() is None
        if vivo:
            self.p.terminate()
            self.p.wait(ESPERA_S)
        self.p.stdout.close()
        erro = self.erro()
        self.saida.close()
        if not vivo:
            raise AssertionError(f'the server ended by itself ({self.p.returncode}): {erro}')
        return erro

    def pede(self, url, metodo='GET', cabecalhos=None):
        c = http.client.HTTPConnection('127.0.0.1', self.porta, timeout=ESPERA_S)
        try:
            c.putrequest(metodo, url, skip_host='Host' in (cabecalhos or {}),
                         skip_accept_encoding=True)
            for k, v in (cabecalhos or {}).items():
                c.putheader(k, v)
            c.endheaders()
            r = c.getresponse()
            return r.status, {k.lower(): v for k, v in r.getheaders()}, r.read()
        finally:
            c.close()

    def cru(self, dados):
        """Sends raw bytes; what comes back until the server closes."""
        with socket.create_connection(('127.0.0.1', self.porta), timeout=ESPERA_S) as s:
            s.sendall(dados)
            return ate_fechar(s)


def ate_fechar(s):
    """What s receives until its peer closes it."""
    resposta = b''
    while True:
        try:
            b = s.recv(65536)
        except ConnectionResetError:
            return resposta
        if not b:
            return resposta
        resposta += b


def escreve(raiz, nome, dados):
    caminho = os.path.join(os.fsencode(raiz), os.fsencode(nome))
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
        escreve(cls.pasta, ESTRANHA, PAGINA)
        os.chmod(os.path.join(cls.pasta, 'fechada.html'), 0)
        escreve(cls.tmp, 'segredo.html', b'<!doctype html>outside\n')
        os.symlink(os.path.join(cls.tmp, 'segredo.html'), os.path.join(cls.pasta, 'fora.html'))
        os.symlink(cls.tmp, os.path.join(cls.pasta, 'acima'))
        cls.antes = []
        if os.geteuid() == 0 and shutil.which('setpriv') and \
                subprocess.run([*SEM_LEITURA, 'true'], stderr=subprocess.DEVNULL).returncode == 0:
            cls.antes = SEM_LEITURA
        fechada = os.path.join(cls.pasta, 'fechada.html')
        cls.le_fechada = subprocess.run([*cls.antes, 'test', '-r', fechada]).returncode == 0
        cls.srv = Servidor(cls.pasta, antes=cls.antes)

    @classmethod
    def tearDownClass(cls):
        erro = cls.srv.parado()
        shutil.rmtree(cls.tmp, ignore_errors=True)
        if 'Traceback' in erro:
            raise AssertionError(f'the server printed a traceback:\n{erro}')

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
        with self.subTest('a name that is not UTF-8, byte for byte'):
            url = '/' + ''.join(f'%{b:02X}' for b in ESTRANHA)
            self.assertEqual(self.srv.pede(url)[::2], (200, PAGINA))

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
            ('/%ff.html', 404, 'not UTF-8, no such page'),
            ('http://127.0.0.1/../segredo.html', 404, 'a parent step in an absolute target'),
        ]
        if not self.le_fechada:
            casos.append(('/fechada.html', 403, 'a page it cannot read'))
        for url, esperado, porque in casos:
            with self.subTest(url=url, porque=porque):
                status, _, corpo = self.srv.pede(url, cabecalhos={'Accept-Encoding': 'gzip'})
                self.assertEqual(status, esperado)
                self.assertNotIn(b'outside', corpo)

    def test_uma_pagina_ilegivel_nao_para_as_outras(self):
        if self.le_fechada:
            self.skipTest('fechada.html is readable here (root, and setpriv cannot drop the capability)')
        # The scripts a folder's pages load are read from each page.
        self.assertEqual(self.srv.pede('/jogo.js')[::2], (200, CONTEUDO['jogo.js']))
        self.assertEqual(self.srv.pede('/fechada.html')[0], 403)

    def test_pedidos_hostis(self):
        casos = [
            # raw request, status line start, why
            (b'POST /jogo.html HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n', b'HTTP/1.0 501', 'POST'),
            (b'DELETE /jogo.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n', b'HTTP/1.0 501', 'DELETE'),
            (b'get /jogo.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n', b'HTTP/1.0 501', 'a lower-case method'),
            (b'GET /' + b'a' * 70000 + b' HTTP/1.1\r\n\r\n', b'HTTP/1.0 414', 'a huge request line'),
            (b'GET /jogo.html HTTP/1.1\r\n' + b'X: y\r\n' * 200 + b'\r\n', b'HTTP/1.0 431', 'too many headers'),
            (b'GET /jogo.html HTTP/1.1\r\nX: ' + b'y' * 70000 + b'\r\n\r\n', b'HTTP/1.0 431', 'a huge header'),
        ]
        for pedido, inicio, porque in casos:
            with self.subTest(porque=porque):
                resposta = self.srv.cru(pedido)
                self.assertTrue(resposta.startswith(inicio), resposta[:80])
        with self.subTest('the server still answers'):
            self.assertEqual(self.srv.pede('/jogo.html')[0], 200)

    def test_host(self):
        porta = self.srv.porta
        casos = [
            # Host header (None: none sent), status
            ('127.0.0.1', 200), (f'127.0.0.1:{porta}', 200), ('localhost', 200),
            (f'LocalHost:{porta}', 200), ('[::1]', 200), ('[::1]:8080', 200), (None, 200),
            ('evil.example', 421), (f'evil.example:{porta}', 421), ('127.0.0.1.evil.example', 421),
            ('localhost.evil.example', 421), ('127.0.0.2', 421), ('0.0.0.0', 421),
            (f'127.0.0.1:{porta}:1', 421), ('127.0.0.1:', 421), ('', 200),
        ]
        for host, esperado in casos:
            pedido = b'GET /jogo.html HTTP/1.1\r\n'
            if host is not None:
                pedido += b'Host: ' + host.encode() + b'\r\n'
            with self.subTest(host=host):
                resposta = self.srv.cru(pedido + b'Connection: close\r\n\r\n')
                self.assertTrue(resposta.startswith(b'HTTP/1.0 %d' % esperado), resposta[:80])
        for pedido, esperado, porque in [
                (b'GET http://evil.example/jogo.html HTTP/1.1\r\nHost: 127.0.0.1\r\n', 421,
                 'an absolute target names another host'),
                (b'GET http://localhost/jogo.html HTTP/1.1\r\nHost: evil.example\r\n', 200,
                 'an absolute target names this host'),
                (b'GET /jogo.html HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: evil.example\r\n', 400,
                 'two Hosts')]:
            with self.subTest(porque=porque):
                resposta = self.srv.cru(pedido + b'Connection: close\r\n\r\n')
                self.assertTrue(resposta.startswith(b'HTTP/1.0 %d' % esperado), resposta[:80])

    def test_accept_encoding(self):
        casos = [
            # Accept-Encoding (None: none sent), gzip
            (None, False), ('', False), ('gzip', True), ('GZIP', True), ('deflate, br', False),
            ('gzip;q=0', False), ('gzip; q=0.0', False), ('gzip;q=0.001', True),
            ('br, gzip;q=0.5', True), ('*', True), ('*;q=0', False), ('gzip;q=0, *', False),
            ('identity', False), ('gzip;q=abc', False), ('gzip;q=2', False),
        ]
        for valor, gz in casos:
            with self.subTest(accept_encoding=valor):
                status, h, corpo = self.srv.pede(
                    '/jogo.js', cabecalhos={} if valor is None else {'Accept-Encoding': valor})
                self.assertEqual(status, 200)
                self.assertEqual(h.get('content-encoding'), 'gzip' if gz else None)
                self.assertEqual(gzip.decompress(corpo) if gz else corpo, CONTEUDO['jogo.js'])

    def test_a_copia_comprimida_acompanha_o_arquivo(self):
        def no_lugar(caminho, dados):
            with open(caminho, 'r+b') as f:
                f.write(dados)

        def trocado(caminho, dados):
            with open(caminho + '.novo', 'wb') as f:
                f.write(dados)
            os.replace(caminho + '.novo', caminho)

        def mesma_hora(caminho, dados):
            st = os.stat(caminho)
            no_lugar(caminho, dados)
            os.utime(caminho, ns=(st.st_atime_ns, st.st_mtime_ns))

        antes = b'<!doctype html>' + b'a' * 2000
        for nome, muda, depois in [
                ('maior.html', no_lugar, antes + b'b' * 100),
                ('mesmo_tamanho.html', no_lugar, b'<!doctype html>' + b'c' * 2000),
                ('trocado.html', trocado, b'<!doctype html>' + b'd' * 2000),
                ('mesma_hora.html', mesma_hora, b'<!doctype html>' + b'e' * 2000)]:
            with self.subTest(nome=nome, mudanca=muda.__name__):
                caminho = os.path.join(self.pasta, nome)
                escreve(self.pasta, nome, antes)
                gz = {'Accept-Encoding': 'gzip'}
                self.assertEqual(gzip.decompress(self.srv.pede('/' + nome, cabecalhos=gz)[2]), antes)
                muda(caminho, depois)
                self.assertEqual(gzip.decompress(self.srv.pede('/' + nome, cabecalhos=gz)[2]), depois)

    def test_conexoes_paradas_sao_fechadas(self):
        # Each kind of stalled client, at once; the server closes each (it
        # waits a few seconds) and answers the others meanwhile.
        def muda(s):
            pass

        def lenta(s):
            # A request head, one byte a second: never whole.
            for b in b'GET /jogo.html HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Lento: ' + b'a' * ESPERA_S:
                s.sendall(bytes([b]))
                time.sleep(1)

        def depois_de_uma(s):
            s.sendall(b'GET /jogo.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n')

        fechadas = {}

        def cliente(nome, faz):
            with socket.create_connection(('127.0.0.1', self.srv.porta), timeout=ESPERA_S) as s:
                t0 = time.monotonic()
                try:
                    faz(s)
                    ate_fechar(s)
                    fechadas[nome] = time.monotonic() - t0 < ESPERA_S
                except (BrokenPipeError, ConnectionResetError):
                    fechadas[nome] = True
                except socket.timeout:
                    fechadas[nome] = False

        fios = [threading.Thread(target=cliente, args=(f.__name__, f)) for f in (muda, lenta, depois_de_uma)]
        for f in fios:
            f.start()
        self.assertEqual(self.srv.pede('/jogo.html')[0], 200)
        for f in fios:
            f.join()
        self.assertEqual(fechadas, {'muda': True, 'lenta': True, 'depois_de_uma': True})

    def test_cliente_que_some_no_meio(self):
        with socket.create_connection(('127.0.0.1', self.srv.porta), timeout=ESPERA_S) as s:
            s.sendall(b'GET /jogo.wasm HTTP/1.1\r\nHost: 127.0.0.1\r\n')
        self.assertEqual(self.srv.pede('/jogo.html')[::2], (200, PAGINA))

    def test_so_no_loopback(self):
        # Bound to 127.0.0.1 alone: another loopback address is refused (or,
        # where the loopback is 127.0.0.1 alone, unreachable).
        with self.assertRaises(OSError):
            socket.create_connection(('127.0.0.2', self.srv.porta), timeout=ESPERA_S).close()

    def test_a_linha_que_imprime(self):
        enderecos = re.findall(r'http://\S+?(?=[;\s])', self.srv.linha)
        self.assertTrue(enderecos, self.srv.linha)
        self.assertNotIn('\x1b', self.srv.linha)
        # The pages at the folder's top, each by an address that answers it:
        # neither hidden nor unreadable ones, nor links out.
        nomes = sorted([b'jogo.html', ESTRANHA] + ([b'fechada.html'] if self.le_fechada else []))
        base = f'http://127.0.0.1:{self.srv.porta}/'
        self.assertEqual([u[len(base):] for u in enderecos],
                         [re.sub(rb'[^A-Za-z0-9_.~-]', lambda m: b'%%%02X' % m[0][0], n).decode()
                          for n in nomes])
        for u in enderecos:
            with self.subTest(endereco=u):
                self.assertEqual(self.srv.pede(u[len(base) - 1:])[0], 200)

    def test_porta_ocupada(self):
        p = subprocess.run([WEB, 'serve', str(self.srv.porta), self.pasta], capture_output=True,
                           timeout=ESPERA_S)
        dito = (p.stdout + p.stderr).decode('utf-8', 'backslashreplace').strip()
        self.assertEqual(p.returncode, 1, dito)
        self.assertEqual(len(dito.splitlines()), 1, dito)
        self.assertRegex(dito, 'another port')


class Pasta(unittest.TestCase):
    """DIR as the user types it."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix='servidor-')
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def serve(self, dir_, cwd):
        srv = Servidor(dir_, cwd=cwd)
        self.addCleanup(lambda: self.assertNotIn('Traceback', srv.parado()))
        return srv

    def test_relativa_ao_lugar_de_onde_se_chama(self):
        nome = b'p\xe1\x1b[31m'   # not UTF-8, and a terminal escape
        escreve(os.path.join(os.fsencode(self.tmp), nome), 'index.html', PAGINA)
        srv = self.serve(nome, self.tmp)
        self.assertEqual(srv.pede('/')[::2], (200, PAGINA))
        self.assertIn('p\\xe1\\x1b[31m', srv.linha)
        self.assertIn(f'http://127.0.0.1:{srv.porta}/;', srv.linha)
        self.assertNotIn('\x1b', srv.linha)

    def test_ponto(self):
        escreve(self.tmp, 'aqui.html', PAGINA)
        srv = self.serve('.', self.tmp)
        self.assertEqual(srv.pede('/aqui.html')[::2], (200, PAGINA))

    def test_sem_paginas(self):
        srv = self.serve(self.tmp, '/')
        self.assertIn('no pages', srv.linha)


if __name__ == '__main__':
    if len(sys.argv) < 2 or not os.access(sys.argv[1], os.X_OK):
        sys.exit('usage: servidor_test.py SCRIPTS/web')
    WEB = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
