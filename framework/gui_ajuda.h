/*
 * gui_ajuda.h -- optional helpers for games on gui, header only.
 *
 * Built on the calls of gui.h alone; the framework does not need it. Each
 * helper works on a struct the game owns (declare it at file scope, zeroed
 * or as shown), keeps no state of its own and allocates nothing. C and C++.
 *
 * Every public name starts with ajuda_ (functions), Ajuda (types) or
 * AJUDA_ (constants), so none collides with a game's own or a platform's.
 *
 *   AjudaTeclas                keys held, just pressed, just released, by name
 *   ajuda_texto_largura        text width; ajuda_texto_centrado draws it centred
 *   ajuda_utf8_para_latin1     UTF-8 text to the font's Latin-1
 *   AjudaSons                  one stable address per sound name, for som_tocar
 *   ajuda_pasta_do_executavel  the running program's folder, to find its files
 *   AjudaPassoFixo             fixed steps for physics under a variable dt
 *
 * A game that uses them all:
 *
 *     static AjudaTeclas teclas;
 *     static AjudaSons sons;
 *     static AjudaPassoFixo fisica = {1.0 / 120, 8, 0};  // 120 steps/s, 8 a frame
 *     static char pasta[512];
 *
 *     gui_init:     ajuda_pasta_do_executavel(pasta, sizeof pasta);
 *     gui_tecla:    ajuda_teclas_evento(&teclas, tecla, soltou);
 *     gui_tique:    for (int n = ajuda_passo_fixo(&fisica, dt); n > 0; n--)
 *                       move(fisica.passo, ajuda_teclas_segura(&teclas, "Left"));
 *                   if (ajuda_teclas_apertou(&teclas, "Space"))
 *                       ajuda_sons_tocar(&sons, pasta, "pulo.wav");
 *                   ajuda_teclas_fim_do_quadro(&teclas);
 *     gui_desenhar: ajuda_texto_centrado(LARGURA / 2, 10, "PAUSA", 1, 1, 1);
 */
#ifndef GUI_AJUDA_H
#define GUI_AJUDA_H

#include <limits.h>
#include <string.h>

#if defined(__linux__)
#include <sys/types.h>
#include <unistd.h>
#ifndef __cplusplus
/* Strict C (-std=c99) leaves the POSIX calls out of unistd.h. */
ssize_t readlink(const char* caminho, char* destino, size_t tamanho);
#endif
#endif

#include "gui.h"

/* ---- Keys ------------------------------------------------------------- */

enum {
    AJUDA_TECLAS_MAX = 32,     /* keys followed at once: held, or changed this frame */
    AJUDA_TECLA_NOME_MAX = 32  /* bytes kept of a name, terminator included */
};

/* One key followed: its name after the prefixes, "" when the entry is free. */
typedef struct AjudaTecla {
    char nome[AJUDA_TECLA_NOME_MAX];
    int segura;   /* held now */
    int apertou;  /* pressed this frame (auto-repeats do not count) */
    int soltou;   /* released this frame */
} AjudaTecla;

/* The keyboard as gui_tecla reported it. ctrl, alt and shift say whether a
 * key of that modifier is held, from those keys' own presses and releases. */
typedef struct AjudaTeclas {
    AjudaTecla t[AJUDA_TECLAS_MAX];
    int ctrl, alt, shift;
} AjudaTeclas;

/* The key's own name: tecla after its "Ctrl-", "Alt-" and "Shift-"
 * prefixes ("Shift-Left" -> "Left", "Ctrl-Left Ctrl" -> "Left Ctrl",
 * "Ctrl--" -> "-"). A null tecla gives "". */
static inline String ajuda_tecla_base(String tecla) {
    static const char* const prefixos[] = {"Ctrl-", "Alt-", "Shift-"};
    int i = 0;
    if (tecla == NULL) return "";
    for (i = 0; i < 3; i++) {
        const size_t n = strlen(prefixos[i]);
        if (strncmp(tecla, prefixos[i], n) == 0) tecla += n;
    }
    return tecla;
}

/* The entry named base (compared as kept, cut to AJUDA_TECLA_NOME_MAX - 1 bytes),
 * or when cria is set a free one given that name; NULL when there is none. */
