#!/usr/bin/env python3
"""Reads the results scripts/bench leaves in a directory and prints one
markdown table, with the machine and the conditions below it.

    tabela.py RESULTS_DIR [GAME_BINARY]

GAME_BINARY (RESULTS_DIR/../skyrazer by default) names the places in the
frame loop that the counted allocations were made under.
"""
import glob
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
    corridas = [le_chaves(c) for c in sorted(glob.glob(os.path.join(dir_, "arranque_*.txt")))]
    linhas = []
    for rotulo, a, ia, b, ib in passos:
        vals = []
        for c in corridas:
            ta = c[a][0] if ia is None else c[a][ia]
            vals.append(c[b][ib] - ta)
        linhas.append((rotulo, statistics.median(vals)))
    total = statistics.median(c["primeiro_quadro"][0] - c["exec"][0] for c in corridas)
    return len(corridas), linhas, total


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
    dir_ = sys.argv[1]
    exe = sys.argv[2] if len(sys.argv) > 2 else os.path.join(dir_, "..", "skyrazer")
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


if __name__ == "__main__":
    main()
