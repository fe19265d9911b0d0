#!/usr/bin/env python3
"""Reads the results scripts/bench leaves in a directory and prints one
markdown table, with the machine and the conditions below it, then the
whole process's tables: instructions per frame by library and by thread,
CPU per frame by thread and core count, start-up with each launcher
setting.

    tabela.py RESULTS_DIR [GAME_BINARY [LP_NUM_THREADS]]
    tabela.py --guard RESULTS_DIR EXPECTED LP_NUM_THREADS

GAME_BINARY (RESULTS_DIR/../skyrazer by default) names the places in the
frame loop that the counted allocations were made under. LP_NUM_THREADS
is the launchers' setting. --guard prints the whole process's instructions
per frame beside EXPECTED and exits with status 1 when they are more than
3 % over it.
"""
import glob
import math
import json
import os
import re
import statistics
import subprocess
import sys

# Framework call -> (the SDL2_gfx call it is measured against, label).
PARES = [
    ("tela_ret", "boxRGBA", "`tela_ret(100, 450, 30, 150)` vs `boxRGBA`"),
    ("tela_triang", "filledTrigonRGBA", "`tela_triang` (a roof) vs `filledTrigonRGBA`"),
    ("tela_elipse", "filledEllipseRGBA", "`tela_elipse(400, 300, 40, 20)` vs `filledEllipseRGBA`"),
    ("tela_texto", "stringRGBA", '`tela_texto(750, 10, "123")` vs `stringRGBA`'),
    ("quadro", "SDL2_gfx", "whole frame: `gui_desenhar` vs the same picture in SDL2_gfx, calls"),
    ("quadro_desenhado", "SDL2_gfx",
     "whole frame as above, drawn to the end (+ flush, `glFinish`)"),
]
ALVO_RAZAO = 1.03
LIMITE_GUARDA = 1.03  # whole-process instructions per frame over the expected value

# Objects of the process -> the library group its instructions count under.
BIBLIOTECAS = [
    ("llvmpipe (Mesa's swrast_dri.so)", lambda b: b.startswith("swrast_dri")),
    ("llvmpipe's compiled shaders (JIT code, in no object)", lambda b: b == "???"),
    ("SDL2", lambda b: b.startswith("libSDL2-2.0")),
    ("libc, libm, libgcc_s, libstdc++, ld.so",
     lambda b: re.match(r"(libc|libm|libgcc_s|libstdc\+\+|ld-linux)[.-]", b)),
    ("SDL2_gfx", lambda b: b.startswith("libSDL2_gfx")),
    ("X (libX11, libxcb, libXext)", lambda b: re.match(r"lib(X|xcb|xshm)", b)),
    ("GL dispatch (libGL, libGLX, libGLdispatch, libglapi, libGLX_mesa)",
     lambda b: re.match(r"lib(GL|glapi|EGL)", b)),
    ("LLVM (compiling shaders)", lambda b: b.startswith("libLLVM")),
    ("SDL2_mixer", lambda b: b.startswith("libSDL2_mixer")),
    ("game + framework (skyrazer binary)", lambda b: b == "skyrazer"),
    ("the bench's frame counter (libmarcas)", lambda b: b.startswith("libmarcas")),
]

GRUPOS = [
    ("framework + game (skyrazer binary)", lambda b: b in ("skyrazer", "(main)")),
    ("SDL (libSDL2, SDL2_mixer, SDL2_gfx)", lambda b: b.startswith("libSDL2")),
    ("Mesa (libGL*, libEGL*, libglapi, swrast_dri, libLLVM for llvmpipe)",
     lambda b: re.match(r"lib(GL|EGL|glapi|gbm|gallium|LLVM)", b) or "dri" in b),
    ("X (libX11, libxcb, libX*)", lambda b: re.match(r"lib(X|xcb|xshm)", b)),
]


def tempo(ns):
    if ns >= 1e6:
        return f"{ns / 1e6:.2f} ms"
    if ns >= 1e3:
        return f"{ns / 1e3:.2f} µs"
    return f"{ns:.0f} ns"


def tamanho(b):
    return f"{b / 1024:.1f} KiB" if b >= 1024 else f"{b:.0f} B"


def le_chaves(caminho):
    d = {}
    with open(caminho) as f:
        for linha in f:
            partes = linha.split()
            if partes:
                d[partes[0]] = [int(x) for x in partes[1:]]
    return d