static inline AjudaTecla* ajuda_teclas_entrada(AjudaTeclas* k, String base, int cria) {
    int i = 0;
    for (i = 0; i < AJUDA_TECLAS_MAX; i++)
        if (k->t[i].nome[0] != '\0' && strncmp(k->t[i].nome, base, AJUDA_TECLA_NOME_MAX - 1) == 0)
            return &k->t[i];
    if (!cria) return NULL;
    for (i = 0; i < AJUDA_TECLAS_MAX; i++)
        if (k->t[i].nome[0] == '\0') {
            strncpy(k->t[i].nome, base, AJUDA_TECLA_NOME_MAX - 1);
            k->t[i].nome[AJUDA_TECLA_NOME_MAX - 1] = '\0';
            return &k->t[i];
        }
    return NULL;
}

/* Whether the key named base is held (for the modifier flags). */
static inline int ajuda_teclas_segura_base(AjudaTeclas* k, String base) {
    const AjudaTecla* e = ajuda_teclas_entrada(k, base, 0);
    return e != NULL && e->segura;
}

/* Feed it every gui_tecla call. Keys are followed by their names without
 * prefixes, so a key pressed as "Left" is released by "Shift-Left". A press
 * of a key already held is an auto-repeat and changes nothing. A key with
 * no name, or beyond AJUDA_TECLAS_MAX keys at once, is not followed. */
static inline void ajuda_teclas_evento(AjudaTeclas* k, String tecla, int soltou) {
    const String base = ajuda_tecla_base(tecla);
    AjudaTecla* e = NULL;
    if (base[0] == '\0') return;
    e = ajuda_teclas_entrada(k, base, 1);
    if (e == NULL) return;
    if (soltou) {
        e->segura = 0;
        e->soltou = 1;
    } else if (!e->segura) {
        e->segura = 1;
        e->apertou = 1;
    }
    k->ctrl = ajuda_teclas_segura_base(k, "Left Ctrl") || ajuda_teclas_segura_base(k, "Right Ctrl");
    k->alt = ajuda_teclas_segura_base(k, "Left Alt") || ajuda_teclas_segura_base(k, "Right Alt");
    k->shift = ajuda_teclas_segura_base(k, "Left Shift") || ajuda_teclas_segura_base(k, "Right Shift");
}

/* The key named nome (its own name, such as "Left"; prefixes are ignored)
 * is held / was pressed this frame / was released this frame. A press and
 * release within one frame give apertou and soltou both. */
static inline int ajuda_teclas_segura(AjudaTeclas* k, String nome) {
    return ajuda_teclas_segura_base(k, ajuda_tecla_base(nome));
}
static inline int ajuda_teclas_apertou(AjudaTeclas* k, String nome) {
    const AjudaTecla* e = ajuda_teclas_entrada(k, ajuda_tecla_base(nome), 0);
    return e != NULL && e->apertou;
}
static inline int ajuda_teclas_soltou(AjudaTeclas* k, String nome) {
    const AjudaTecla* e = ajuda_teclas_entrada(k, ajuda_tecla_base(nome), 0);
    return e != NULL && e->soltou;
}

/* Ends the frame for apertou and soltou: call it last in gui_tique. */
static inline void ajuda_teclas_fim_do_quadro(AjudaTeclas* k) {
    int i = 0;
    for (i = 0; i < AJUDA_TECLAS_MAX; i++) {
        k->t[i].apertou = 0;
        k->t[i].soltou = 0;
        if (!k->t[i].segura) k->t[i].nome[0] = '\0';
    }
}

/* ---- Text ------------------------------------------------------------- */

enum { AJUDA_TEXTO_LETRA_L = 24 };  /* pixels the pen advances per byte */

/* Width in pixels of txt as tela_texto draws it: 24 per byte; 0 for null.
 * Defined for any length: a text of more than INT_MAX / 24 bytes
 * (89,478,485) gives the width of that many, the most an int holds. */
static inline int ajuda_texto_largura(String txt) {
    size_t n = 0;
    if (txt == NULL) return 0;
    n = strlen(txt);
    if (n > (size_t)(INT_MAX / AJUDA_TEXTO_LETRA_L)) n = (size_t)(INT_MAX / AJUDA_TEXTO_LETRA_L);
    return AJUDA_TEXTO_LETRA_L * (int)n;
}

/* tela_texto centred on column cx: the text starts at cx - width / 2, so
 * its cells cover cx - 12n to cx + 12n - 1 for n bytes. y is the top.
 * A null txt draws nothing. Defined for every cx and any length: the start
 * is worked out modulo 2^16, as the framework takes coordinates, so the
 * picture is the one exact arithmetic would give. */
