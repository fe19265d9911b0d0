#!/usr/bin/env python3
"""The page server of scripts/web serve.

  servidor.py PORT DIR

Serves the pages of DIR on http://127.0.0.1:PORT/: GET and HEAD for its
.html files (a folder's index.html for the folder) and what they load (the
X.js a page names, with X.wasm and X.data beside it), gzip-compressed when
the browser accepts it. Anything else, folder listings included, is 404.
"""
import gzip, http.server, os, posixpath, re, sys, urllib.parse

porta, pasta = int(sys.argv[1]), os.path.realpath(sys.argv[2])
TIPOS = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
         '.wasm': 'application/wasm', '.data': 'application/octet-stream'}
FORA = {'CMakeFiles', 'node', 'node_modules'}   # build folders never served
SCRIPT = re.compile(rb'<script[^>]*\ssrc="([^"/\\]+)\.js"')
comprimidos = {}  # path -> (mtime, size, gzip bytes)

def carregados(dir_):
    """The names (without .js) of the scripts the pages in dir_ load."""
    nomes = set()
    for f in os.listdir(dir_):
        if f.endswith('.html') and os.path.isfile(os.path.join(dir_, f)):
            with open(os.path.join(dir_, f), 'rb') as h:
                nomes.update(m.decode('utf-8', 'replace') for m in SCRIPT.findall(h.read()))
    return nomes

def arquivo(url):
    """The file a request path names, or None when it is not served."""
    caminho = urllib.parse.unquote(urllib.parse.urlsplit(url).path, errors='strict')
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

class Paginas(http.server.BaseHTTPRequestHandler):
    server_version = 'gui-web'
    sys_version = ''

    def responde(self, corpo):
        try:
            arq = arquivo(self.path)
        except (UnicodeDecodeError, ValueError):
            arq = None
        if arq is None:
            self.send_error(404)
            return
        st = os.stat(arq)
        dados = None
        gz = 'gzip' in self.headers.get('Accept-Encoding', '')
        if gz:
            guardado = comprimidos.get(arq)
            if not guardado or guardado[:2] != (st.st_mtime_ns, st.st_size):
                with open(arq, 'rb') as f:
                    guardado = (st.st_mtime_ns, st.st_size, gzip.compress(f.read(), 9))
                comprimidos[arq] = guardado
            dados = guardado[2]
        else:
            with open(arq, 'rb') as f:
                dados = f.read()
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
            self.wfile.write(dados)

    def do_GET(self):
        self.responde(True)

    def do_HEAD(self):
        self.responde(False)

class Servidor(http.server.ThreadingHTTPServer):
    daemon_threads = True

try:
    srv = Servidor(('127.0.0.1', porta), Paginas)
except OSError as e:
    print(f'Cannot serve on 127.0.0.1:{porta}: {e.strerror or e} (another server there? '
          f'scripts/web serve PORT takes another port)', file=sys.stderr)
    sys.exit(1)
paginas = sorted(f for f in os.listdir(pasta) if f.endswith('.html') and
                 os.path.isfile(os.path.join(pasta, f)))
print(f'Serving {sys.argv[2]} on http://127.0.0.1:{srv.server_address[1]}/ '
      f'({", ".join(paginas) or "no pages yet"}); Ctrl-C stops.', flush=True)
try:
    srv.serve_forever()
except KeyboardInterrupt:
    pass
