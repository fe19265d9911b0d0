#!/usr/bin/env python3
"""The page server of scripts/web serve.

  servidor.py PORT DIR

Serves the pages of DIR on http://127.0.0.1:PORT/, on the loopback address
alone: GET and HEAD for its .html files (a folder's index.html for the
folder) and what they load (the X.js a page names, with X.wasm and X.data
beside it), gzip-compressed when the request accepts gzip (a q of 0 refuses
it). Its one line names the address of each page at the folder's top.

What it does not serve it answers with
  404  anything else: folder listings, build folders (CMakeFiles, node,
       node_modules), hidden names, links out of DIR;
  403  a file it cannot read (the other pages are still served);
  421  a Host other than 127.0.0.1, localhost or [::1] (any port), so that
       no other site's page reaches it through a name of its own;
  501  methods other than GET and HEAD;
  400, 414, 431  malformed requests, request lines or headers too long.
A connection that has not sent a whole request head CABECALHO_S seconds
after it opened (or after its last answer), or whose reads or writes stall
for ESPERA_S, is closed.
"""
import gzip
import http.server
import os
import posixpath
import re
import socket
import sys
import threading
import urllib.parse

CABECALHO_S = 10   # the request head, from the connection or the last answer
ESPERA_S = 10      # any one read or write
BLOCO = 1 << 16    # bytes written at a time: a slow reader gets ESPERA_S for each
TIPOS = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
         '.wasm': 'application/wasm', '.data': 'application/octet-stream'}
FORA = {'CMakeFiles', 'node', 'node_modules'}   # build folders never served
SCRIPT = re.compile(rb'<script[^>]*\ssrc="([^"/\\]+)\.js"')
HOST = re.compile(r'(127\.0\.0\.1|localhost|\[::1\])(:[0-9]{1,5})?', re.IGNORECASE)

pasta = None       # the folder served, resolved
comprimidos = {}   # path -> (identity of the file, gzip bytes)


def legivel(texto):
    """texto with what a terminal cannot show (bytes that are not UTF-8,
    control characters) escaped."""
    texto = os.fsencode(texto).decode('utf-8', 'backslashreplace')
    return ''.join(c if c.isprintable() else c.encode('unicode_escape').decode('ascii')
                   for c in texto)


def carregados(dir_):
    """The names (without .js) of the scripts the pages in dir_ load; a page
    that cannot be read loads none."""
    nomes = set()
    for f in os.listdir(dir_):
        if f.endswith('.html') and os.path.isfile(os.path.join(dir_, f)):
            try:
                with open(os.path.join(dir_, f), 'rb') as h:
                    texto = h.read()
            except OSError:
                continue
            nomes.update(os.fsdecode(m) for m in SCRIPT.findall(texto))
    return nomes


def arquivo(url):
    """The file a request path names, or None when it is not served. Names
    that are not UTF-8 are taken byte for byte, as the folder holds them."""
    caminho = urllib.parse.unquote(urllib.parse.urlsplit(url).path, errors='surrogateescape')
    if '\0' in caminho or '\\' in caminho:
        return None
    partes = posixpath.normpath('/' + caminho).lstrip('/').split('/')
    if partes == [''] or caminho.endswith('/'):
        partes = [p for p in partes if p] + ['index.html']
    if any(p in FORA or p.startswith('.') for p in partes):
        return None
    base, ext = os.path.splitext(partes[-1])
    if ext not in TIPOS:
        return None
    arq = os.path.realpath(os.path.join(pasta, *partes))
    if not arq.startswith(pasta + os.sep) or not os.path.isfile(arq):
        return None
    if ext == '.html' or base in carregados(os.path.join(pasta, *partes[:-1])):
        return arq
    return None


def aceita_gzip(valor):
    """Whether an Accept-Encoding value accepts gzip: listed (or "*" when it
    is not) with a q above 0; a q that is no number accepts nothing."""
    qs = {}
    for item in valor.split(','):
        nome, *params = item.split(';')
        q = 1.0
        for p in params:
            k, _, v = p.partition('=')
            if k.strip().lower() == 'q':
                try:
                    q = float(v.strip())
                except ValueError:
                    q = 0.0
                if not 0.0 <= q <= 1.0:
                    q = 0.0
        qs[nome.strip().lower()] = q
    return qs.get('gzip', qs.get('*', 0.0)) > 0.0