static inline void ajuda_texto_centrado(int cx, int y, String txt, double r, double g, double b) {
    unsigned long x = 0;
    if (txt == NULL) return;
    x = ((unsigned long)(unsigned)cx - (unsigned long)(AJUDA_TEXTO_LETRA_L / 2) * (unsigned long)strlen(txt)) &
        0xFFFFul;
    tela_texto(x >= 0x8000ul ? (int)x - 0x10000 : (int)x, y, txt, r, g, b);
}

/* UTF-8 in origem to Latin-1 in destino, which holds tamanho bytes.
 * Code points U+0000 to U+00FF become their byte (U+0080 to U+00A0 are
 * blank in the font); every other code point becomes one '?', and so does
 * each invalid piece (a stray continuation byte, an overlong form, a
 * surrogate, beyond U+10FFFF, a sequence cut short: the longest valid
 * start counts as one). Stops when destino is full; destino is always
 * terminated when tamanho > 0. A null origem converts as "". Returns the
 * bytes written, terminator excluded. */
static inline int ajuda_utf8_para_latin1(char* destino, int tamanho, String origem) {
    const unsigned char* s = (const unsigned char*)(origem != NULL ? origem : "");
    int n = 0;
    if (destino == NULL || tamanho <= 0) return 0;
    while (*s != 0 && n < tamanho - 1) {
        const unsigned c = s[0];
        unsigned ponto = 0, baixo = 0x80, alto = 0xBF;
        int len = 0, i = 1;
        if (c < 0x80) {
            destino[n++] = (char)c;
            s++;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            ponto = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            ponto = c & 0x0F;
            if (c == 0xE0) baixo = 0xA0; /* no overlong forms */
            if (c == 0xED) alto = 0x9F;  /* no surrogates */
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            ponto = c & 0x07;
            if (c == 0xF0) baixo = 0x90;
            if (c == 0xF4) alto = 0x8F;  /* nothing beyond U+10FFFF */
        } else {
            destino[n++] = '?';
            s++;
            continue;
        }
        for (i = 1; i < len; i++) {
            if (s[i] < baixo || s[i] > alto) break;  /* the terminator included */
            ponto = (ponto << 6) | (s[i] & 0x3Fu);
            baixo = 0x80;
            alto = 0xBF;
        }
        s += i;
        destino[n++] = (i == len && ponto <= 0xFF) ? (char)ponto : '?';
    }
    destino[n] = '\0';
    return n;
}

/* ---- Sound names -------------------------------------------------------- */

enum {
    AJUDA_SONS_MAX = 20,      /* names kept: as many as som_tocar's cache holds */
    AJUDA_SOM_NOME_MAX = 512  /* bytes of a name, terminator included */
};

/* Sound names, one copy of each at a fixed address. */
typedef struct AjudaSons {
    char nome[AJUDA_SONS_MAX][AJUDA_SOM_NOME_MAX];
    int n;
} AjudaSons;

/* The stable address of the text pasta followed by arquivo (either may be
 * null or ""), copied in on first use. The same text gives the same
 * address for the whole run however it was built, so som_tocar loads each
 * file once. NULL when the text does not fit or AJUDA_SONS_MAX names are kept. */
static inline String ajuda_sons_nome(AjudaSons* s, String pasta, String arquivo) {
    char nome[AJUDA_SOM_NOME_MAX];
    const size_t np = pasta != NULL ? strlen(pasta) : 0;
    const size_t na = arquivo != NULL ? strlen(arquivo) : 0;
    int i = 0;
    if (np + na >= AJUDA_SOM_NOME_MAX) return NULL;
    if (np > 0) memcpy(nome, pasta, np);
    if (na > 0) memcpy(nome + np, arquivo, na);
    nome[np + na] = '\0';
    for (i = 0; i < s->n; i++)
        if (strcmp(s->nome[i], nome) == 0) return s->nome[i];
    if (s->n == AJUDA_SONS_MAX) return NULL;
    memcpy(s->nome[s->n], nome, np + na + 1);
    return s->nome[s->n++];
}

/* som_tocar on ajuda_sons_nome's address; nothing when that is NULL. */
static inline void ajuda_sons_tocar(AjudaSons* s, String pasta, String arquivo) {
    const String nome = ajuda_sons_nome(s, pasta, arquivo);
    if (nome != NULL) som_tocar(nome);
}

/* ---- The program's folder ------------------------------------------------ */

#if defined(_WIN64) && defined(__GNUC__)
/* Windows' GetModuleFileNameW and WideCharToMultiByte under names of the
 * helper's own, so that windows.h, included before or after this header or
 * not at all, declares nothing that clashes. The name is read in UTF-16 and
 * given in UTF-8, the file names SDL opens, whatever the letters. */