def gbench(dir_):
    with open(os.path.join(dir_, "gbench.json")) as f:
        j = json.load(f)
    por_nome = {}
    for b in j["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        nome = b["run_name"].split("/iterations")[0]
        por_nome.setdefault(nome, []).append(b)
    r = {}
    for nome, reps in por_nome.items():
        razoes = [b["razao"] for b in reps]
        r[nome] = {
            "gui": statistics.median(b["gui_ns"] for b in reps),
            "gfx": statistics.median(b["gfx_ns"] for b in reps),
            "razao": statistics.median(razoes),
            "min": min(razoes),
            "max": max(razoes),
            "reps": len(reps),
        }
    return r, j["context"]


def callgrind(dir_):
    r = {}
    for caminho in glob.glob(os.path.join(dir_, "callgrind.out.*")):
        with open(caminho) as f:
            texto = f.read()
        m = re.search(r"Client Request: (\S+) (gui|gfx) calls=(\d+)", texto)
        s = re.search(r"^summary: (\d+)", texto, re.M)
        if m and s:
            r.setdefault(m.group(1), {})[m.group(2)] = int(s.group(1)) / int(m.group(3))
    return r


def chamadas_do_exe(exe):
    """Return address in the executable -> "function > called function"."""
    try:
        asm = subprocess.run(["objdump", "-d", "-C", "--no-show-raw-insn", exe],
                             capture_output=True, text=True).stdout
    except OSError:
        return {}
    r = {}
    funcao = "?"
    anterior = None
    for linha in asm.splitlines():
        m = re.match(r"^[0-9a-f]+ <(.*)>:$", linha)
        if m:
            funcao = re.sub(r"\(.*", "", m.group(1))
            continue
        m = re.match(r"^\s+([0-9a-f]+):\s+(.*)$", linha)
        if not m:
            continue
        end = int(m.group(1), 16)
        if anterior is not None:
            c = re.search(r"call\s+\S+\s+<([^>@+]+)", anterior)
            r[end] = f"{funcao} > {c.group(1)}" if c else funcao
        anterior = m.group(2)
    return r


def alocacoes(dir_, exe):
    quadros = 0
    objetos = []  # (basename, allocations in the window, bytes in the window)
    por_quadro = {}
    origens = {}  # basename -> {return address in the executable: allocations}
    with open(os.path.join(dir_, "alocacoes.txt")) as f:
        for linha in f:
            p = linha.split()
            if p[0] == "quadros":
                quadros = int(p[1])
            elif p[0] == "objeto":
                objetos.append((os.path.basename(p[1]), int(p[3]), int(p[4])))
            elif p[0] == "por_quadro":
                por_quadro[os.path.basename(p[1])] = [int(x) for x in p[2:]]
            elif p[0] == "origem" and int(p[4]):
                o = origens.setdefault(os.path.basename(p[1]), {})
                o[int(p[2])] = o.get(int(p[2]), 0) + int(p[4])
    nomes = chamadas_do_exe(exe)
    grupos = []
    resto = {}
    usados = set()
    for rotulo, pertence in GRUPOS:
        n = b = 0
        serie = [0] * quadros
        onde = {}
        for base, janela, bytes_ in objetos:
            if base not in usados and pertence(base):
                usados.add(base)
                n += janela
                b += bytes_
                for i, x in enumerate(por_quadro.get(base, [])[:quadros]):
                    serie[i] += x
                for end, k in origens.get(base, {}).items():
                    nome = nomes.get(end, "outside the frame loop") if end >= 0 else "other threads"
                    onde[nome] = onde.get(nome, 0) + k
        grupos.append((rotulo, n, b, serie, onde))
    for base, janela, _ in objetos:
        if base not in usados and janela:
            resto[base] = janela
    return quadros, grupos, resto


def arranque(dir_):
    passos = [
        ("process load (exec to `SDL_Init`)", "exec", None, "SDL_Init", 0),
        ("`SDL_Init` (all subsystems)", "SDL_Init", 0, "Mix_OpenAudio", 0),
        ("`Mix_OpenAudio` (dummy driver)", "Mix_OpenAudio", 0, "SDL_GetDisplayBounds", 0),
        ("`SDL_GetDisplayBounds`", "SDL_GetDisplayBounds", 0, "SDL_GetDisplayBounds", 1),
        ("`gui_init` (the city)", "SDL_GetDisplayBounds", 1, "SDL_CreateWindow", 0),
        ("`SDL_CreateWindow`", "SDL_CreateWindow", 0, "SDL_CreateRenderer", 0),
        ("`SDL_CreateRenderer` (GL context, llvmpipe)", "SDL_CreateRenderer", 0,
         "gfxPrimitivesSetFont", 0),
        ("`gfxPrimitivesSetFont`", "gfxPrimitivesSetFont", 0, "gfxPrimitivesSetFont", 1),
        ("first frame (loop start to first present returned)", "gfxPrimitivesSetFont", 1,
         "primeiro_quadro", 0),
    ]
    corridas = [le_chaves(c) for c in sorted(glob.glob(os.path.join(dir_, "arranque_base_*.txt")))]
    linhas = []
    for rotulo, a, ia, b, ib in passos:
        vals = []
        for c in corridas:
            ta = c[a][0] if ia is None else c[a][ia]
            vals.append(c[b][ib] - ta)
        linhas.append((rotulo, statistics.median(vals)))
    total = statistics.median(c["primeiro_quadro"][0] - c["exec"][0] for c in corridas)
    return len(corridas), linhas, total


def le_callgrind(caminho):
    """Self instructions by object in one callgrind dump, and its total."""
    nomes, por_ob, atual, pula, total = {}, {}, None, False, 0
    with open(caminho, errors="replace") as f:
        for linha in f:
            if pula:  # the inclusive cost of a call: counted in the callee
                pula = False
                continue
            c = linha[0]
            if c.isdigit() or c in "+-*":
                p = linha.split()
                if len(p) >= 2:
                    por_ob[atual] = por_ob.get(atual, 0) + int(p[1])
            elif linha.startswith(("ob=", "cob=")):
                m = re.match(r"c?ob=\((\d+)\)(?: (.*))?", linha.rstrip("\n"))
                if m.group(2) is not None:
                    nomes[m.group(1)] = os.path.basename(m.group(2))
                if c == "o":
                    atual = nomes[m.group(1)]
            elif linha.startswith("calls="):
                pula = True
            elif linha.startswith("totals:"):
                total = int(linha.split()[1])
    return por_ob, total


def janela_callgrind(dir_, nome, fio=None):
    """(instructions per frame, by object per frame) over the measured window."""
    sufixo = f".1-{fio:02d}" if fio is not None else ".1"
    caminho = os.path.join(dir_, f"cg_{nome}.out{sufixo}")
    if not os.path.exists(caminho):
        return None, {}
    q = le_chaves(os.path.join(dir_, f"cg_{nome}.txt"))["quadros"][0]
    por_ob, total = le_callgrind(caminho)
    return total / q, {k: v / q for k, v in por_ob.items()}


def por_biblioteca(por_ob):
    r, usados = [], set()
    for rotulo, pertence in BIBLIOTECAS:
        n = sum(v for k, v in por_ob.items() if k not in usados and pertence(k))
        usados |= {k for k in por_ob if pertence(k)}
        r.append((rotulo, n))
    resto = {k: v for k, v in por_ob.items() if k not in usados}
    if resto:
        r.append(("other: " + ", ".join(sorted(resto)), sum(resto.values())))
    return r


def mil(n):
    return f"{n / 1e6:.3f} M" if n >= 1e6 else f"{n / 1e3:.1f} k"


def processo_inteiro(dir_, lp):
    """Markdown: the whole process's instructions per frame, by library and thread."""
    total, obs = janela_callgrind(dir_, "todos")
    if total is None:
        return []
    linhas = ["| Whole process, instructions per frame (callgrind, 100 frames) | "
              "Instructions | Share |", "| --- | ---: | ---: |"]
    for rotulo, n in por_biblioteca(obs):
        if n >= 50:
            linhas.append(f"| {rotulo} | {mil(n)} | {n / total * 100:.1f} % |")
    linhas.append(f"| **whole process, {os.cpu_count()} cores (one llvmpipe thread each)** | "
                  f"**{mil(total)}** | 100 % |")
    principal, _ = janela_callgrind(dir_, "principal", 1)
    if principal is not None:
        linhas.append(f"| of which the main thread | {mil(principal)} | "
                      f"{principal / total * 100:.1f} % |")
        linhas.append(f"| of which the other threads (llvmpipe's rasterisers) | "
                      f"{mil(total - principal)} | {(total - principal) / total * 100:.1f} % |")
    for nome, rotulo in [("lp0", "`LP_NUM_THREADS=0` (rasterising on the main thread)"),
                         ("lp1", "`LP_NUM_THREADS=1`"), ("lp2", "`LP_NUM_THREADS=2`"),
                         ("nucleos2", "2 cores (`taskset`), two llvmpipe threads")]:
        t, _ = janela_callgrind(dir_, nome)
        if t is not None:
            marca = " (the launchers' setting)" if nome == f"lp{lp}" else ""
            linhas.append(f"| whole process, {rotulo}{marca} | {mil(t)} | "
                          f"{t / total:.3f}× |")
    return linhas


def percentil(v, p):
    v = sorted(v)
    return v[min(len(v) - 1, int(round(p / 100 * (len(v) - 1))))]


def estudo_fios(dir_, lp_lancador):
    """Markdown: CPU per frame by thread for each core count, LP_NUM_THREADS
    and frame rate (medians over the repetitions)."""
    corridas = {}
    for caminho in glob.glob(os.path.join(dir_, "fios_*.txt")):
        n, lp, vs, _ = os.path.basename(caminho)[5:-4].split("_")
        d = {}
        with open(caminho) as f:
            for linha in f:
                p = linha.split()
                if not p:
                    continue
                if p[0].startswith("fio_"):
                    grupo = ("principal" if p[0].startswith("fio_principal") else
                             "llvmpipe" if "llvmpipe" in p[0] else "outros")
                    d[grupo] = d.get(grupo, 0) + int(p[1])
                elif p[0] in ("present_entrou", "present_saiu"):
                    d[p[0]] = [int(x) for x in p[1:]]
                else:
                    d[p[0]] = int(p[1])
        q = d["quadros"]
        saiu = d["present_saiu"]
        intervalos = [b - a for a, b in zip(saiu, saiu[1:])]
        r = {
            "cpu": d["cpu_ns"] / q,
            "principal": d.get("principal", 0) / q,
            "llvmpipe": d.get("llvmpipe", 0) / q,
            "x": d.get("cpu_x_ns", 0) / q,
            "fps": q / (d["parede_ns"] / 1e9),
            "p99": percentil(intervalos, 99),
            "atrasos": sum(1 for x in intervalos if x > 1.5 * 1e9 / 60) / len(intervalos),
        }
        corridas.setdefault((int(n), lp, vs), []).append(r)
    if not corridas:
        return []
    med = {k: {c: statistics.median(x[c] for x in v) for c in v[0]} for k, v in corridas.items()}
    reps = max(len(v) for v in corridas.values())
    linhas = [f"| Cores | `LP_NUM_THREADS` | CPU per frame, whole process | main thread | "
              f"llvmpipe threads | X server | frames/s | frame interval p99 | frames > 25 ms | "
              f"uncapped: CPU per frame | uncapped: frames/s |",
              "| ---: | --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |"]
    for (n, lp, vs) in sorted(med, key=lambda k: (k[0], -1 if k[1] == "padrao" else int(k[1]))):
        if vs != "60":
            continue
        m = med[(n, lp, vs)]
        livre = med.get((n, lp, "livre"))
        nome = f"unset ({n} threads)" if lp == "padrao" else lp
        if lp == str(lp_lancador):
            nome += " (launchers)"
        base = med.get((n, "padrao", "60"))
        rel = f" ({m['cpu'] / base['cpu']:.2f}×)" if base and lp != "padrao" else ""
        linhas.append(
            f"| {n} | {nome} | {tempo(m['cpu'])}{rel} | {tempo(m['principal'])} | "
            f"{tempo(m['llvmpipe'])} | {tempo(m['x'])} | {m['fps']:.1f} | {tempo(m['p99'])} | "
            f"{m['atrasos'] * 100:.1f} % | "
            + (f"{tempo(livre['cpu'])} | {livre['fps']:.0f} |" if livre else " | |"))
    linhas.append("")
    linhas.append(f"Medians of {reps} runs of the real game, each pinned with its X server to the "
                  f"first N cores (`taskset`); the clock stepped 1000/60 ms a frame, so every run "
                  f"draws the same frames. 60: at Xvfb's vsync; uncapped: `SDL_RENDER_VSYNC=0`. "
                  f"The frame interval is present to present; frames > 25 ms are those that "
                  f"missed a refresh.")
    return linhas


def intervalo_mediana(v):
    """(low, high) of a distribution-free 95 % interval of the median of v
    (from the order statistics, by the sign test); the range when v is too
    short for one."""
    v = sorted(v)
    n = len(v)
    k, acum = 0, 0.0
    while True:  # the largest k with P(Binomial(n, 1/2) < k) <= 2.5 %
        acum += math.comb(n, k) / 2 ** n
        if acum > 0.025:
            break
        k += 1
    return (v[k - 1], v[n - k]) if k >= 1 else (v[0], v[-1])


def le_lado(caminho):
    """CPU per frame of one side-by-side run, by thread: the whole process,
    its main thread, its audio thread, the rest of it, and the X server."""
    d = le_chaves(caminho)
    q = d["quadros"][0]
    principal = sum(v[0] for k, v in d.items() if k.startswith("fio_principal_"))
    audio = sum(v[0] for k, v in d.items() if k.startswith("fio_outro_SDLAudio"))
    total = d["cpu_ns"][0]
    return {"total": total / q, "principal": principal / q, "audio": audio / q,
            "sem_audio": (total - audio) / q, "x": d.get("cpu_x_ns", [0])[0] / q}


def lado_a_lado(dir_):
    """Markdown: the game beside bench/par_cidade.cpp (its code over plain
    SDL2) and beside the same peer with the framework's audio and
    subsystems, at LP_NUM_THREADS=0: instructions per frame and CPU per
    frame by thread, each ratio the median of the rounds' paired ratios
    with its 95 % interval and range."""
    linhas = []
    jogo, _ = janela_callgrind(dir_, "lp0")
    par, _ = janela_callgrind(dir_, "par_lp0")
    parsom, _ = janela_callgrind(dir_, "parsom_lp0")
    cpu = {}
    for caminho in glob.glob(os.path.join(dir_, "lado_*.txt")):
        prog, n, vs, rep_ = os.path.basename(caminho)[5:-4].split("_")
        cpu.setdefault((int(n), vs), {}).setdefault(rep_, {})[prog] = le_lado(caminho)
    if jogo is None and not cpu:
        return linhas
    linhas += ["| At equal settings (`LP_NUM_THREADS=0` for all) | Skyrazer | plain SDL2 "
               "(`bench/par_cidade.cpp`) | Ratio | plain SDL2 with the framework's audio and "
               "subsystems | Ratio |", "| --- | ---: | ---: | ---: | ---: | ---: |"]

    def razao(a, b):
        return f"**{a / b:.3f}×**" if a is not None and b else ""

    if jogo is not None and par is not None:
        linhas.append(f"| instructions per frame, whole process (callgrind, 100 frames) | "
                      f"{mil(jogo)} | {mil(par)} | {razao(jogo, par)} | "
                      f"{mil(parsom) if parsom else ''} | {razao(jogo, parsom)} |")

    def pareado(rodadas, campo, outro, campo_outro=None):
        """The median of the rounds' paired ratios, its interval, its range,
        and how many rounds were at or under 1."""
        rs = [r["skyrazer"][campo] / r[outro][campo_outro or campo] for r in rodadas
              if outro in r and r[outro][campo_outro or campo] > 0]
        if not rs:
            return ""
        lo, hi = intervalo_mediana(rs)
        abaixo = sum(1 for x in rs if x <= 1.0)
        return (f"**{statistics.median(rs):.2f}×** ({lo:.2f}–{hi:.2f}; range "
                f"{min(rs):.2f}–{max(rs):.2f}; {abaixo}/{len(rs)} ≤ 1)")

    figuras = [("whole process", "total", "total"), ("main thread", "principal", "principal"),
               ("audio thread", "audio", "audio"),
               ("whole process less its audio thread", "sem_audio", "sem_audio"),
               ("X server", "x", "x")]
    rodadas_n = 0
    for (n, vs) in sorted(cpu, key=lambda k: (-k[0], k[1])):
        rodadas = [r for r in cpu[(n, vs)].values() if "skyrazer" in r]
        rodadas_n = max(rodadas_n, len(rodadas))
        modo = "vsync" if vs == "60" else "uncapped"
        for rotulo, campo, campo_par in figuras:
            def med(prog, c):
                v = [r[prog][c] for r in rodadas if prog in r]
                return statistics.median(v) if v else None
            a, b, c = med("skyrazer", campo), med("par", campo_par), med("parsom", campo_par)
            # The plain peer has no audio thread: its whole process is the
            # figure the game less its audio thread stands beside.
            if campo == "audio":
                b_txt, r_b = "none", ""
            else:
                b_txt, r_b = tempo(b) if b is not None else "", pareado(rodadas, campo, "par",
                                                                         campo_par)
            c_txt = tempo(c) if c is not None else ""
            r_c = pareado(rodadas, campo, "parsom", campo_par)
            negrito = "**" if campo == "total" else ""
            linhas.append(f"| CPU per frame, {n} cores, {modo}: {negrito}{rotulo}{negrito} | "
                          f"{tempo(a)} | {b_txt} | {r_b} | {c_txt} | {r_c} |")
    corridas = [le_chaves(c) for c in sorted(glob.glob(os.path.join(dir_, "arranque_par_*.txt")))]
    jogos = [le_chaves(c) for c in sorted(glob.glob(os.path.join(dir_, "arranque_base_*.txt")))]
    if corridas and jogos:
        def med(cs, f):
            return statistics.median(f(c) for c in cs)
        passos = [
            ("process load (exec to `SDL_Init`)", lambda c: c["SDL_Init"][0] - c["exec"][0]),
            ("`SDL_Init`", lambda c: c["SDL_Init"][1] - c["SDL_Init"][0]),
            ("audio (`Mix_OpenAudio`; the peer opens none)",
             lambda c: c["Mix_OpenAudio"][1] - c["Mix_OpenAudio"][0]),
            ("`SDL_CreateWindow`", lambda c: c["SDL_CreateWindow"][1] - c["SDL_CreateWindow"][0]),
            ("`SDL_CreateRenderer`",
             lambda c: c["SDL_CreateRenderer"][1] - c["SDL_CreateRenderer"][0]),
            ("renderer to first present returned",
             lambda c: c["primeiro_quadro"][0] - c["SDL_CreateRenderer"][1]),
            ("**exec to first frame**", lambda c: c["primeiro_quadro"][0] - c["exec"][0]),
        ]
        for rotulo, f in passos:
            a, b = med(jogos, f), med(corridas, f)
            razao = f"{a / b:.2f}×" if b > 0 else ""
            linhas.append(f"| start-up: {rotulo}, nothing set | {tempo(a)} | {tempo(b)} | {razao} "
                          f"| | |")
    linhas.append("")
    linhas.append("The peer is the game's own code (`game/main.cpp`) over a plain SDL2 loop: a box "
                  "is one `SDL_RenderFillRect`, a roof one `SDL_RenderGeometry` triangle, a glyph "
                  "one `SDL_RenderCopy`; same window, renderer flags, frames and Space presses. "
                  "It starts video, events and the timer; its second build (`par_cidade_som`) "
                  "starts the framework's seven subsystems and opens the audio device with the "
                  "framework's `Mix_OpenAudio` arguments. "
                  f"CPU: {rodadas_n} rounds; each runs the three programs in turn at each "
                  "setting, the order turned by one each round, the same frames under `taskset` "
                  "with the X server on the same cores; CPU from each thread's schedstat (the "
                  "audio thread is SDL's `SDLAudioP*`). A ratio is the median of the rounds' "
                  "paired ratios, then the 95 % interval of that median (order statistics, "
                  "sign test), the range, and the rounds at or under 1.0.")
    return linhas


ARRANQUE_CAND = [
    ("base", "nothing set"),
    ("lp", "`LP_NUM_THREADS` as the launchers set it"),
    ("compose", "`XCOMPOSECACHE` (libX11's cache of the Compose table)"),
    ("lancador", "both, as `scripts/play` sets them"),
    ("dbus", "`DBUS_SESSION_BUS_ADDRESS=disabled:` (no D-Bus autolaunch)"),
    ("xim", "`XMODIFIERS=@im=none`"),
    ("semcompose", "`XCOMPOSEFILE=/dev/null` (no Compose table)"),
    ("semcache", "`MESA_SHADER_CACHE_DISABLE=true`"),
    ("cachefrio", "an empty Mesa shader cache (the first run on a machine)"),
]

# Start-up dumps under callgrind -> the step their instructions count under.
ARRANQUE_DUMPS = [
    ("antes SDL_Init", "load"), ("depois SDL_Init", "`SDL_Init`"),
    ("depois SDL_CreateRenderer", "`SDL_CreateRenderer`"), ("primeiro quadro", "first frame"),
]


def arranque_instrucoes(dir_):
    """Markdown: instructions by start-up step under callgrind, per setting."""
    res = {}
    for c, _ in ARRANQUE_CAND:
        passos = {}
        for caminho in glob.glob(os.path.join(dir_, f"cga_{c}.out.*")):
            with open(caminho, errors="replace") as f:
                texto = f.read(4096)
            m = re.search(r"Trigger: Client Request: (.*)", texto)
            _, total = le_callgrind(caminho)
            rotulo = dict(ARRANQUE_DUMPS).get(m.group(1).strip() if m else "", "other steps")
            passos[rotulo] = passos.get(rotulo, 0) + total
        if passos:
            res[c] = passos
    if "base" not in res:
        return []
    colunas = [r for _, r in ARRANQUE_DUMPS] + ["other steps"]
    linhas = ["| Start-up instructions (callgrind) with | " + " | ".join(colunas) +
              " | exec to first frame |", "| --- |" + " ---: |" * (len(colunas) + 1)]
    for c, rotulo in ARRANQUE_CAND:
        if c in res:
            p = res[c]
            linhas.append(f"| {rotulo} | " + " | ".join(mil(p.get(k, 0)) for k in colunas) +
                          f" | {mil(sum(p.values()))} |")
    return linhas


def arranque_candidatos(dir_):
    """Markdown: start-up steps with each launcher setting (medians)."""
    res = {}
    for c, _ in ARRANQUE_CAND:
        corridas = [le_chaves(x) for x in glob.glob(os.path.join(dir_, f"arranque_{c}_*.txt"))]
        if not corridas:
            continue
        def med(f):
            return statistics.median(f(x) for x in corridas)
        res[c] = {
            "carga": med(lambda x: x["SDL_Init"][0] - x["exec"][0]),
            "init": med(lambda x: x["SDL_Init"][1] - x["SDL_Init"][0]),
            "render": med(lambda x: x["SDL_CreateRenderer"][1] - x["SDL_CreateRenderer"][0]),
            "primeiro": med(lambda x: x["primeiro_quadro"][0] - x["gfxPrimitivesSetFont"][1]),
            "total": med(lambda x: x["primeiro_quadro"][0] - x["exec"][0]),
            "n": len(corridas),
        }
    if "base" not in res:
        return []
    linhas = ["| Start-up with | load | `SDL_Init` | `SDL_CreateRenderer` | first frame | "
              "exec to first frame | change |",
              "| --- | ---: | ---: | ---: | ---: | ---: | ---: |"]
    base = res["base"]["total"]
    for c, rotulo in ARRANQUE_CAND:
        if c in res:
            r = res[c]
            linhas.append(f"| {rotulo} | {tempo(r['carga'])} | {tempo(r['init'])} | "
                          f"{tempo(r['render'])} | {tempo(r['primeiro'])} | {tempo(r['total'])} | "
                          f"{(r['total'] - base) / 1e6:+.1f} ms |")
    linhas.append("")
    linhas.append(f"Medians of {res['base']['n']} runs each, the settings taken in turn run by run, "
                  f"as an ordinary user whose Mesa shader cache and Compose cache are warm.")
    return linhas


def guarda(dir_, esperado, lp):
    total, _ = janela_callgrind(dir_, "lancador")
    if total is None:
        print("guard: no whole-process callgrind result", file=sys.stderr)
        return 2
    razao = total / esperado
    print(f"Whole process, LP_NUM_THREADS={lp}: {total:,.0f} instructions per frame; expected "
          f"{esperado:,} ({(razao - 1) * 100:+.2f} %).")
    if razao > LIMITE_GUARDA:
        print(f"REGRESSION: the whole frame costs more than {(LIMITE_GUARDA - 1) * 100:.0f} % "
              f"over the expected value.")
        return 1
    print(f"ok: within {(LIMITE_GUARDA - 1) * 100:.0f} % of the expected value.")
    return 0


def cpu_modelo():
    with open("/proc/cpuinfo") as f:
        for linha in f:
            if linha.startswith("model name"):
                return linha.split(":", 1)[1].strip()
    return "?"


def versao(pacote):
    try:
        v = subprocess.run(["dpkg-query", "-W", "-f=${Version}", pacote], capture_output=True,
                           text=True).stdout.strip()
    except OSError:
        v = ""
    return v.split("+")[0] or "?"


def main():
    if sys.argv[1] == "--guard":
        sys.exit(guarda(sys.argv[2], int(sys.argv[3]), sys.argv[4]))
    dir_ = sys.argv[1]
    exe = sys.argv[2] if len(sys.argv) > 2 else os.path.join(dir_, "..", "skyrazer")
    lp = sys.argv[3] if len(sys.argv) > 3 else "?"
    gb, ctx = gbench(dir_)
    cg = callgrind(dir_)
    linhas = []

    def linha(*cols):
        linhas.append("| " + " | ".join(cols) + " |")

    linha("Figure", "Framework / game", "Direct SDL2_gfx", "Ratio", "Target")
    linha("---", "---:", "---:", "---:", "---")
    for gui, gfx, rotulo in PARES:
        t = gb.get(gui)
        if t:
            ok = "met" if t["razao"] <= ALVO_RAZAO else "NOT met"
            por = "frame" if gui.startswith("quadro") else "call"
            linha(f"{rotulo}: time per {por}", tempo(t["gui"]), tempo(t["gfx"]),
                  f"{t['razao']:.3f} ({t['min']:.3f}–{t['max']:.3f})", f"≤ {ALVO_RAZAO} {ok}")
        c = cg.get(gui)
        if c and "gui" in c and "gfx" in c:
            r = c["gui"] / c["gfx"]
            ok = "met" if r <= ALVO_RAZAO else "NOT met"
            por = "frame" if gui.startswith("quadro") else "call"
            linha(f"{rotulo}: instructions per {por} (callgrind)", f"{c['gui']:,.0f}",
                  f"{c['gfx']:,.0f}", f"{r:.4f} (+{c['gui'] - c['gfx']:.0f})",
                  f"≤ {ALVO_RAZAO} {ok}")

    quadros, grupos, resto = alocacoes(dir_, exe)
    for rotulo, n, b, serie, onde in grupos:
        com = sum(1 for x in serie if x)
        alvo = ("0 " + ("met" if n == 0 else "NOT met")) if rotulo.startswith("framework") else "as it is"
        nota = f"{alvo}; {n} in {quadros} frames"
        if n:
            nota += (f" ({tamanho(b / quadros)} a frame), {com} frames with any, median "
                     f"{statistics.median(serie):g}; under " +
                     ", ".join(f"{k} {v}" for k, v in sorted(onde.items(), key=lambda x: -x[1])))
        linha(f"heap allocations per frame, {rotulo}", f"{n / quadros:.2f}", "", "", nota)
    if resto:
        linha("heap allocations per frame, other objects",
              f"{sum(resto.values()) / quadros:.2f}", "", "",
              ", ".join(f"{k} {v}" for k, v in sorted(resto.items())))

    n_arr, passos, total = arranque(dir_)
    for rotulo, ns in passos:
        linha(f"start-up: {rotulo}", tempo(ns), "", "", f"median of {n_arr} runs")
    linha("start-up: exec to first frame presented", tempo(total), "", "",
          f"median of {n_arr} runs")

    q = le_chaves(os.path.join(dir_, "quadros.txt"))
    nq = q["quadros"][0]
    fps = nq / (q["parede_ns"][0] / 1e9)
    linha("CPU time per frame, game process (all threads)", tempo(q["cpu_ns"][0] / nq), "", "",
          f"{nq} frames at {fps:.1f} frames/s")
    linha("CPU time per frame, main thread", tempo(q["cpu_principal_ns"][0] / nq), "", "",
          "the frame loop; the rest is llvmpipe's threads")
    if "cpu_x_ns" in q:
        linha("CPU time per frame, Xvfb server", tempo(q["cpu_x_ns"][0] / nq), "", "",
              "another process: presenting the picture")
    linha("peak RSS (VmHWM)", f"{q['vmhwm_kb'][0] / 1024:.1f} MiB", "", "", "at the end of the run")
    print("\n".join(linhas))

    aq = le_chaves(os.path.join(dir_, "alocacoes_quadros.txt"))
    print()
    print(f"Machine: {cpu_modelo()}, {os.cpu_count()} cores; {ctx.get('gl_renderer', '?')}, "
          f"OpenGL {ctx.get('gl_version', '?')}; SDL {versao('libsdl2-2.0-0')}, SDL2_gfx "
          f"{versao('libsdl2-gfx-1.0-0')}, SDL2_mixer {versao('libsdl2-mixer-2.0-0')}.")
    print(f"Drawing calls and frame: SDL video driver `{ctx.get('video_driver')}`, renderer "
          f"`{ctx.get('sdl_renderer')}`; {gb['tela_ret']['reps']} repetitions in random order, "
          "each the median of 64 paired batches (256 for the frame drawn to the end); ratio is the median (range) over repetitions. "
          f"Instructions: callgrind, main thread, collected only around the calls. Scene: "
          f"{ctx.get('scene')}; the two pictures are {ctx.get('scene_check')}.")
    print(f"Game runs: the real game under Xvfb (vsync), dummy audio, Space released every 30 "
          f"frames; frames 121 to {120 + quadros} measured. The allocation run has the counting "
          f"allocator preloaded ({aq['quadros'][0] / (aq['parede_ns'][0] / 1e9):.1f} frames/s).")
    for bloco in (processo_inteiro(dir_, lp), lado_a_lado(dir_), estudo_fios(dir_, lp),
                  arranque_candidatos(dir_),
                  arranque_instrucoes(dir_)):
        if bloco:
            print()
            print("\n".join(bloco))
    print(f"Load while measuring (1, 5, 15 min): {' '.join(open('/proc/loadavg').read().split()[:3])}.")


if __name__ == "__main__":
    main()
