/*
 * confere_reamostragem.c -- the resampling filter of filtro_reamostragem.c
 * against the tables SDL stores (SDL_audio_resampler_filter.h), float for
 * float (their bits). scripts/web runs it under node while it builds the
 * sysroot, linked with the same filtro_reamostragem.o that goes into SDL:
 *   confere_reamostragem --correcoes   prints, as C, the floats that differ,
 *                                      for gui_correcoes_reamostragem; more
 *                                      than CORRECOES_MAX of them mean the
 *                                      steps are not the generator's, and
 *                                      it ends with status 1 instead
 *   confere_reamostragem               prints the first float that differs
 *                                      and ends with status 1, or prints
 *                                      the count of corrected floats
 */
#include <stdio.h>
#include <string.h>

#include "SDL_audio_resampler_filter.h"

/* A last bit here and there; a wrong step changes thousands. */
#define CORRECOES_MAX 128

const float *gui_filtro_reamostragem(const float **diferencas);
extern const int gui_n_correcoes_reamostragem;

int main(int argc, char **argv)
{
    const int correcoes = argc > 1 && strcmp(argv[1], "--correcoes") == 0;
    const float *feita[2], *guardada[2] = {ResamplerFilter, ResamplerFilterDifference};
    const char *nome[2] = {"ResamplerFilter", "ResamplerFilterDifference"};
    int t, i, n = 0;

    feita[0] = gui_filtro_reamostragem(&feita[1]);
    if (correcoes) {
        printf("/* Made by confere_reamostragem --correcoes. */\n"
               "struct gui_correcao_reamostragem { int tabela; int indice; float valor; };\n"
               "const struct gui_correcao_reamostragem gui_correcoes_reamostragem[] = {\n");
    }
    for (t = 0; t < 2; t++) {
        for (i = 0; i < RESAMPLER_FILTER_SIZE; i++) {
            if (memcmp(&guardada[t][i], &feita[t][i], sizeof(float)) == 0) {
                continue;
            }
            if (!correcoes) {
                printf("%s[%d]: stored %.9g, worked out %.9g\n", nome[t], i, guardada[t][i], feita[t][i]);
                return 1;
            }
            printf("    {%d, %d, %.9ef},\n", t, i, guardada[t][i]);
            n++;
        }
    }
    if (correcoes && n > CORRECOES_MAX) {
        fprintf(stderr, "the resampling filter: %d floats of %d differ from SDL's tables, "
                "more than the last bits of another C library\n", n, 2 * RESAMPLER_FILTER_SIZE);
        return 1;
    }
    if (correcoes) {
        printf("    {0, 0, 1.0f}\n};\nconst int gui_n_correcoes_reamostragem = %d;\n", n);
    } else {
        printf("the resampling filter: %d floats of %d corrected, all equal to SDL's tables\n",
               gui_n_correcoes_reamostragem, 2 * RESAMPLER_FILTER_SIZE);
    }
    return 0;
}