#ifdef __cplusplus
extern "C" {
#endif
unsigned long ajuda_nome_do_modulo_(void* modulo, unsigned short* destino, unsigned long tamanho)
    __asm__("GetModuleFileNameW");
int ajuda_em_utf8_(unsigned pagina, unsigned long opcoes, const unsigned short* largo, int n_largo,
                   char* destino, int tamanho, const char* padrao, int* usou_padrao)
    __asm__("WideCharToMultiByte");
#ifdef __cplusplus
}
#endif
#define AJUDA_NOME_LARGO_MAX 4096 /* UTF-16 units of the program's name, at most */
#define AJUDA_UTF8 65001u         /* CP_UTF8 */
#endif

/* The folder of the running program with a final separator, such as
 * "/home/ana/jogo/build/" or "C:\Jogos\jogo\", into destino (tamanho
 * bytes), read from /proc/self/exe on Linux and from GetModuleFileNameW on
 * 64-bit Windows, in UTF-8. Returns 1; or 0 when it cannot be read or does not fit,
 * with destino "" so that paths stay relative to the working directory. */
static inline int ajuda_pasta_do_executavel(char* destino, int tamanho) {
    if (destino == NULL || tamanho <= 0) return 0;
    destino[0] = '\0';
#if defined(__linux__)
    {
        const ssize_t n = readlink("/proc/self/exe", destino, (size_t)tamanho);
        ssize_t barra = n - 1;
        if (n <= 0 || n >= tamanho) {
            destino[0] = '\0';
            return 0;
        }
        while (barra >= 0 && destino[barra] != '/') barra--;
        if (barra < 0) {
            destino[0] = '\0';
            return 0;
        }
        destino[barra + 1] = '\0';
        return 1;
    }
#elif defined(_WIN64) && defined(__GNUC__)
    {
        /* A name cut to fit fills the buffer exactly: it does not fit. */
        unsigned short largo[AJUDA_NOME_LARGO_MAX];
        const unsigned long nl = ajuda_nome_do_modulo_(NULL, largo, AJUDA_NOME_LARGO_MAX);
        const int n = nl == 0 || nl >= AJUDA_NOME_LARGO_MAX ? 0
                      : ajuda_em_utf8_(AJUDA_UTF8, 0, largo, (int)nl, destino, tamanho, NULL, NULL);
        long barra = (long)n - 1;
        if (n <= 0 || n >= tamanho) {
            destino[0] = '\0';
            return 0;
        }
        while (barra >= 0 && destino[barra] != '\\' && destino[barra] != '/') barra--;
        if (barra < 0) {
            destino[0] = '\0';
            return 0;
        }
        destino[barra + 1] = '\0';
        return 1;
    }
#else
    return 0;
#endif
}

/* ---- Fixed steps ----------------------------------------------------------- */

/* Physics at a fixed step under the frame's variable dt. Set passo and
 * max_passos, and acumulado 0: {1.0 / 120, 8, 0}. */
typedef struct AjudaPassoFixo {
    double passo;      /* seconds per step, > 0 */
    int max_passos;    /* steps at most per frame */
    double acumulado;  /* seconds not yet stepped, below passo between frames */
} AjudaPassoFixo;

/* Adds dt (negative, NaN or infinite counts as 0, as bad input does
 * elsewhere in the framework) and gives how many steps of passo to run
 * now, at most max_passos: time beyond that is dropped, so after a stall
 * the game slows down for a frame instead of running ever behind. An
 * acumulado that is negative or not finite starts again from 0. */
static inline int ajuda_passo_fixo(AjudaPassoFixo* p, double dt) {
    int n = 0;
    /* x - x is 0 for a finite x, NaN for an infinite or NaN one. */
    if (!(p->passo > 0) || p->passo - p->passo != 0 || p->max_passos <= 0) {
        p->acumulado = 0;
        return 0;
    }
    if (!(p->acumulado >= 0) || p->acumulado - p->acumulado != 0) p->acumulado = 0;
    if (dt > 0 && dt - dt == 0) p->acumulado += dt;
    while (p->acumulado >= p->passo && n < p->max_passos) {
        p->acumulado -= p->passo;
        n++;
    }
    if (p->acumulado >= p->passo) p->acumulado = 0;
    return n;
}

/* How far into the next step the time is, 0 to 1: for drawing between the
 * last two states. */
static inline double ajuda_passo_fixo_fracao(const AjudaPassoFixo* p) {
    return p->passo > 0 ? p->acumulado / p->passo : 0;
}

#endif
