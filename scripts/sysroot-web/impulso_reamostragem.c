/*
 * impulso_reamostragem.c -- SDL's resampler, as the sysroot's libSDL2.a
 * builds it, run by scripts/web under node: one sample of 1.0 among zeros,
 * mono float from 22050 to 44100 Hz through SDL_ConvertAudio. Every output
 * sample near it is then a single term of the filter, which SDL_ResampleAudio
 * reads at indices that are multiples of 256 here: F[k] + t * D[k], t being
 * 0, 0.5 or 1. They must be those of the tables SDL stores
 * (SDL_audio_resampler_filter.h), and every other sample 0. Prints the
 * first that is not and ends with status 1, or prints the count checked.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "SDL.h"
#include "SDL_audio_resampler_filter.h"

#define N 64   /* input samples */
#define P 20   /* the one of 1.0 */
#define PASSO (RESAMPLER_SAMPLES_PER_ZERO_CROSSING / 2)  /* 22050 of 44100: half a crossing */

int main(void)
{
    float esperado[2 * N];
    float *saida;
    SDL_AudioCVT cvt;
    int i, j, erros = 0;

    memset(esperado, 0, sizeof esperado);
    /* After the impulse, even outputs take F[512 j], odd ones F[256 + 512 j]
       + 0.5 D[...]; before it, even ones F[512 + 512 j] + D[...], odd ones
       F[256 + 512 j] + 0.5 D[...]. */
    for (j = 0; 2 * j * PASSO < RESAMPLER_FILTER_SIZE; j++) {
        esperado[2 * (P + j)] = ResamplerFilter[2 * j * PASSO];
    }
    for (j = 0; (2 * j + 1) * PASSO < RESAMPLER_FILTER_SIZE; j++) {
        const int k = (2 * j + 1) * PASSO;
        esperado[2 * (P + j) + 1] = ResamplerFilter[k] + 0.5f * ResamplerFilterDifference[k];
        esperado[2 * (P - 1 - j) + 1] = ResamplerFilter[k] + 0.5f * ResamplerFilterDifference[k];
    }
    for (j = 0; (2 * j + 2) * PASSO < RESAMPLER_FILTER_SIZE; j++) {
        const int k = (2 * j + 2) * PASSO;
        esperado[2 * (P - 1 - j)] = ResamplerFilter[k] + 1.0f * ResamplerFilterDifference[k];
    }

    if (SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, 1, 22050, AUDIO_F32SYS, 1, 44100) != 1) {
        printf("SDL_BuildAudioCVT: %s\n", SDL_GetError());
        return 1;
    }
    cvt.len = N * (int) sizeof(float);
    cvt.buf = (Uint8 *) calloc((size_t) cvt.len, (size_t) cvt.len_mult);
    if (cvt.buf == NULL) {
        return 1;
    }
    ((float *) cvt.buf)[P] = 1.0f;
    if (SDL_ConvertAudio(&cvt) != 0 || cvt.len_cvt != 2 * N * (int) sizeof(float)) {
        printf("SDL_ConvertAudio: %s, %d bytes\n", SDL_GetError(), cvt.len_cvt);
        return 1;
    }
    saida = (float *) cvt.buf;
    for (i = 0; i < 2 * N && erros == 0; i++) {
        if (saida[i] != esperado[i]) {
            printf("the impulse resampled: sample %d is %.9g, the stored filter gives %.9g\n",
                   i, saida[i], esperado[i]);
            erros++;
        }
    }
    if (erros == 0) {
        printf("the impulse resampled by SDL: %d samples as the stored filter gives them\n", 2 * N);
    }
    free(cvt.buf);
    return erros != 0;
}