def servida(nome):
    """Whether the page nome, at the folder's top, is served and can be read."""
    arq = arquivo('/' + urllib.parse.quote(os.fsencode(nome)))
    try:
        with open(arq or '', 'rb'):
            return True
    except OSError:
        return False


class Paginas(http.server.BaseHTTPRequestHandler):
    server_version = 'gui-web'
    sys_version = ''
    timeout = ESPERA_S

    def corta(self):
        """Closes a connection whose request head is late."""
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def handle_one_request(self):
        self.relogio = threading.Timer(CABECALHO_S, self.corta)
        self.relogio.daemon = True
        self.relogio.start()
        try:
            super().handle_one_request()
        finally:
            self.relogio.cancel()

    def parse_request(self):
        ok = super().parse_request()
        self.relogio.cancel()
        if not ok:
            return False
        hosts = self.headers.get_all('Host') or []
        alvo = urllib.parse.urlsplit(self.path)
        alvo = alvo.netloc if alvo.scheme else ''   # an absolute target names its host
        if len(hosts) > 1:
            self.send_error(400, 'More than one Host')
            return False
        host = alvo or (hosts[0].strip() if hosts else '')
        if host and not HOST.fullmatch(host):
            self.send_error(421, 'This server answers for 127.0.0.1, localhost and [::1] only')
            return False
        return True

    def responde(self, corpo):
        try:
            arq = arquivo(self.path)
        except ValueError:
            arq = None
        if arq is None:
            self.send_error(404)
            return
        gz = aceita_gzip(self.headers.get('Accept-Encoding', ''))
        try:
            with open(arq, 'rb') as f:
                st = os.fstat(f.fileno())
                # Any write or replacement of the file changes one of these.
                identidade = (st.st_dev, st.st_ino, st.st_size, st.st_mtime_ns, st.st_ctime_ns)
                guardado = comprimidos.get(arq) if gz else None
                if guardado and guardado[0] == identidade:
                    dados = guardado[1]
                else:
                    dados = f.read()
                    if gz:
                        dados = gzip.compress(dados, 9)
                        comprimidos[arq] = (identidade, dados)
        except PermissionError:
            self.send_error(403)
            return
        except OSError:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header('Content-Type', TIPOS[os.path.splitext(arq)[1]])
        self.send_header('Content-Length', str(len(dados)))
        if gz:
            self.send_header('Content-Encoding', 'gzip')
        self.send_header('Vary', 'Accept-Encoding')
        self.send_header('Cache-Control', 'no-cache')
        self.send_header('X-Content-Type-Options', 'nosniff')
        self.end_headers()
        if corpo:
            for i in range(0, len(dados), BLOCO):
                self.wfile.write(dados[i:i + BLOCO])

    def do_GET(self):
        self.responde(True)

    def do_HEAD(self):
        self.responde(False)


class Servidor(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that went away or stalled ends its connection, quietly;
        # anything else is one line, and the server goes on.
        e = sys.exc_info()[1]
        if not isinstance(e, OSError):
            print(f'{client_address[0]}: {type(e).__name__}: {e}', file=sys.stderr, flush=True)


def main():
    global pasta
    for f in (sys.stdout, sys.stderr):
        f.reconfigure(errors='backslashreplace')
    porta, pasta = int(sys.argv[1]), os.path.realpath(sys.argv[2])
    try:
        srv = Servidor(('127.0.0.1', porta), Paginas)
    except OSError as e:
        print(f'Cannot serve on 127.0.0.1:{porta}: {e.strerror or e} (another server there? '
              f'scripts/web serve PORT takes another port)', file=sys.stderr)
        return 1
    raiz = f'http://127.0.0.1:{srv.server_address[1]}/'
    enderecos = [raiz if f == 'index.html' else raiz + urllib.parse.quote(os.fsencode(f))
                 for f in sorted(os.listdir(pasta)) if f.endswith('.html') and servida(f)]
    print(f'Serving {legivel(sys.argv[2])}: {" ".join(enderecos) or f"{raiz} has no pages yet"}; '
          f'Ctrl-C stops.', flush=True)
    try:
        srv.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
