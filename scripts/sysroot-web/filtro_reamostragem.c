/*
 * filtro_reamostragem.c -- SDL's resampling filter worked out at its first
 * use instead of stored: a Kaiser-windowed sinc (beta for 80 dB) and its
 * differences, RESAMPLER_FILTER_SIZE floats each, 20 KiB that hardly
 * compress. SDL_audiocvt.c takes them from here (reamostragem.patch).
 *
 * SDL_audio_resampler_filter.h stores the two tables as SDL's generator
 * printed them: every float with nine decimals ("%.9f"), read back by the
 * compiler. The steps here are the generator's (its series summed without
 * pow), each value rounded to nine decimals and back to the nearest float
 * the same way. The generator ran with another C library (whose sinf
 * differs from this one's in the last bit now and then) and summed with
 * pow: the few floats that come out different are put right from
 * gui_correcoes_reamostragem, which scripts/web makes with
 * confere_reamostragem.c from this very object and the stored tables, and
 * then checks, float for float. WebAssembly's
 * arithmetic is the same on every engine, so the page gets these floats.
 */
#include <math.h>
#include <stdint.h>

#include "SDL_audio_resampler_filter.h"

struct gui_correcao_reamostragem {
    int tabela;  /* 0 the filter, 1 its differences */
    int indice;
    float valor;
};
extern const struct gui_correcao_reamostragem gui_correcoes_reamostragem[];
extern const int gui_n_correcoes_reamostragem;

static float filtro[RESAMPLER_FILTER_SIZE];
static float diferenca[RESAMPLER_FILTER_SIZE];
static int pronto = 0;

/* The generator's series for the modified Bessel function I0, each term
 * made from the one before instead of with pow (which would bring the C
 * library's pow and its tables into every page). */
static double bessel(const double x)
{
    const double xdiv2 = x / 2.0;
    const double q = xdiv2 * xdiv2;
    double i0 = 1.0;
    double diff = 1.0;
    int i = 1;

    while (1) {
        diff *= q / ((double) i * (double) i);
        if (diff < 1.0e-21f) {
            break;
        }
        i0 += diff;
        i++;
    }
    return i0;
}

/* v rounded to nine decimals, ties to even as printf does, then to the
 * nearest float. |v| < 2 here: v is m * 2^-k with m < 2^24, so
 * v * 10^9 = m * 10^9 / 2^k, exact in 64 bits. */
static float nove_casas(const float v)
{
    int e;
    const float fr = frexpf(fabsf(v), &e);
    const uint64_t m = (uint64_t) ldexpf(fr, 24);
    const int k = 24 - e;
    const uint64_t p = m * UINT64_C(1000000000);
    uint64_t n, resto, meio;
    double d;

    if (v == 0.0f || k >= 64) {
        return 0.0f * v;
    }
    n = p >> k;
    resto = p & ((UINT64_C(1) << k) - 1);
    meio = UINT64_C(1) << (k - 1);
    if (resto > meio || (resto == meio && (n & 1))) {
        n++;
    }
    d = (double) n / 1e9;
    return (float) (v < 0.0f ? -d : d);
}

/* The filter, and its differences in *diferencas; worked out on the first
 * call. SDL resamples on the thread that converts, and the browser runs
 * SDL in one thread. */
const float *gui_filtro_reamostragem(const float **diferencas)
{
    /* if dB > 50, beta=(0.1102 * (dB - 8.7)), according to Matlab. */
    const double dB = 80.0;
    const double beta = 0.1102 * (dB - 8.7);
    const int tablelen = RESAMPLER_FILTER_SIZE;
    const int lenm1 = tablelen - 1;
    const int lenm1div2 = lenm1 / 2;
    float *table = filtro, *diffs = diferenca;
    double bessel_beta;
    int i;

    *diferencas = diferenca;
    if (pronto) {
        return filtro;
    }
    bessel_beta = bessel(beta);
    table[0] = 1.0f;
    for (i = 1; i < tablelen; i++) {
        const double r = ((i - lenm1) / 2.0) / lenm1div2;
        const double kaiser = bessel(beta * sqrt(1.0 - r * r)) / bessel_beta;
        table[tablelen - i] = (float) kaiser;
    }
    for (i = 1; i < tablelen; i++) {
        const float x = (((float) i) / ((float) RESAMPLER_SAMPLES_PER_ZERO_CROSSING)) * ((float) M_PI);
        table[i] *= sinf(x) / x;
        diffs[i - 1] = table[i] - table[i - 1];
    }
    diffs[lenm1] = 0.0f;
    for (i = 0; i < tablelen; i++) {
        table[i] = nove_casas(table[i]);
        diffs[i] = nove_casas(diffs[i]);
    }
    for (i = 0; i < gui_n_correcoes_reamostragem; i++) {
        const struct gui_correcao_reamostragem *c = &gui_correcoes_reamostragem[i];
        (c->tabela == 0 ? filtro : diferenca)[c->indice] = c->valor;
    }
    pronto = 1;
    return filtro;
}
